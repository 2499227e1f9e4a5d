#include "GnomeSessionClient.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kService = QStringLiteral("org.gnome.SessionManager");
const QString kManagerPath = QStringLiteral("/org/gnome/SessionManager");
const QString kManagerInterface = QStringLiteral("org.gnome.SessionManager");
const QString kClientInterface = QStringLiteral("org.gnome.SessionManager.ClientPrivate");

// A session manager that takes longer than this to register a client is
// not going to tell it about the session's end either.
constexpr int kCallTimeoutMs = 25000;

QDBusMessage managerCall(const QString &path, const QString &interface, const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    // Imlet only listens to a session manager that runs; it never starts one.
    call.setAutoStartService(false);
    return call;
}

} // namespace

GnomeSessionClient::GnomeSessionClient(const QDBusConnection &sessionBus, QObject *parent)
    : QObject(parent)
    , m_bus(sessionBus)
{
}

GnomeSessionClient::~GnomeSessionClient()
{
    if (m_clientPath.isEmpty())
        return;
    if (m_endWaiting)
        answerEndSession();
    QDBusMessage call = managerCall(kManagerPath, kManagerInterface, QStringLiteral("UnregisterClient"));
    call << QVariant::fromValue(QDBusObjectPath(m_clientPath));
    m_bus.send(call);
}

void GnomeSessionClient::start()
{
    if (!m_bus.isConnected())
        return;

    // The session hands an autostarted program its id once; a run Imlet
    // starts must not inherit it and register under Imlet's name.
    const QString startupId = qEnvironmentVariable("DESKTOP_AUTOSTART_ID");
    qunsetenv("DESKTOP_AUTOSTART_ID");

    // Listening starts before registering, so that no message about the new
    // client can come before the bus knows Imlet wants it. The client's path
    // is only known from the answer; each message is checked against it.
    m_bus.connect(kService, QString(), kClientInterface, QStringLiteral("QueryEndSession"), this,
                  SLOT(handleQueryEndSession(QDBusMessage)));
    m_bus.connect(kService, QString(), kClientInterface, QStringLiteral("EndSession"), this,
                  SLOT(handleEndSession(QDBusMessage)));
    m_bus.connect(kService, QString(), kClientInterface, QStringLiteral("Stop"), this,
                  SLOT(handleStop(QDBusMessage)));

    QDBusMessage call = managerCall(kManagerPath, kManagerInterface, QStringLiteral("RegisterClient"));
    call << QStringLiteral("imlet") << startupId;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // No session manager (not a GNOME session) is the common case, and
        // nothing to mention.
        if (reply.isValid())
            m_clientPath = reply.value().path();
    });
}

void GnomeSessionClient::letGo()
{
    m_letGo = true;
    if (m_endWaiting)
        answerEndSession();
}

void GnomeSessionClient::handleQueryEndSession(const QDBusMessage &message)
{
    if (isForThisClient(message))
        answerEndSession();
}

void GnomeSessionClient::handleEndSession(const QDBusMessage &message)
{
    if (!isForThisClient(message))
        return;
    // Waiting is noted before the report, so an application with nothing to
    // stop may let go while it hears of the end.
    if (m_letGo)
        answerEndSession();
    else
        m_endWaiting = true;
    emit sessionEnding();
}

void GnomeSessionClient::handleStop(const QDBusMessage &message)
{
    if (isForThisClient(message))
        emit sessionEnding();
}

bool GnomeSessionClient::isForThisClient(const QDBusMessage &message) const
{
    return !m_clientPath.isEmpty() && message.path() == m_clientPath;
}

void GnomeSessionClient::answerEndSession()
{
    m_endWaiting = false;
    QDBusMessage call = managerCall(m_clientPath, kClientInterface, QStringLiteral("EndSessionResponse"));
    call << true << QString();
    // The answer needs no answer; a manager that has left meanwhile only
    // makes it go nowhere.
    m_bus.send(call);
}
