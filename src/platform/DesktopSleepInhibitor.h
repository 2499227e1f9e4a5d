#pragma once

#include "SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QString>

// The sleep inhibitor of the desktop portal (org.freedesktop.portal.Inhibit,
// "suspend" only), or, where no portal answers or the portal refuses,
// logind's "sleep:idle" block inhibitor on the system bus. Both end with the
// process, so nothing needs releasing at exit. The buses are handed in: the
// application's own, or a test's with stand-ins for both services.
class DesktopSleepInhibitor : public SleepInhibitor
{
    Q_OBJECT

public:
    DesktopSleepInhibitor(const QDBusConnection &sessionBus, const QDBusConnection &systemBus, QString reason,
                          QObject *parent = nullptr);
    ~DesktopSleepInhibitor() override;

    void hold() override;
    void release() override;
    bool isHeld() const override { return m_state == State::heldByPortal || m_state == State::heldByLogind; }

private:
    enum class State { none, askingPortal, askingLogind, heldByPortal, heldByLogind };

    void askPortal();
    void askLogind();
    void setState(State state);
    void closePortalRequest(const QDBusObjectPath &handle);

    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    QString m_reason;
    State m_state = State::none;
    // What the caller wants by the time an answer comes.
    bool m_wanted = false;
    QDBusObjectPath m_portalHandle;
    int m_logindDescriptor = -1;
};
