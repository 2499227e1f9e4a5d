#include "LogindShutdownDelay.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

// logind answers at once; the limit only keeps a stuck daemon from holding
// the call open for good.
constexpr int kCallTimeoutMs = 25000;

} // namespace

LogindShutdownDelay::LogindShutdownDelay(const QDBusConnection &systemBus, QObject *parent)
    : QObject(parent)
    , m_bus(systemBus)
{
}

LogindShutdownDelay::~LogindShutdownDelay()
{
    closeInhibitor();
}

void LogindShutdownDelay::start()
{
    if (!m_bus.isConnected())
        return;

    // Listening comes first, so a shutdown announced while the inhibitor is
    // being taken is not missed.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("PrepareForShutdown"), this,
                  SLOT(handlePrepareForShutdown(bool)));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("shutdown") << QStringLiteral("Imlet") << QStringLiteral("Stopping the apps Imlet started")
         << QStringLiteral("delay");
    call.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        // No logind, or one that refuses the inhibitor: the shutdown is then
        // only announced, not held up, and there is nothing to mention.
        if (!reply.isValid() || !reply.value().isValid() || m_letGo)
            return;
        // A copy of Imlet's own: the reply's copies close with the reply. It
        // is close-on-exec, or every run started from now on would hold the
        // shutdown up for as long as it lives.
        m_inhibitor = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    });
}

void LogindShutdownDelay::letGo()
{
    m_letGo = true;
    closeInhibitor();
}

void LogindShutdownDelay::handlePrepareForShutdown(bool starting)
{
    // False comes when a shutdown was called off, and asks for nothing.
    if (starting)
        emit shutdownStarting();
}

void LogindShutdownDelay::closeInhibitor()
{
    if (m_inhibitor < 0)
        return;
    ::close(m_inhibitor);
    m_inhibitor = -1;
}
