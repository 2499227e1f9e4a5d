#pragma once

#include "SenderUidLookup.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class SingleInstanceEndpoint;
class QDBusMessage;

// Keeps Imlet to one process per session. The first launch owns a
// well-known name on the session bus; a later launch hands its arguments
// (links, "--autostart", or nothing for a plain reopen) to that process and
// exits. The first process accepts a hand-off only from a sender that runs as
// the same user. Without a session bus every launch runs on its own.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        Primary,       // owns the name: this is Imlet, and hand-offs arrive here
        Alone,         // no session bus (or the name cannot be had): run, unreachable
        HandedOff,     // another process took the arguments: exit
        HandOffFailed, // another process owns the name but took nothing: exit
    };

    static const QString objectPath;
    static const QString interfaceName;

    // On the session bus, under the application's name.
    explicit SingleInstance(QObject *parent = nullptr);
    SingleInstance(const QDBusConnection &bus, const QString &serviceName, std::unique_ptr<SenderUidLookup> uids,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    // How long a later launch waits for the running Imlet to take its
    // arguments; a frozen one must not hold the launch up for long.
    static constexpr int kHandOffTimeoutMs = 3000;

    // Owns the name, or hands `arguments` to the process that does.
    Role start(const QStringList &arguments);

    // Before anything of the GUI exists: hands `arguments` to the Imlet that
    // already runs in this session, on a connection of its own, and returns
    // the exit status for this launch (after one line on standard error when
    // the hand-off failed); nothing when no Imlet runs. So handing a link
    // over needs no display.
    static std::optional<int> handOffBeforeLaunch(const QStringList &arguments);
    Role role() const { return m_role; }
    // Why a hand-off failed, for the message the exiting launch prints.
    QString failure() const { return m_failure; }

signals:
    // Arguments handed over by a later launch, delivered from the event loop
    // after the sender has had its answer.
    void activated(const QStringList &arguments);

private:
    friend class SingleInstanceEndpoint;
    // Answers a later launch's call once the bus has said who made it.
    void answerHandOff(const QDBusMessage &call, const QDBusConnection &bus, const QStringList &arguments);
    // Calls the owner of the name; HandedOff, HandOffFailed with `failure`
    // set, or nothing when the owner has gone meanwhile.
    static std::optional<Role> callOwner(const QDBusConnection &bus, const QString &serviceName,
                                         const QStringList &arguments, QString *failure);
    Role settle(Role role);

    QDBusConnection m_bus;
    QString m_serviceName;
    std::unique_ptr<SenderUidLookup> m_uids;
    SingleInstanceEndpoint *m_endpoint = nullptr;
    Role m_role = Role::Alone;
    bool m_serving = false;
    bool m_ownsName = false;
    QString m_failure;
};
