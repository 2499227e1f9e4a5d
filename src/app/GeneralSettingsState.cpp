/*
 * Backs the settings page's switches, pickers, login entry and support mail. The switches and
 * pickers keep no copy here: getters read the shared Defaults or the gallery layout, setters write
 * there, and the constructor's connection turns a changed key into valuesChanged. A picker's list,
 * index and setter share one entry list, so a value can be stored only while it is listed. The
 * login state is the exception, cached in a member and compared with the autostart entry by
 * refreshLogin.
 */
#include "GeneralSettingsState.h"

#include "AppLocations.h"
#include "Appearance.h"
#include "Autostart.h"
#include "Defaults.h"
#include "DesktopOpener.h"
#include "GalleryLayout.h"
#include "QuitBehavior.h"

#include <QCoreApplication>
#include <QFile>
#include <QSystemTrayIcon>
#include <QUrlQuery>
#include <QVariantMap>

#include <algorithm>

#ifndef IMLET_SUPPORT_EMAIL
// Defined only when the build hasn't set it already, so a build can supply its own address.
#define IMLET_SUPPORT_EMAIL "support@imlet.app"
#endif

namespace {

// One check shared by every instance. It is returned by reference so that setTrayCheck can replace
// it in place, and it is created at the first call, so no static initialisation order matters.
std::function<bool()> &trayCheck()
{
    static std::function<bool()> check = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return check;
}

// The key "value" is also what indexOfValue looks up, so both have to change together.
QVariantMap entry(const QString &value, const QString &title)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("title"), title}};
}

// Returns the first match, or -1 when nothing matches. With the output modes, "clean" gives 0,
// "full" gives 1 and any other text gives -1.
int indexOfValue(const QVariantList &entries, const QString &value)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const QVariant &e) {
        return e.toMap().value(QStringLiteral("value")).toString() == value;
    });
    return found == entries.end() ? -1 : int(found - entries.begin());
}

bool listed(const QVariantList &entries, const QString &value)
{
    return indexOfValue(entries, value) >= 0;
}

} // namespace

QString GeneralSettingsState::loginRefusedText()
{
    return QStringLiteral(
        "The system didn't allow this change. You can also turn it on in your desktop's settings.");
}

// An empty function restores Qt's own answer. Storing it as it is would make the next call in
// quitBehaviors throw std::bad_function_call.
void GeneralSettingsState::setTrayCheck(std::function<bool()> check)
{
    trayCheck() = check ? std::move(check) : [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

GeneralSettingsState::GeneralSettingsState(QObject *parent)
    : QObject(parent)
    , m_defaults(Defaults::shared())
    , m_gallery(new GalleryLayout(m_defaults, this))
{
    // The setters below emit nothing themselves; valuesChanged comes from this connection alone. A
    // new setting therefore needs its key in the watched list, or the page won't hear of its
    // changes. Both quit keys are listed, the current one and the older switch. Passing this as
    // the context ends the connection with the object.
    connect(&m_defaults, &Defaults::valueChanged, this, [this](const QString &key) {
        static const QStringList watched{showMenuBarIconKey, notifyOnFailureKey, keepAwakeKey, showPreviewsKey,
                                         outputModeKey, appearanceKey, galleryViewKey,
                                         QuitBehaviors::defaultsKey, QuitBehaviors::legacyKey};
        if (watched.contains(key))
            emit valuesChanged();
    });
    // The cached state starts as false, so this first read is what makes openAtLogin true when the
    // entry already exists.
    refreshLogin();
}

GeneralSettingsState::~GeneralSettingsState() = default;

// The result decides only the error text; the switch's state comes from asking the autostart entry
// again. After a refused change openAtLogin thus still shows the real state, next to the refusal.
void GeneralSettingsState::setOpenAtLogin(bool on)
{
    const Autostart autostart;
    const Autostart::Result result = on ? autostart.enable(AppLocations::applicationPath()) : autostart.disable();
    if (result.ok) {
        m_loginError.clear();
    } else {
        // The detailed reason goes to the log, while the page gets the general sentence.
        qInfo("The autostart entry couldn't be changed: %s", qPrintable(result.error));
        m_loginError = loginRefusedText();
    }
    // What the file system holds now, whatever was asked.
    m_openAtLogin = autostart.isEnabled();
    // Emitted even when openAtLogin kept its value, because loginError uses the same signal and
    // may have changed, and a switch the user flipped has to return to the real state after a
    // refusal.
    emit loginChanged();
}

void GeneralSettingsState::refreshLogin()
{
    const bool enabled = Autostart().isEnabled();
    // Stays silent when nothing changed, so calling this each time the page shows costs no
    // needless updates. loginError is left as it was.
    if (enabled == m_openAtLogin)
        return;
    m_openAtLogin = enabled;
    emit loginChanged();
}

bool GeneralSettingsState::showMenuBarIcon() const
{
    // A key with no stored boolean reads as on; the three other switches below have the same
    // default.
    return m_defaults.boolValue(QString(showMenuBarIconKey)).value_or(true);
}

void GeneralSettingsState::setShowMenuBarIcon(bool on)
{
    m_defaults.setValue(QString(showMenuBarIconKey), on);
}

bool GeneralSettingsState::notifyOnFailure() const
{
    return m_defaults.boolValue(QString(notifyOnFailureKey)).value_or(true);
}

void GeneralSettingsState::setNotifyOnFailure(bool on)
{
    m_defaults.setValue(QString(notifyOnFailureKey), on);
}

bool GeneralSettingsState::keepAwakeWhileRunning() const
{
    return m_defaults.boolValue(QString(keepAwakeKey)).value_or(true);
}

void GeneralSettingsState::setKeepAwakeWhileRunning(bool on)
{
    // Keep-awake follows this key itself and takes or gives up its hold at
    // once.
    m_defaults.setValue(QString(keepAwakeKey), on);
}

bool GeneralSettingsState::showPreviews() const
{
    return m_defaults.boolValue(QString(showPreviewsKey)).value_or(true);
}

void GeneralSettingsState::setShowPreviews(bool on)
{
    m_defaults.setValue(QString(showPreviewsKey), on);
}

// The tray check runs at each call, so the list follows the check in force at that moment. Without
// a tray the background entry is left out, which also makes setQuitBehavior ignore that value.
QVariantList GeneralSettingsState::quitBehaviors() const
{
    const bool tray = trayCheck()();
    QVariantList result;
    for (QuitBehavior behavior : QuitBehaviors::allCases()) {
        if (behavior == QuitBehavior::background && !tray)
            continue;
        result << entry(QuitBehaviors::rawValue(behavior), QuitBehaviors::title(behavior));
    }
    return result;
}

// Gives -1 when the current behaviour is not offered, for example background while there is no
// tray.
int GeneralSettingsState::quitBehaviorIndex() const
{
    return indexOfValue(quitBehaviors(), QuitBehaviors::rawValue(QuitBehaviors::current()));
}

void GeneralSettingsState::setQuitBehavior(const QString &value)
{
    // The older yes-or-no switch is left as it is.
    if (listed(quitBehaviors(), value))
        m_defaults.setValue(QString(QuitBehaviors::defaultsKey), value);
}

// GalleryLayout names its field "mode"; it is renamed to "value" here so that the shared lookup
// works on these entries too.
QVariantList GeneralSettingsState::galleryViews()
{
    QVariantList result;
    for (const QVariant &mode : GalleryLayout::modes()) {
        const QVariantMap map = mode.toMap();
        result << entry(map.value(QStringLiteral("mode")).toString(), map.value(QStringLiteral("title")).toString());
    }
    return result;
}

int GeneralSettingsState::galleryViewIndex() const
{
    return indexOfValue(galleryViews(), m_gallery->viewMode());
}

// Goes through the layout object instead of writing the key here, the same object galleryViewIndex
// reads. An unlisted value is ignored without a signal.
void GeneralSettingsState::setGalleryView(const QString &value)
{
    if (listed(galleryViews(), value))
        m_gallery->setViewMode(value);
}

QVariantList GeneralSettingsState::outputModes()
{
    return {entry(QStringLiteral("clean"), QStringLiteral("Clean")), entry(QStringLiteral("full"), QStringLiteral("Full"))};
}

// With nothing stored this is 0, the place of "clean". A stored text outside the list gives -1
// rather than the default.
int GeneralSettingsState::outputModeIndex() const
{
    return indexOfValue(outputModes(), m_defaults.stringValue(QString(outputModeKey)).value_or(QStringLiteral("clean")));
}

void GeneralSettingsState::setOutputMode(const QString &value)
{
    if (listed(outputModes(), value))
        m_defaults.setValue(QString(outputModeKey), value);
}

QVariantList GeneralSettingsState::appearances()
{
    QVariantList result;
    for (Appearance appearance : allAppearances)
        result << entry(rawValue(appearance), title(appearance));
    return result;
}

// The default "dark" is looked up by its raw text, so it has to stay equal to the rawValue of one
// of the appearances; otherwise an unset key would give -1.
int GeneralSettingsState::appearanceIndex() const
{
    return indexOfValue(appearances(), m_defaults.stringValue(QString(appearanceKey)).value_or(QStringLiteral("dark")));
}

void GeneralSettingsState::setAppearance(const QString &value)
{
    if (listed(appearances(), value))
        m_defaults.setValue(QString(appearanceKey), value);
}

QString GeneralSettingsState::supportAddress()
{
    return QStringLiteral(IMLET_SUPPORT_EMAIL);
}

// Version "1.2" with an empty build gives the line "Imlet 1.2 (?)". Both texts go into one arg
// call, which fills the places in a single pass, so a percent sign in the version can't be taken
// for a placeholder.
QUrl GeneralSettingsState::supportMail(const QString &version, const QString &build)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(supportAddress());
    QUrlQuery query;
    const QString line = QStringLiteral("Imlet %1 (%2)")
                             .arg(version.isEmpty() ? QStringLiteral("?") : version,
                                  build.isEmpty() ? QStringLiteral("?") : build);
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Imlet support"));
    // The leading line breaks leave room for the user's message above the version line.
    query.addQueryItem(QStringLiteral("body"), QStringLiteral("\n\n\n") + line);
    url.setQuery(query);
    return url;
}

void GeneralSettingsState::contactSupport() const
{
#ifdef IMLET_BUILD
    const QString build = QStringLiteral(IMLET_BUILD);
#else
    const QString build;
#endif
    const QUrl mail = supportMail(QCoreApplication::applicationVersion(), build);
    if (mail.isValid())
        DesktopOpener::shared().openUrl(mail);
}

// QFile finds a compiled-in resource by the ":/" form while a QML URL needs "qrc:/", so the same
// path is spelled twice and both must change together. The empty URL is what makes
// hasUpdatesSection false.
QUrl GeneralSettingsState::updatesSection()
{
    // Looked for rather than named, so the page builds with or without it.
    if (QFile::exists(QStringLiteral(":/Imlet/app/UpdatesSection.qml")))
        return QUrl(QStringLiteral("qrc:/Imlet/app/UpdatesSection.qml"));
    return {};
}
