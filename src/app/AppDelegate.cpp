#include "AppDelegate.h"

#include "AITools.h"
#include "AppKeyFilter.h"
#include "AppWindows.h"
#include "CLIBridge.h"
#include "CommandBus.h"
#include "DesktopSystemTray.h"
#include "GeneralSettingsState.h"
#include "HoldToQuit.h"
#include "HoldToQuitHud.h"
#include "Defaults.h"
#include "ImletLink.h"
#include "ImletRemovals.h"
#include "KeepAwake.h"
#include "LinkRouter.h"
#include "ProfileStore.h"
#include "QmlEngineSetup.h"
#include "QtWatchTimer.h"
#include "QuitAlert.h"
#include "QuitController.h"
#include "RegistryStore.h"
#include "RunNotifier.h"
#include "SessionEndWatch.h"
#include "SettingsMigration.h"
#include "SystemTray.h"
#include "ThemeController.h"
#include "TrayController.h"
#include "TrayPanelModel.h"
#include "ServiceDiscovery.h"
#include "SharingCenter.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "Updates.h"
#include "WebInviteShelf.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <cstdio>

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate() = default;

std::optional<int> AppDelegate::claimInstance(const QStringList &arguments)
{
    // Before anything else: a second launch must not move folders or look
    // for leftovers under the running Imlet's feet.
    m_instance = std::make_unique<SingleInstance>();
    switch (m_instance->start(arguments)) {
    case SingleInstance::Role::HandedOff:
        return 0;
    case SingleInstance::Role::HandOffFailed:
        std::fprintf(stderr, "imlet-app: the running Imlet did not answer: %s\n", qPrintable(m_instance->failure()));
        return 1;
    case SingleInstance::Role::Primary:
    case SingleInstance::Role::Alone:
        break;
    }
    return std::nullopt;
}

bool AppDelegate::didFinishLaunching(const QStringList &arguments)
{
    m_termination = std::make_unique<TerminationSignals>();
    // The runs are stopped first; the quit follows.
    m_termination->setQuitsOnSignal(false);

    // Settings of former installations come over before anything reads
    // them, the look before any window is drawn.
    SettingsMigration::run(Defaults::shared());
    m_theme = std::make_unique<ThemeController>(Defaults::shared());
    m_theme->start();

    m_store = std::make_unique<RegistryStore>(RegistryStore::defaultRegistryPath());
    RegistryStore *store = m_store.get();
    followImletRemovals(*store);
    store->start();

    m_router = std::make_unique<LinkRouter>();
    connect(m_instance.get(), &SingleInstance::activated, m_router.get(), &LinkRouter::receiveHandOff);
    connect(m_router.get(), &LinkRouter::startRequested, store, [store](const QUuid &id) {
        store->handleImletURL(ImletLink::startLink(id));
    });
    connect(m_router.get(), &LinkRouter::openRequested, store, [store](const QUuid &id) {
        store->handleImletURL(ImletLink::openLink(id));
    });
    connect(m_router.get(), &LinkRouter::unreadableLinkReceived, store,
            [store](const QString &link) { store->handleImletURL(QUrl(link)); });
    connect(m_router.get(), &LinkRouter::reopenRequested, this, &AppDelegate::reopen);
    connect(store, &RegistryStore::activationRequested, this, &AppDelegate::reopen);
    connect(store, &RegistryStore::showProjectRequested, &CommandBus::shared(), &CommandBus::postShowProject);
    connect(store, &RegistryStore::showOutputRequested, &CommandBus::shared(), &CommandBus::postShowOutput);

    m_tray = makeSystemTray();
    m_trayController = std::make_unique<TrayController>(store, m_tray.get(), Defaults::shared());

    m_quitAlert = std::make_unique<MessageBoxQuitAlert>();
    QuitController::Hooks hooks;
    TrayController *tray = m_trayController.get();
    hooks.trayAvailable = [tray] { return tray->available(); };
    GeneralSettingsState::setTrayCheck([tray] { return tray->available(); });
    m_quit = std::make_unique<QuitController>(*store, *m_quitAlert, hooks);
    // The end of the session stops every run and quits without a question;
    // a second signal while that is under way quits at once.
    connect(m_termination.get(), &TerminationSignals::received, this, [this] {
        if (m_quit->isQuitting())
            QCoreApplication::quit();
        else
            m_quit->endSession();
    });
    // Watched before any run starts, so no end of the session goes unseen;
    // the session manager and logind are let go once the runs are gone.
    m_sessionEnd = std::make_unique<SessionEndWatch>();
    connect(m_sessionEnd.get(), &SessionEndWatch::sessionEnding, this, [this] {
        QPointer<SessionEndWatch> watch = m_sessionEnd.get();
        m_quit->endSession([watch] {
            if (watch)
                watch->letGo();
        });
    });
    m_sessionEnd->start();

    m_engine = std::make_unique<QQmlEngine>();
    setUpQmlEngine(*m_engine);
    AppWindows &windows = AppWindows::shared();
    windows.setUp(m_engine.get(), store);
    if (!windows.window(QStringLiteral("main")))
        return false;
    const bool autostart = LinkRouter::isAutostart(arguments);
    if (!autostart)
        windows.show(QStringLiteral("main"));

    // The tray icon, there from the start when the user wants it and always
    // in the background; its click shows the panel.
    connect(tray, &TrayController::openRequested, this, &AppDelegate::reopen);
    connect(tray, &TrayController::showPanelRequested, this, &AppDelegate::togglePanel);
    connect(tray, &TrayController::quitRequested, this,
            [this] { m_quit->requestQuit(QuitController::Source::tray); });

    connect(&AppWindows::shared(), &AppWindows::quitRequested, this,
            [this] { m_quit->requestQuit(QuitController::Source::menu); });

    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::willTerminate);

    // The launch sequence.
    startCLIBridge(*store);
    connect(&CommandBus::shared(), &CommandBus::resetWindowSize, &windows, &AppWindows::resetWindowSize);
    store->startOutsideWatch();
    KeepAwake::shared().follow(store);

    // Every normal launch starts in the foreground, whatever the last one
    // ended in; a login-item launch starts in the background with no window.
    Defaults::shared().setValue(QString(QuitController::inBackgroundKey), autostart);
    if (autostart)
        m_quietLaunchUntil = std::chrono::steady_clock::now() + quietLaunchPeriod;
    tray->start();

    // "Install & Restart" leaves by the quit road, so runs stop first; the
    // new build says it is in once it has started.
    Updates::shared().setQuitForInstall([this] { m_quit->requestQuit(QuitController::Source::menu); });
    Updates::shared().setRelaunched(arguments.contains(QStringLiteral("--relaunched")));
    Updates::shared().start();
    store->setPreviewsEnabled(true);
    RunNotifier::shared().attach(store);
    connect(&RunNotifier::shared(), &RunNotifier::activationRequested, this, &AppDelegate::reopen);

    ProfileStore &profile = ProfileStore::shared();
    // Without an invite service there is no shelf, and whole links still work.
    std::unique_ptr<WebInviteShelf> shelf = WebInviteShelf::fromSettings(Defaults::shared());
    SharingCenter::Setup setup;
    setup.registry = store;
    setup.shelf = shelf.get();
    auto *sharing = new SharingCenter(profile, store->registryFolder(), std::move(setup), this);
    if (shelf)
        shelf.release()->setParent(sharing);
    connect(sharing, &SharingCenter::inviteAccepted, &RunNotifier::shared(), &RunNotifier::notifyInviteAccepted);
    connect(sharing, &SharingCenter::activationRequested, this, &AppDelegate::reopen);
    store->setSharing(sharing);
    sharing->start({});
    sharing->startChecks();
    connect(m_router.get(), &LinkRouter::connectLinkReceived, sharing,
            [sharing](const QString &link) { sharing->handleConnectLink(link); });
    m_router->setSharingAvailable();

    // Installed skills follow Imlet's own copy; a failure waits for the next
    // launch.
    AITools().updateOutdatedSkills();

    // A held Ctrl+Q asks for the quit; a tap only shows how to quit.
    auto *hud = new HoldToQuitHud(*m_engine, this);
    auto *hold = new HoldToQuit([this] { return m_quit->quitHoldDecision(); },
                                [this] { m_quit->requestQuit(QuitController::Source::hold); }, *hud,
                                QtWatchTimer::maker(), this);
    m_keys = std::make_unique<AppKeyFilter>(hold, AppKeyFilter::Hooks{});
    connect(m_keys.get(), &AppKeyFilter::hideRequested, &windows, &AppWindows::hideAll);
    m_keys->install();

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &AppDelegate::windowChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [store](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && store->sharing())
            store->sharing()->checkIfStale();
    });

    m_router->openArguments(arguments);
    return true;
}

void AppDelegate::reopen()
{
    m_quietLaunchUntil.reset();
    m_quit->returnToForeground();
    AppWindows::shared().show(QStringLiteral("main"));
}

void AppDelegate::togglePanel()
{
    AppWindows &windows = AppWindows::shared();
    const bool made = windows.existing(QStringLiteral("panel"));
    QQuickWindow *panel = windows.togglePanel(m_tray->geometry());
    if (!panel) {
        // Without its panel the icon still leads back to Imlet.
        reopen();
        return;
    }
    if (made)
        return;
    auto *model = panel->property("model").value<TrayPanelModel *>();
    if (!model)
        return;
    connect(model, &TrayPanelModel::openAppRequested, m_trayController.get(), &TrayController::openProject);
    connect(model, &TrayPanelModel::quitRequested, this,
            [this] { m_quit->requestQuit(QuitController::Source::panel); });
}

void AppDelegate::windowChanged(QWindow *window)
{
    // Only one of the views' own windows coming forward counts; a message
    // box (the quit question asked from the tray) leaves Imlet where it is.
    if (!qobject_cast<QQuickWindow *>(window) || !window->isVisible() || window->type() != Qt::Window)
        return;
    if (m_quietLaunchUntil && std::chrono::steady_clock::now() < *m_quietLaunchUntil)
        return;
    m_quit->returnToForeground();
}

void AppDelegate::willTerminate()
{
    if (m_store)
        m_store->removeStatusFile();
    Updates::shared().finishAtQuit();
}
