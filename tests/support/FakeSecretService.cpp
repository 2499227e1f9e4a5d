/*
 * Keeps a list of secrets in memory and serves it to a Secret Service client over D-Bus. The
 * constructor starts m_thread, opens the connection there and waits until it is serving; the
 * destructor takes it down on the same thread. Objects picks a branch by method name and works on
 * State, which the test reads and changes through the public methods under the same mutex. An
 * item's path is its index in the list, and items are added or overwritten but never removed, so a
 * path stays valid once given out.
 */
#include "FakeSecretService.h"

#include "SecretService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSemaphore>

namespace {

const char busName[] = "org.freedesktop.secrets";
const char root[] = "/org/freedesktop/secrets";
const char collection[] = "/org/freedesktop/secrets/collection/login";

// The Secret Service's wire structure. The two operators below have to handle the fields in this
// same order, or the values land in the wrong members.
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

using SecretMap = QMap<QDBusObjectPath, Secret>;
using Attributes = QMap<QString, QString>;

}

// The macro specialises a Qt template and so has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Secret)
Q_DECLARE_METATYPE(SecretMap)

struct FakeSecretService::State {
    mutable QMutex mutex;
    QList<FakeSecretService::Item> items;
    int createsWithoutReplace = 0;
    bool failCreating = false;
};

namespace {

// Index 0 gives the collection's path followed by /i0. Searching, reading and creating all go
// through here, so their paths agree.
QString itemPath(qsizetype index)
{
    return QString::fromLatin1(collection) + QStringLiteral("/i%1").arg(index);
}

// True if the item has every wanted attribute; extra ones do not matter. Wanting {app: x} finds
// {app: x, user: y}, but not the other way round, and an empty request finds every item.
bool matches(const Attributes &have, const Attributes &wanted)
{
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (have.value(it.key()) != it.value())
            return false;
    return true;
}

class Objects : public QDBusVirtualObject
{
public:
    Objects(std::shared_ptr<FakeSecretService::State> state, QDBusConnection bus)
        : m_state(std::move(state))
        , m_bus(bus)
    {
    }

    QString introspect(const QString &) const override { return {}; }

    // Goes by the method name alone, without looking at the interface, and answers every message,
    // unknown ones with an error. Arguments are fetched with value(), which gives an invalid
    // QVariant for a missing one instead of reading past the end.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QList<QVariant> in = message.arguments();
        QDBusMessage reply;
        // Properties are offered only through GetAll, and only the root has one; a single Get is
        // turned down for any name.
        if (member == QLatin1String("GetAll") || member == QLatin1String("Get")) {
            QVariantMap properties;
            if (message.path() == QLatin1String(root))
                properties.insert(QStringLiteral("Collections"),
                                  QVariant::fromValue(QList<QDBusObjectPath> {QDBusObjectPath(collection)}));
            if (member == QLatin1String("Get"))
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), {});
            else
                reply = message.createReply(QVariant::fromValue(properties));
        } else if (member == QLatin1String("OpenSession")) {
            // Only the unencrypted "plain" algorithm is accepted, so secrets cross the bus as they
            // are. The reply needs both an output value, empty for plain, and the session's path.
            if (in.value(0).toString() != QLatin1String("plain"))
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                                 QStringLiteral("Only plain sessions here."));
            else
                reply = message.createReply({QVariant::fromValue(QDBusVariant(QString())),
                                             QVariant::fromValue(QDBusObjectPath("/org/freedesktop/secrets/session/s1"))});
        } else if (member == QLatin1String("ReadAlias")) {
            // The alias asked for is ignored: each one leads to the same collection.
            reply = message.createReply(QVariant::fromValue(QDBusObjectPath(collection)));
        } else if (member == QLatin1String("SearchItems")) {
            const Attributes wanted = qdbus_cast<Attributes>(in.value(0));
            QList<QDBusObjectPath> found;
            QList<QDBusObjectPath> locked;
            // The lock lasts to the end of this branch, so it is released before the reply is
            // sent.
            QMutexLocker lock(&m_state->mutex);
            for (qsizetype i = 0; i < m_state->items.size(); ++i)
                if (matches(m_state->items.at(i).attributes, wanted))
                    (m_state->items.at(i).locked ? locked : found).append(QDBusObjectPath(itemPath(i)));
            // The client tells the two lists apart by position: readable items first, locked ones
            // second.
            reply = message.createReply({QVariant::fromValue(found), QVariant::fromValue(locked)});
        } else if (member == QLatin1String("Unlock")) {
            // Nothing was unlocked, and "/" means that there is no prompt to wait for, so a client
            // gets its answer at once and the items stay locked.
            reply = message.createReply({QVariant::fromValue(QList<QDBusObjectPath>()),
                                         QVariant::fromValue(QDBusObjectPath("/"))});
        } else if (member == QLatin1String("GetSecrets")) {
            const QList<QDBusObjectPath> paths = qdbus_cast<QList<QDBusObjectPath>>(in.value(0));
            SecretMap secrets;
            QMutexLocker lock(&m_state->mutex);
            // Locked items and unknown paths are left out without an error, so the map can be
            // smaller than the request. The session path from the call is put into each secret.
            for (const QDBusObjectPath &path : paths)
                for (qsizetype i = 0; i < m_state->items.size(); ++i)
                    if (path.path() == itemPath(i) && !m_state->items.at(i).locked)
                        secrets.insert(path, Secret {qvariant_cast<QDBusObjectPath>(in.value(1)), {},
                                                     m_state->items.at(i).secret,
                                                     QStringLiteral("application/octet-stream")});
            reply = message.createReply(QVariant::fromValue(secrets));
        } else if (member == QLatin1String("CreateItem")) {
            const QVariantMap properties = qdbus_cast<QVariantMap>(in.value(0));
            const Secret secret = qdbus_cast<Secret>(in.value(1));
            const bool replace = in.value(2).toBool();
            FakeSecretService::Item item;
            // Label and attributes come under their full D-Bus property names. The attributes are
            // a map nested in a variant and need a cast of their own.
            item.label = properties.value(QStringLiteral("org.freedesktop.Secret.Item.Label")).toString();
            item.attributes = qdbus_cast<Attributes>(properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")));
            // Only the value is kept. The item's locked flag stays false, so what a client stores
            // it can read back, even in place of a locked item.
            item.secret = secret.value;
            QMutexLocker lock(&m_state->mutex);
            // Checked before anything changes, so a failed creation leaves both the items and the
            // counter alone.
            if (m_state->failCreating) {
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                                 QStringLiteral("The keyring could not be written."));
            } else {
                // Stays -1 unless an item to replace is found.
                qsizetype index = -1;
                if (replace) {
                    // Replacing needs equal attributes, not just a subset as in a search, and
                    // stops at the first hit.
                    for (qsizetype i = 0; i < m_state->items.size() && index < 0; ++i)
                        if (m_state->items.at(i).attributes == item.attributes)
                            index = i;
                } else {
                    ++m_state->createsWithoutReplace;
                }
                // With items i0 and i1, a match on i1 is overwritten and keeps its path; without a
                // match the new item becomes i2.
                if (index >= 0) {
                    m_state->items[index] = item;
                } else {
                    m_state->items.append(item);
                    index = m_state->items.size() - 1;
                }
                // The "/" again stands for no prompt: the item is stored already.
                reply = message.createReply({QVariant::fromValue(QDBusObjectPath(itemPath(index))),
                                             QVariant::fromValue(QDBusObjectPath("/"))});
            }
        } else {
            reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
        }
        connection.send(reply);
        return true;
    }

private:
    std::shared_ptr<FakeSecretService::State> m_state;
    QDBusConnection m_bus;
};

}

FakeSecretService::FakeSecretService()
    : m_state(std::make_shared<State>())
{
    // Registered before the service starts, since the handler needs these types to marshal replies
    // and to unpack arguments.
    qDBusRegisterMetaType<Secret>();
    qDBusRegisterMetaType<SecretMap>();
    qDBusRegisterMetaType<Attributes>();
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    QSemaphore ready;
    bool running = false;
    QMetaObject::invokeMethod(
        m_context,
        [this, &ready, &running] {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-secrets"));
            auto *objects = new Objects(m_state, bus);
            // Parent and child have to live in the same thread, which holds because this runs on
            // m_thread. Deleting m_context then deletes the objects too.
            objects->setParent(m_context);
            running = bus.registerVirtualObject(QString::fromLatin1(root), objects, QDBusConnection::SubPath)
                && bus.registerService(QString::fromLatin1(busName));
            ready.release();
        },
        Qt::QueuedConnection);
    // The lambda refers to locals of this constructor, so it has to finish with them before they
    // go out of scope.
    ready.acquire();
    m_running = running;
    SecretServiceClient::disconnect();
}

FakeSecretService::~FakeSecretService()
{
    QSemaphore done;
    // Unregistering comes before the delete, so no message reaches a deleted object. It runs on
    // m_thread because m_context lives there and is deleted there.
    QMetaObject::invokeMethod(
        m_context,
        [this, &done] {
            QDBusConnection bus(QStringLiteral("fake-secrets"));
            bus.unregisterService(QString::fromLatin1(busName));
            bus.unregisterObject(QString::fromLatin1(root), QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-secrets"));
            delete m_context;
            done.release();
        },
        Qt::QueuedConnection);
    done.acquire();
    m_thread.quit();
    // The thread has to be finished before its QThread member is destroyed.
    m_thread.wait();
    SecretServiceClient::disconnect();
}

bool FakeSecretService::isRunning() const
{
    return m_running;
}

// A copy taken under the lock; later changes by a client do not show in it.
QList<FakeSecretService::Item> FakeSecretService::items() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->items;
}

// Appends without looking for equal attributes and without touching the counter, so a test can set
// up duplicates and locked items, which a client cannot create.
void FakeSecretService::addItem(const Item &item)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->items.append(item);
}

int FakeSecretService::createsWithoutReplace() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->createsWithoutReplace;
}

// Holds until called with false. Searching and reading go on working.
void FakeSecretService::failCreating(bool fail)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->failCreating = fail;
}
