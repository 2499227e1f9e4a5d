/*
 * Keeps the tray icon in step with its inputs: two settings decide whether it is shown, the
 * store's active launches give badge and tooltip, and the theme gives the ink. start() makes the
 * connections and sets the first state; afterwards followShown() and followRuns() act only when
 * their value has changed. Clicks and menu choices go the other way and leave as signals.
 */
#include "TrayController.h"

#include "CommandBus.h"
#include "Defaults.h"
#include "MenuBarIcon.h"
#include "RegistryStore.h"
#include "SystemTray.h"
#include "Theme.h"
#include "UuidText.h"

namespace {
const QString kShowMenuBarIcon = QStringLiteral("showMenuBarIcon");
const QString kInBackground = QStringLiteral("runningInBackground");
}

TrayController::TrayController(RegistryStore *store, SystemTray *tray, Defaults &defaults, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_tray(tray)
    , m_defaults(defaults)
{
}

void TrayController::start()
{
    if (m_started)
        return;
    m_started = true;
    m_tray->setMenu({
        {QString::fromLatin1(showPanelKey), QStringLiteral("Show Panel")},
        {QString::fromLatin1(openKey), QStringLiteral("Open Imlet")},
        {QString::fromLatin1(quitKey), QStringLiteral("Quit Imlet")},
    });
    connect(m_tray, &SystemTray::menuItemTriggered, this, &TrayController::menuItemTriggered);
    connect(m_tray, &SystemTray::activated, this, [this](SystemTray::Activation how) {
        if (how == SystemTray::Activation::click || how == SystemTray::Activation::doubleClick)
            emit showPanelRequested();
    });
    connect(&m_defaults, &Defaults::valueChanged, this, [this](const QString &key) {
        if (key == kShowMenuBarIcon)
            emit showMenuBarIconChanged();
        // The wish and the result are told apart: with the background setting on, turning the wish
        // off emits the first signal, but shown() stays true and the icon is left alone.
        if (key == kShowMenuBarIcon || key == kInBackground)
            followShown();
    });
    connect(m_store, &RegistryStore::activeLaunchIDsChanged, this, &TrayController::followRuns);
    connect(&Theme::shared(), &Theme::darkChanged, this, &TrayController::drawIcon);

    // Set directly, because followRuns() would return early for a count of 0 and leave the tray
    // without icon and tooltip.
    m_runningCount = int(m_store->activeLaunchIDs().size());
    drawIcon();
    m_tray->setToolTip(toolTip());
    followShown();
}

bool TrayController::available() const
{
    return m_tray->isAvailable();
}

bool TrayController::shown() const
{
    // With neither key stored this is true, since the wish defaults to true and the background to
    // false.
    return showMenuBarIcon() || m_defaults.boolValue(kInBackground).value_or(false);
}

bool TrayController::showMenuBarIcon() const
{
    return m_defaults.boolValue(kShowMenuBarIcon).value_or(true);
}

void TrayController::setShowMenuBarIcon(bool show)
{
    // The change signals come from the valueChanged slot connected in start(), not from here.
    m_defaults.setValue(kShowMenuBarIcon, show);
}

int TrayController::runningCount() const
{
    return m_runningCount;
}

QString TrayController::toolTip() const
{
    if (m_runningCount == 0)
        return QStringLiteral("Imlet");
    return QStringLiteral("%1 running").arg(m_runningCount);
}

void TrayController::open(const std::optional<QUuid> &id)
{
    if (id) {
        // Selection and page request go out before openRequested, so the target is chosen when the
        // window is asked for.
        m_store->setSelectedID(*id);
        CommandBus::shared().postShowProject(*id);
    }
    emit openRequested();
}

void TrayController::openProject(const QString &idText)
{
    if (idText.isEmpty()) {
        open(std::nullopt);
        return;
    }
    // A text that is no id opens nothing rather than the window on nothing.
    if (const std::optional<QUuid> id = parseUuid(idText))
        open(id);
}

void TrayController::followShown()
{
    const bool show = shown();
    // m_shown is empty at first, so the first call reaches show() or hide() whatever the settings
    // are.
    if (m_shown == show)
        return;
    m_shown = show;
    if (show)
        m_tray->show();
    else
        m_tray->hide();
    emit shownChanged();
}

void TrayController::followRuns()
{
    const int count = int(m_store->activeLaunchIDs().size());
    // One launch ending as another begins leaves the count at, say, 3, and nothing needs
    // redrawing.
    if (count == m_runningCount)
        return;
    m_runningCount = count;
    drawIcon();
    m_tray->setToolTip(toolTip());
    emit runningCountChanged();
}

void TrayController::drawIcon()
{
    const MenuBarIcon::Ink ink = MenuBarIcon::inkFor(Theme::shared().dark());
    const QString badge = MenuBarIcon::badgeText(m_runningCount);
    // Without a badge the text passed along is "0", so it is not empty.
    m_tray->setIcon(MenuBarIcon::icon(ink, m_runningCount), badge.isEmpty() ? QStringLiteral("0") : badge);
}

void TrayController::menuItemTriggered(const QString &key)
{
    if (key == QLatin1String(showPanelKey))
        emit showPanelRequested();
    else if (key == QLatin1String(openKey))
        open(std::nullopt);
    else if (key == QLatin1String(quitKey))
        emit quitRequested();
}
