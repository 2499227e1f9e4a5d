#include "DesktopSleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The portal's flag for suspending; the idle flag (8) would also keep the
// screen saver away, and the screen may sleep while Imlet keeps the
// computer awake.
constexpr uint kSuspendFlag = 4;

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindInterface = QStringLiteral("org.freedesktop.login1.Manager");

// Long enough for a portal that the bus starts on demand.
constexpr int kCallTimeoutMs = 25000;

}

DesktopSleepInhibitor::DesktopSleepInhibitor(const QDBusConnection &sessionBus, const QDBusConnection &systemBus,
                                             QString reason, QObject *parent)
    : SleepInhibitor(parent)
    , m_sessionBus(sessionBus)
    , m_systemBus(systemBus)
    , m_reason(std::move(reason))
{
}

DesktopSleepInhibitor::~DesktopSleepInhibitor()
{
    // Only the descriptor is ours to close; the portal drops its inhibitor
    // with the bus connection.
    if (m_logindDescriptor >= 0)
        ::close(m_logindDescriptor);
}

void DesktopSleepInhibitor::hold()
{
    m_wanted = true;
    if (m_state == State::none)
        askPortal();
}

void DesktopSleepInhibitor::release()
{
    m_wanted = false;
    switch (m_state) {
    case State::heldByPortal:
        closePortalRequest(m_portalHandle);
        m_portalHandle = {};
        setState(State::none);
        break;
    case State::heldByLogind:
        ::close(m_logindDescriptor);
        m_logindDescriptor = -1;
        setState(State::none);
        break;
    case State::none:
    case State::askingPortal:
    case State::askingLogind:
        break;
    }
}

void DesktopSleepInhibitor::askPortal()
{
    if (!m_sessionBus.isConnected()) {
        askLogind();
        return;
    }
    m_state = State::askingPortal;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface,
                                                       QStringLiteral("Inhibit"));
    call << QString() << kSuspendFlag << QVariantMap{{QStringLiteral("reason"), m_reason}};
    auto *watcher = new QDBusPendingCallWatcher(m_sessionBus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // No portal, one without the inhibit interface, or one that says no:
        // logind may still take it.
        if (!reply.isValid() || reply.value().path().isEmpty()) {
            if (m_wanted)
                askLogind();
            else
                m_state = State::none;
            return;
        }
        if (!m_wanted) {
            closePortalRequest(reply.value());
            m_state = State::none;
            return;
        }
        m_portalHandle = reply.value();
        setState(State::heldByPortal);
    });
}

void DesktopSleepInhibitor::askLogind()
{
    if (!m_systemBus.isConnected()) {
        m_state = State::none;
        return;
    }
    m_state = State::askingLogind;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Imlet") << m_reason << QStringLiteral("block");
    call.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (!reply.isValid() || !reply.value().isValid() || !m_wanted) {
            m_state = State::none;
            return;
        }
        // A copy of Imlet's own, since the reply's closes with it; not
        // inherited by the runs Imlet starts, which would otherwise keep
        // the computer awake for as long as they live.
        m_logindDescriptor = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
        setState(m_logindDescriptor >= 0 ? State::heldByLogind : State::none);
    });
}

void DesktopSleepInhibitor::setState(State state)
{
    const bool wasHeld = isHeld();
    m_state = state;
    if (isHeld() != wasHeld)
        emit heldChanged();
}

void DesktopSleepInhibitor::closePortalRequest(const QDBusObjectPath &handle)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, handle.path(), kRequestInterface, QStringLiteral("Close"));
    m_sessionBus.asyncCall(call, kCallTimeoutMs);
}
