/*
 * Ties the build's update settings to the engine that checks and installs. The engine and its user
 * driver are made together on the first call to updater(), and the check and preference calls are
 * forwarded through it. What arrives earlier, such as the quit action or the relaunched flag, is
 * stored and handed over once the engine exists. start() begins the scheduled checks, at most once
 * and only in a configured build.
 */
#include "Updates.h"

#include "Defaults.h"
#include "SharingPause.h"
#include "UpdateEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QSysInfo>

#include <syslog.h>

#ifndef IMLET_UPDATE_FEED_URL
#define IMLET_UPDATE_FEED_URL ""
#endif
#ifndef IMLET_UPDATE_PUBKEYS
#define IMLET_UPDATE_PUBKEYS ""
#endif
#ifndef IMLET_VERSION
#define IMLET_VERSION ""
#endif
#ifndef IMLET_BUILD
#define IMLET_BUILD ""
#endif
#ifndef IMLET_UPDATE_SIGNER
#define IMLET_UPDATE_SIGNER ""
#endif

Updates::BuildSettings Updates::builtIn()
{
    return {QStringLiteral(IMLET_UPDATE_FEED_URL), QStringLiteral(IMLET_UPDATE_PUBKEYS), QStringLiteral(IMLET_VERSION),
            QStringLiteral(IMLET_BUILD), QStringLiteral(IMLET_UPDATE_SIGNER)};
}

Updates &Updates::shared()
{
    // Made on first use and never deleted, so it outlives the QML engines that show it.
    static Updates *instance = new Updates(builtIn(), Defaults::shared(), SharingPause::shared());
    return *instance;
}

namespace {
// A QPointer, so once a test's instance is deleted create() falls back to shared().
QPointer<Updates> qmlInstance;
}

Updates *Updates::create(QQmlEngine *, QJSEngine *)
{
    Updates *updates = qmlInstance ? qmlInstance.data() : &shared();
    // Without this the QML engine would take ownership of the singleton and delete it along with
    // itself.
    QQmlEngine::setObjectOwnership(updates, QQmlEngine::CppOwnership);
    return updates;
}

void Updates::setQmlInstance(Updates *updates)
{
    qmlInstance = updates;
}

// Defaults is kept by reference and must outlive this object. A null host means the real QML
// window; either way the host waits here until updater() moves it into the driver.
Updates::Updates(BuildSettings build, Defaults &defaults, SharingPause &pause, QList<QSslCertificate> trusted,
                 std::unique_ptr<UpdateWindowHost> host, QObject *parent)
    : QObject(parent)
    , m_build(std::move(build))
    , m_defaults(defaults)
    , m_feedReader(pause)
    , m_trusted(std::move(trusted))
    , m_host(host ? std::move(host) : std::make_unique<QmlUpdateWindowHost>())
{
}

Updates::~Updates() = default;

namespace {

// Parses the address and keys the same way updater() does. Strict mode makes a malformed address
// invalid instead of repairing it.
bool configuredBy(const Updates::BuildSettings &build)
{
    return UpdateEngine::isConfigured(QUrl(build.feedURL, QUrl::StrictMode), UpdateFeed::keysFromSetting(build.publicKeys));
}

// Imlet can replace itself only where it was installed per user, under the
// folder the engine keeps builds in.
bool runsFromOwnInstall(const QString &installRoot)
{
    // Both paths have their links resolved before comparing. A missing folder resolves to an empty
    // string, which must be refused because "/" alone would match any absolute path. The added
    // slash keeps a sibling such as "imlet2" from counting as inside "imlet".
    const QString running = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    const QString root = QFileInfo(installRoot).canonicalFilePath();
    return !root.isEmpty() && running.startsWith(root + '/');
}

}

bool Updates::isConfigured()
{
    return configuredBy(builtIn());
}

bool Updates::configured() const
{
    return configuredBy(m_build);
}

// Version "2.3" with build "57" gives "2.3 (57)", without a build "2.3"; an empty version reads
// "dev".
QString Updates::versionText(const QString &version, const QString &build)
{
    const QString shortVersion = version.isEmpty() ? QStringLiteral("dev") : version;
    return build.isEmpty() ? shortVersion : QString("%1 (%2)").arg(shortVersion, build);
}

QString Updates::versionText()
{
    return versionText(builtIn().version, builtIn().build);
}

QString Updates::versionLabel() const
{
    return "Imlet " + versionText(m_build.version, m_build.build);
}

QString Updates::footer() const
{
    return QString("Updates are signed by %1. Automatic ones install when you quit Imlet; otherwise Imlet asks "
                   "first. Checking sends Imlet's version and Linux version, nothing else.")
        .arg(m_build.signer);
}

UpdateEngine &Updates::updater()
{
    if (m_updater)
        return *m_updater;
    // The driver comes first because the engine is built on a reference to it; its pointer back to
    // the engine is set afterwards. Both are children of this object.
    m_driver = new ImletUserDriver(m_build.version, m_build.build, std::move(m_host), this);
    UpdateEngine::Settings settings;
    settings.feedURL = QUrl(m_build.feedURL, QUrl::StrictMode);
    settings.publicKeys = UpdateFeed::keysFromSetting(m_build.publicKeys);
    settings.version = m_build.version;
    // Text that is not a number gives build 0.
    settings.build = m_build.build.toLongLong();
    settings.arch = QSysInfo::currentCpuArchitecture();
    settings.installRoot = QDir::home().filePath(".local/opt/imlet");
    settings.downloadFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                                  .filePath("Imlet/Updates");
    // Worked out before adjustSettings runs, so changing installRoot there does not update
    // canInstall.
    settings.canInstall = runsFromOwnInstall(settings.installRoot);
    // The last chance to change the settings: assigning adjustSettings after the engine is made
    // has no effect.
    if (adjustSettings)
        adjustSettings(settings);
    m_updater = new UpdateEngine(settings, m_defaults, *m_driver, m_trusted, this);
    m_driver->updater = m_updater;
    connect(m_updater, &UpdateEngine::feedLoaded, &m_feedReader, &FeedReader::feedLoaded);
    connect(m_updater, &UpdateEngine::automaticSettingsChanged, this, &Updates::automaticSettingsChanged);
    connect(m_updater, &UpdateEngine::canCheckChanged, this, [this] {
        if (std::exchange(m_canCheck, m_updater->canCheck()) != m_canCheck)
            emit canCheckChanged();
    });
    if (m_quitForInstall)
        m_updater->setQuitForInstall(m_quitForInstall);
    return *m_updater;
}

void Updates::start()
{
    // An unconfigured build returns before m_started is set, so no engine is made.
    if (!configured() || std::exchange(m_started, true))
        return;
    UpdateEngine &engine = updater();
    QString error;
    if (!engine.start(&error))
        syslog(LOG_WARNING, "Imlet updates: couldn't start %s: %s", "UpdateEngine", qPrintable(error));
    if (std::exchange(m_canCheck, engine.canCheck()) != m_canCheck)
        emit canCheckChanged();
    // Clears the flag so the relaunch is reported once. setRelaunched() therefore has to be called
    // before start().
    if (std::exchange(m_relaunched, false))
        engine.reportRelaunched();
}

void Updates::checkNow()
{
    updater().checkForUpdates();
}

// Even reading this preference makes the engine if there is none yet, which is why the getter is
// not const.
bool Updates::automaticallyChecks()
{
    return updater().automaticallyChecks();
}

void Updates::setAutomaticallyChecks(bool on)
{
    updater().setAutomaticallyChecks(on);
}

bool Updates::automaticallyDownloads()
{
    return updater().automaticallyDownloads();
}

void Updates::setAutomaticallyDownloads(bool on)
{
    updater().setAutomaticallyDownloads(on);
}

void Updates::setQuitForInstall(std::function<void()> quit)
{
    m_quitForInstall = std::move(quit);
    if (m_updater)
        m_updater->setQuitForInstall(m_quitForInstall);
}

void Updates::finishAtQuit()
{
    // Uses the pointer and not updater(), so that quitting never makes an engine just to finish
    // nothing.
    if (m_updater)
        m_updater->finishAtQuit();
}
