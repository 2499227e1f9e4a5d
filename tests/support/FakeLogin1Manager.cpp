/*
 * Answers Inhibit with a pipe's writing end and uses the reading end to tell when the caller has
 * let go. Inhibit replies through handOut at once, or parks the message until answerInhibit does
 * so. The pipe is made once, so one instance has a single valid descriptor to give. The send
 * methods emit logind's signals, and probeFrom lets a test wait until they have arrived.
 */
#include "FakeLogin1Manager.h"

#include "WaitFor.h"

#include <QDBusPendingCallWatcher>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

int s_instances = 0;

} // namespace

FakeLogin1Manager::FakeLogin1Manager(Answer answer)
    : m_answer(answer)
    , m_connectionName(QStringLiteral("fake-login1-%1").arg(++s_instances))
    , m_connection(std::make_unique<QDBusConnection>(
          QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)))
{
    int ends[2];
    // Close-on-exec keeps a child program from inheriting the writing end and holding the pipe
    // open. The reading end is non-blocking so that inhibitorClosed can ask without waiting.
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        m_readEnd = ends[0];
        m_writeEnd = ends[1];
        ::fcntl(m_readEnd, F_SETFL, O_NONBLOCK);
    }
    // Without a pipe nothing is registered, and isServing() stays false.
    m_serving = m_readEnd >= 0 && m_connection->registerObject(kPath, this, QDBusConnection::ExportAllSlots)
        && m_connection->registerService(kService);
}

FakeLogin1Manager::~FakeLogin1Manager()
{
    m_connection->unregisterService(kService);
    m_connection->unregisterObject(kPath);
    m_connection.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
    for (int end : {m_readEnd, m_writeEnd}) {
        if (end >= 0)
            ::close(end);
    }
}

QDBusUnixFileDescriptor FakeLogin1Manager::Inhibit(const QString &what, const QString &who, const QString &why,
                                                   const QString &mode)
{
    m_inhibitCalls << QStringList{what, who, why, mode}.join(QLatin1Char('|'));
    if (m_answer == Answer::WhenTold) {
        // With a delayed reply Qt discards the value returned below; the stored message is what
        // the later reply is built from.
        setDelayedReply(true);
        m_heldCalls << message();
        return {};
    }
    return handOut();
}

void FakeLogin1Manager::answerInhibit()
{
    // Oldest call first. The first hand-out sets m_writeEnd to -1, so only that reply carries a
    // usable descriptor.
    for (const QDBusMessage &call : std::as_const(m_heldCalls))
        m_connection->send(call.createReply(QVariant::fromValue(handOut())));
    m_heldCalls.clear();
}

QDBusUnixFileDescriptor FakeLogin1Manager::handOut()
{
    // The descriptor takes a copy; the fake's own is closed at once, so the
    // copy that reaches the caller is the only writer left.
    const QDBusUnixFileDescriptor descriptor(m_writeEnd);
    if (m_writeEnd >= 0)
        ::close(m_writeEnd);
    m_writeEnd = -1;
    return descriptor;
}

bool FakeLogin1Manager::inhibitorClosed() const
{
    char byte = 0;
    // read() gives 0 at the end of the pipe, when no writer is left, and -1 while a copy is still
    // open. Before the hand-out the fake itself is a writer, so the answer is false.
    return m_writeEnd < 0 && ::read(m_readEnd, &byte, 1) == 0;
}

void FakeLogin1Manager::sendPrepareForShutdown(bool starting)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("PrepareForShutdown"));
    signal << starting;
    m_connection->send(signal);
}

void FakeLogin1Manager::sendPrepareForSleep(bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    m_connection->send(signal);
}

bool FakeLogin1Manager::probeFrom(const QDBusConnection &connection)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Probe"));
    // Asynchronous, because a blocking call from the fake's own thread would keep Probe from
    // running. The bus keeps one sender's messages in order, so the reply arrives behind earlier
    // signals.
    QDBusPendingCallWatcher watcher(QDBusConnection(connection).asyncCall(call));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    return waitUntil([&] { return answered; }) && !watcher.isError();
}
