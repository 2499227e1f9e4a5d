#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The desktop portal's inhibit interface on the test's session bus, on a
// connection of its own so that calls really cross the bus. Inhibit hands
// out a request object whose Close ends the inhibitor, as the portal does;
// or, when told to refuse, answers with the portal's error.
class FakeInhibitPortal : public QDBusVirtualObject
{
public:
    explicit FakeInhibitPortal(bool refuses = false);
    ~FakeInhibitPortal() override;

    bool registered() const { return m_registered; }
    // Each Inhibit call as "flags|reason".
    QStringList calls() const;
    // Inhibitors handed out and not closed.
    int held() const;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    static inline int s_made = 0;
    QString m_name;
    bool m_refuses;
    std::optional<QDBusConnection> m_bus;
    bool m_registered = false;
    mutable QMutex m_mutex;
    QStringList m_calls;
    QSet<QString> m_open;
    int m_handedOut = 0;
};
