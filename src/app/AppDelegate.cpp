#include "AppDelegate.h"

#include "CLIBridge.h"
#include "CommandBus.h"
#include "ImletRemovals.h"
#include "ImletLink.h"
#include "LinkRouter.h"
#include "QmlEngineSetup.h"
#include "SingleInstance.h"
#include "RegistryStore.h"
#include "UuidText.h"
#include "TerminationSignals.h"
#include "RunNotifier.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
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

    m_engine = std::make_unique<QQmlApplicationEngine>();
    setUpQmlEngine(*m_engine);
    m_engine->setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(store)}});
    m_engine->load(QUrl(QStringLiteral("qrc:/Imlet/app/MainWindow.qml")));
    if (m_engine->rootObjects().isEmpty())
        return false;
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());

    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::willTerminate);

    // The launch sequence, as far as its services exist.
    startCLIBridge(*store);
    store->startOutsideWatch();
    store->setPreviewsEnabled(true);
    RunNotifier::shared().attach(store);
    connect(&RunNotifier::shared(), &RunNotifier::activationRequested, this, &AppDelegate::reopen);

    m_router->openArguments(arguments);
    return true;
}

void AppDelegate::reopen()
{
    if (!m_window)
        return;
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void AppDelegate::willTerminate()
{
    if (m_store)
        m_store->removeStatusFile();
}
