#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <optional>

// A file manager on the test's session bus (org.freedesktop.FileManager1),
// on a connection of its own so that a call really crosses the bus. It
// records the items each ShowItems call asked it to show.
class FakeFileManager : public QDBusVirtualObject
{
public:
    FakeFileManager();
    ~FakeFileManager() override;

    bool registered() const { return m_registered; }
    // The item lists of the calls so far, oldest first.
    QList<QStringList> shown() const;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    bool m_registered = false;
    std::optional<QDBusConnection> m_bus;
    mutable QMutex m_mutex;
    QList<QStringList> m_shown;
};
