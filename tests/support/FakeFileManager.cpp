/*
 * Claims the file manager's name on the session bus and answers ShowItems by recording its first
 * argument. Calls arrive on the bus's thread while a test reads the list from its own, so both
 * sides take m_mutex.
 */
#include "FakeFileManager.h"

#include <QDBusMessage>
#include <QMutexLocker>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kName = QStringLiteral("support-fake-file-manager");

} // namespace

FakeFileManager::FakeFileManager()
{
    m_bus.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kName));
    // The object is registered before the name is claimed, so a caller that finds the service also
    // finds the object.
    m_bus->registerVirtualObject(kPath, this, QDBusConnection::SingleNode);
    m_registered = m_bus->registerService(kService);
}

FakeFileManager::~FakeFileManager()
{
    m_bus->unregisterService(kService);
    m_bus->unregisterObject(kPath);
    // Our own reference is dropped first, as a connection stays open while a QDBusConnection still
    // refers to it.
    m_bus.reset();
    QDBusConnection::disconnectFromBus(kName);
}

QList<QStringList> FakeFileManager::shown() const
{
    QMutexLocker lock(&m_mutex);
    return m_shown;
}

QString FakeFileManager::introspect(const QString &) const
{
    return QStringLiteral("<interface name=\"org.freedesktop.FileManager1\"><method name=\"ShowItems\">"
                          "<arg type=\"as\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                          "</method></interface>");
}

// Runs on the bus's own thread.
bool FakeFileManager::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.interface() != kService || message.member() != QLatin1String("ShowItems"))
        return false;
    {
        QMutexLocker lock(&m_mutex);
        m_shown << message.arguments().value(0).toStringList();
    }
    // Replying after the recording means that a caller who waited for the reply finds its items in
    // shown().
    connection.send(message.createReply());
    return true;
}
