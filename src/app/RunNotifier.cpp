#include "RunNotifier.h"

#include "ManagedRun.h"
#include "OutputHighlight.h"
#include "CommandBus.h"
#include "ProjectRecord.h"
#include "RegistryStore.h"
#include "UuidText.h"
#include "PhoneDevice.h"
#include "PhoneShare.h"
#include "Defaults.h"
#include "NotificationService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

const QString kAppName = QStringLiteral("Imlet");
const QString kDesktopEntry = QStringLiteral("imlet");
const QString kDefaultAction = QStringLiteral("default");

// Every kind answers a click on the notification itself, which the server
// reports only for a notification that offers the "default" action.
QStringList actions(bool failed, bool phone)
{
    QStringList list{kDefaultAction, QStringLiteral("Open")};
    if (failed)
        list << QStringLiteral("output") << QStringLiteral("Show Output") << QStringLiteral("restart")
             << QStringLiteral("Restart");
    if (phone)
        list << QStringLiteral("allow") << QStringLiteral("Allow") << QStringLiteral("deny") << QStringLiteral("Deny");
    return list;
}

bool isMainWindow(const QWindow *window)
{
    return window && window->objectName().startsWith(QLatin1String("main"));
}

bool applicationIsActive()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool mainWindowVisible()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWindow *window) { return window->isVisible() && isMainWindow(window); });
}

} // namespace

RunNotifier &RunNotifier::shared()
{
    // Lives for the process, on the main thread even when first asked for
    // elsewhere.
    static RunNotifier *const notifier = [] {
        auto *made = new RunNotifier;
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *notifier;
}

RunNotifier::RunNotifier(NotificationService *service, QObject *parent)
    : QObject(parent)
    , m_service(service ? service : new DBusNotificationService(this))
{
    connect(m_service, &NotificationService::actionInvoked, this, &RunNotifier::receiveAction);
    connect(m_service, &NotificationService::notificationClosed, this,
            [this](uint serverID, uint) { receiveClosed(serverID); });
}

RunNotifier::~RunNotifier() = default;

void RunNotifier::attach(RegistryStore *store)
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (!store)
        return;
    // Whether a notification server is there is asked at each post, since
    // one may start after Imlet did.
    connect(store, &RegistryStore::runFailed, this, [this](const ProjectRecord &record, ManagedRun *run) {
        if (run)
            notifyFailure(record, *run);
    });
    connect(store, &RegistryStore::remoteStarted, this, &RunNotifier::notifyRemoteStart);
    connect(store, &RegistryStore::phoneAsked, this, &RunNotifier::notifyPhoneAsk);
}

bool RunNotifier::notifiesOnFailure()
{
    return Defaults::shared().boolValue(notifyOnFailureKey).value_or(true);
}

bool RunNotifier::shouldPost(Kind kind)
{
    // A phone waits at the door until the user answers, so its question is
    // shown whatever the user is looking at. The rest stays quiet while the
    // user works in Imlet: the desktop has no place to keep a notification
    // without showing it, so one that should not be seen is not posted. A
    // failure still shows while only other windows of Imlet are open, since
    // nothing else would tell of it.
    switch (kind) {
    case Kind::phoneAsk:
        return true;
    case Kind::failed:
        return notifiesOnFailure() && !(applicationIsActive() && mainWindowVisible());
    case Kind::inviteAccepted:
    case Kind::remoteStart:
        return !applicationIsActive();
    }
    return false;
}

void RunNotifier::notifyFailure(const ProjectRecord &record, const ManagedRun &run)
{
    if (!shouldPost(Kind::failed))
        return;
    // The closing line is Imlet's own: a script that said nothing is
    // described by its exit status instead.
    Content content{Kind::failed, QStringLiteral("%1 stopped").arg(record.name),
                    OutputHighlight::failureReason(run.outputWithoutClosingLine(), run.exitStatus()),
                    Response{record.id, std::nullopt, std::nullopt, false, {}}};
    post(QStringLiteral("failed-") + uuidText(record.id), content);
}

void RunNotifier::notifyPhoneAsk(const ProjectRecord &record, const PhoneDevice &device)
{
    if (!shouldPost(Kind::phoneAsk))
        return;
    Content content{Kind::phoneAsk, QStringLiteral("%1 wants to open %2").arg(device.phrase(), record.name),
                    QStringLiteral("It has your Open on iPhone link. Allow it only if you know who it is."),
                    Response{record.id, device.id, std::nullopt, false, {}}};
    post(QStringLiteral("phone-") + device.id, content);
}

void RunNotifier::notifyInviteAccepted(const QString &connectionID, const QString &name)
{
    if (!shouldPost(Kind::inviteAccepted))
        return;
    Content content{Kind::inviteAccepted, QStringLiteral("%1 accepted your invite").arg(name),
                    QStringLiteral("You're now connected."),
                    Response{std::nullopt, std::nullopt, connectionID, false, {}}};
    post(QStringLiteral("connected-") + connectionID, content);
}

void RunNotifier::notifyRemoteStart(const ProjectRecord &record, const QString &person)
{
    if (!shouldPost(Kind::remoteStart))
        return;
    Content content{Kind::remoteStart, QStringLiteral("%1 started %2").arg(person, record.name),
                    QStringLiteral("It's running on this computer."),
                    Response{record.id, std::nullopt, std::nullopt, true, {}}};
    post(QStringLiteral("started-") + uuidText(record.id), content);
}

void RunNotifier::post(const QString &requestID, const Content &content)
{
    if (m_inFlight.contains(requestID)) {
        m_waiting.insert(requestID, content);
        return;
    }
    send(requestID, content);
}

void RunNotifier::send(const QString &requestID, const Content &content)
{
    m_inFlight.insert(requestID);
    // A phone's question stays until it is answered: the server keeps a
    // critical notification on screen instead of letting it time out.
    const uchar urgency = content.kind == Kind::phoneAsk ? 2 : 1;
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), kDesktopEntry},
        {QStringLiteral("urgency"), QVariant::fromValue(urgency)},
    };
    QPointer<RunNotifier> self(this);
    m_service->notify(kAppName, m_serverIDs.value(requestID, 0), QString(), content.title, content.body,
                      actions(content.kind == Kind::failed, content.kind == Kind::phoneAsk), hints, -1,
                      [self, requestID, content](std::optional<uint> serverID) {
                          if (self)
                              self->delivered(requestID, content, serverID);
                      });
}

void RunNotifier::delivered(const QString &requestID, const Content &content, std::optional<uint> serverID)
{
    m_inFlight.remove(requestID);
    if (serverID && *serverID != 0) {
        // A server that could not replace the old notification gives the new
        // one an id of its own; answers to the old one no longer count.
        if (const auto old = m_serverIDs.constFind(requestID); old != m_serverIDs.constEnd() && *old != *serverID)
            m_shown.remove(*old);
        m_serverIDs.insert(requestID, *serverID);
        m_shown.insert(*serverID, Shown{requestID, content.context});
    }
    if (const auto next = m_waiting.constFind(requestID); next != m_waiting.constEnd()) {
        const Content waiting = *next;
        m_waiting.erase(next);
        send(requestID, waiting);
    }
}

void RunNotifier::receiveAction(uint serverID, const QString &action)
{
    const auto shown = m_shown.constFind(serverID);
    if (shown == m_shown.constEnd())
        return;
    Response response = shown->context;
    response.action = action;
    handle(response);
}

void RunNotifier::receiveClosed(uint serverID)
{
    const auto shown = m_shown.constFind(serverID);
    if (shown == m_shown.constEnd())
        return;
    if (m_serverIDs.value(shown->requestID) == serverID)
        m_serverIDs.remove(shown->requestID);
    m_shown.erase(shown);
}

void RunNotifier::handle(const Response &response)
{
    if (response.connection) {
        emit activationRequested();
        CommandBus::shared().postShowConnection(*response.connection);
        return;
    }
    if (!m_store || !response.imlet)
        return;
    const std::optional<ProjectRecord> record = m_store->record(*response.imlet);
    if (!record)
        return;

    const bool allow = response.action == QLatin1String("allow");
    if (response.device && (allow || response.action == QLatin1String("deny"))) {
        if (PhoneShare *share = m_store->phoneShares().value(record->id)) {
            if (allow)
                share->allow(*response.device);
            else
                share->deny(*response.device);
        }
        return;
    }
    if (response.action == QLatin1String("restart")) {
        m_store->restart(*record);
        return;
    }

    // Selects the imlet, brings the main window forward on its page and
    // posts showProject.
    const QUuid id = record->id;
    m_store->show(*record);
    // The page opens first; only then does it switch to its output. A peer's
    // start is news about the imlet, not about its output.
    if (!response.started)
        QTimer::singleShot(200, this, [id] { CommandBus::shared().postShowOutput(id); });
}
