/*
 * Checks AvahiDiscovery against a fake daemon on a private message bus. A fixture test runs twice:
 * the outer process starts a dbus-daemon and launches the same test again as a child, and the
 * child hosts the fake and does the checking. There the client's calls travel over the bus to a
 * handler on the fake's own thread, which records them and answers with a reply and signals. Test
 * and handler share one State behind a mutex, which the tests reach through `with`. The two plain
 * tests at the end use no fake: they cover a missing daemon and a discovery destroyed before its
 * answer.
 */
#include "AvahiDiscovery.h"

#include "support/StandardErrorCatcher.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Stands in for avahi-daemon on a bus of the test's own, answering from its
// own thread since avahi-client waits for some answers without running the
// event loop. Services and hosts it "sees on the network" are set by the
// test; what the client asked of it is kept.
class FakeAvahiDaemon
{
public:
    // The arguments of one AddService call, kept so that a test can compare what was asked for.
    struct Published {
        QString name;
        QString type;
        int protocol = 0;
        quint16 port = 0;
        QList<QByteArray> txt;
    };
    // Shared by the test's thread and the bus thread, so it is read and written only with the
    // mutex held.
    struct State {
        QMutex mutex;
        QHash<QString, QPair<QString, quint16>> services; // name → address, port
        QHash<QString, QString> hosts;
        QSet<QString> takenNames;                         // collide on commit
        QSet<QString> failing;                            // answer Failure
        QList<Published> added;                           // every AddService
        // Set by a Commit that does not collide; emptied by Reset and by Free on the entry group.
        std::optional<Published> established;
        QList<int> resolverProtocols;                     // aprotocol asked for
        int resolversFreed = 0;
        // Names of methods the handler has no branch for; an empty list shows the fake covered
        // what the client called.
        QStringList unknown;
    };

    // Returns only once the bus thread has tried to register object and name, so isRunning()
    // already holds the outcome.
    explicit FakeAvahiDaemon(const QString &busAddress)
    {
        qDBusRegisterMetaType<QList<QByteArray>>();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QSemaphore ready;
        // The context object lives in m_thread, so the queued call runs there once its event loop
        // turns. Capturing `ready` by reference works because the constructor blocks on it until
        // the lambda has released it.
        QMetaObject::invokeMethod(
            m_context,
            [this, busAddress, &ready] {
                // Connection names are unique within a process: a second fake alive at the same
                // time would be handed this same connection, so the old one has to be destroyed
                // before a new one is made.
                QDBusConnection bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("fake-avahi"));
                auto *objects = new Objects(state);
                objects->setParent(m_context);
                // SubPath sends calls for paths below the root, such as /Client1/Resolver1, to
                // this one object. The object is registered before the service name, so a client
                // that sees the name appear finds something answering behind it.
                m_running = bus.registerVirtualObject(QStringLiteral("/"), objects, QDBusConnection::SubPath)
                    && bus.registerService(QStringLiteral("org.freedesktop.Avahi"));
                ready.release();
            },
            Qt::QueuedConnection);
        ready.acquire();
    }
    // Takes things down on the thread that owns them: first the connection, which gives up the
    // daemon's name on the bus, then the context with its child Objects. The thread is stopped
    // last, because the queued lambda needs its event loop.
    ~FakeAvahiDaemon()
    {
        QSemaphore done;
        QMetaObject::invokeMethod(
            m_context,
            [this, &done] {
                QDBusConnection::disconnectFromBus(QStringLiteral("fake-avahi"));
                delete m_context;
                done.release();
            },
            Qt::QueuedConnection);
        done.acquire();
        m_thread.quit();
        m_thread.wait();
    }

    bool isRunning() const { return m_running; }
    // Runs f with the mutex held and returns its result by value, so the result may outlive the
    // lock. While f runs the handler cannot answer, so f must not wait for the client, nor call
    // `with` again, since the mutex is not recursive.
    template<typename F>
    auto with(F f)
    {
        QMutexLocker lock(&state->mutex);
        return f(*state);
    }

    // Held by the handler object as well. Each new fake starts with a fresh State, so nothing set
    // on an earlier one carries over.
    std::shared_ptr<State> state = std::make_shared<State>();

private:
    class Objects : public QDBusVirtualObject
    {
    public:
        explicit Objects(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        QString introspect(const QString &) const override { return {}; }

        // Answers one method call: picks the branch by member name alone, updates State under the
        // lock, then sends one reply followed by the signals the call gave rise to.
        bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
        {
            const QString member = message.member();
            const QList<QVariant> in = message.arguments();
            const QString success = QStringLiteral("org.freedesktop.Avahi.Success");
            // Signals wait here until the reply is out. A client learns a resolver's path from the
            // reply, so a signal sent earlier would come from an object it does not know yet.
            QList<QDBusMessage> signalsAfter;
            auto signal = [&](const QString &path, const char *interface, const char *name, const QVariantList &args) {
                // Addressed to the caller's own bus name instead of being broadcast.
                QDBusMessage m = QDBusMessage::createTargetedSignal(message.service(), path,
                                                                    QLatin1String(interface), QLatin1String(name));
                m.setArguments(args);
                signalsAfter.append(m);
            };
            QDBusMessage reply = message.createReply();
            QMutexLocker lock(&m_state->mutex);
            if (member == QLatin1String("GetAPIVersion")) {
                reply = message.createReply(QVariant::fromValue(uint(0x0201)));
            } else if (member == QLatin1String("GetState")) {
                reply = message.createReply(QVariant::fromValue(int(2)));
            } else if (member == QLatin1String("GetHostName")) {
                reply = message.createReply(QStringLiteral("studio-2"));
            } else if (member == QLatin1String("EntryGroupNew")) {
                // The path is the same each time, so the fake models a single entry group, whose
                // content is m_pending.
                reply = message.createReply(QVariant::fromValue(QDBusObjectPath("/Client1/EntryGroup1")));
            } else if (member == QLatin1String("AddService")) {
                // Positions follow AddService's argument order: protocol at 1, name at 3, type at
                // 4, port at 7, TXT strings at 8.
                m_pending = Published {in.value(3).toString(), in.value(4).toString(), in.value(1).toInt(),
                                       quint16(in.value(7).toUInt()), qdbus_cast<QList<QByteArray>>(in.value(8))};
                // Recorded before any Commit, so a name that later collides still shows up here.
                m_state->added.append(*m_pending);
            } else if (member == QLatin1String("Commit")) {
                const QString path = message.path();
                signal(path, "org.freedesktop.Avahi.EntryGroup", "StateChanged", {1, success});
                // A taken name leaves `established` untouched and reports the collision; otherwise
                // the pending service becomes the established one. With ownID in takenNames the
                // client sees state 1, then 3; without it 1, then 2.
                if (m_pending && m_state->takenNames.contains(m_pending->name)) {
                    signal(path, "org.freedesktop.Avahi.EntryGroup", "StateChanged",
                           {3, QStringLiteral("org.freedesktop.Avahi.CollisionError")});
                } else {
                    m_state->established = m_pending;
                    signal(path, "org.freedesktop.Avahi.EntryGroup", "StateChanged", {2, success});
                }
            } else if (member == QLatin1String("Reset")) {
                m_pending.reset();
                m_state->established.reset();
            } else if (member == QLatin1String("Free")) {
                // Resolvers and the entry group share this method name, so the path tells them
                // apart: /Client1/Resolver3 adds to the count, /Client1/EntryGroup1 ends the
                // publication.
                if (message.path().contains(QLatin1String("Resolver")))
                    ++m_state->resolversFreed;
                else
                    m_state->established.reset();
            } else if (member == QLatin1String("ServiceResolverNew")
                       || member == QLatin1String("HostNameResolverNew")) {
                // Both calls carry the name at position 2, but the wanted address protocol sits at
                // 5 for a service and at 3 for a host, which has no type and domain before it.
                const bool service = member == QLatin1String("ServiceResolverNew");
                const QString name = in.value(2).toString();
                const QString path = QStringLiteral("/Client1/Resolver%1").arg(++m_resolvers);
                m_state->resolverProtocols.append(in.value(service ? 5 : 3).toInt());
                reply = message.createReply(QVariant::fromValue(QDBusObjectPath(path)));
                const char *interface = service ? "org.freedesktop.Avahi.ServiceResolver"
                                                : "org.freedesktop.Avahi.HostNameResolver";
                // A name listed as failing wins over an address set for it. A name found in no
                // list gets a resolver path but no signal, which leaves the lookup to the client's
                // own time-out.
                if (m_state->failing.contains(name)) {
                    signal(path, interface, "Failure", {QStringLiteral("org.freedesktop.Avahi.TimeoutError")});
                } else if (service && m_state->services.contains(name)) {
                    const auto found = m_state->services.value(name);
                    // The explicit ushort and unsigned values matter: D-Bus signatures tell
                    // integer types apart, and a plain number would be sent as a signed 32-bit
                    // one.
                    signal(path, interface, "Found",
                           {-1, 0, name, in.value(3), QStringLiteral("local"), QStringLiteral("peer.local"), 0,
                            found.first, QVariant::fromValue(ushort(found.second)),
                            QVariant::fromValue(QList<QByteArray> {QByteArray()}), 0u});
                } else if (!service && m_state->hosts.contains(name)) {
                    signal(path, interface, "Found", {-1, 0, name, 0, m_state->hosts.value(name), 0u});
                }
            } else {
                m_state->unknown.append(member);
                reply = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
            }
            // State is complete before the reply leaves, so a test that sees the client react also
            // finds the call recorded.
            lock.unlock();
            connection.send(reply);
            for (const QDBusMessage &m : signalsAfter)
                connection.send(m);
            return true;
        }

    private:
        std::shared_ptr<State> m_state;
        std::optional<Published> m_pending;
        int m_resolvers = 0;
    };

    QThread m_thread;
    QObject *m_context = nullptr;
    bool m_running = false;
};

// A system bus of the test's own, where avahi-client finds the fake as it
// would find the daemon. The bus library reads the system bus's address
// once per process, before any test runs, so each test runs again in a
// process of its own that starts with the address of a fresh bus; tests
// run side by side, so none may put a bus where the others look for theirs.
class AvahiDaemonTest : public ::testing::Test
{
protected:
    // Its presence marks the child process, and its value is the address of the bus the parent
    // started.
    static constexpr char insideVariable[] = "IMLET_TEST_AVAHI_BUS";

    void SetUp() override
    {
        m_inside = qEnvironmentVariableIsSet(insideVariable);
        if (!m_inside) {
            // The socket lies in this test's own temporary folder, so tests running side by side
            // get separate buses.
            const QString address = QStringLiteral("unix:path=") + m_folder.filePath(QStringLiteral("system_bus_socket"));
            m_bus.setProcessChannelMode(QProcess::MergedChannels);
            // The session configuration lets an ordinary user own the daemon's name. Without
            // forking, the bus stays our direct child, and TearDown can kill it.
            m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                         QStringLiteral("--address=") + address,
                                                         QStringLiteral("--print-address=1")});
            // The bus prints its address once it is listening, so a full line means that clients
            // can connect.
            ASSERT_TRUE(waitUntil([&] { return m_bus.canReadLine(); })) << m_bus.readAll().toStdString();
            m_address = address;
            return;
        }
        m_address = qEnvironmentVariable(insideVariable);
        // Makes sure the client will look at the private bus and not at the computer's real one.
        ASSERT_EQ(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_daemon.emplace(m_address);
        ASSERT_TRUE(m_daemon->isRunning());
    }
    void TearDown() override
    {
        // The fake leaves before its bus is killed. In the outer process it was never created, and
        // in the child the bus process was never started, so each side cleans up only its own
        // part.
        m_daemon.reset();
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.kill();
            m_bus.waitForFinished();
        }
    }

    // Outside: runs this test in a process whose system bus is ours, and
    // passes as it passes. Inside: false, and the test goes on.
    bool ranInItsOwnProcess()
    {
        // A test calls this first and returns when it gives true; otherwise the outer process,
        // which has no fake, would go on into the checks.
        if (m_inside)
            return false;
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        environment.insert(QLatin1String(insideVariable), m_address);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same binary with a filter for the one running test, for example
        // AvahiDaemonTest.ANameTakenOnTheNetworkIsNotRenamed.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2")
                         .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
        const bool finished = child.waitForFinished(300000);
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
            << output.toStdString();
        // The exit code alone is not enough, as a filter that matches no test also ends with 0.
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
        if (!finished)
            child.kill();
        return true;
    }

    // Waits for one lookup and returns its answer, nullopt when nothing was found. It also checks
    // that the callback never runs from inside the resolve call itself.
    std::optional<ServiceDiscovery::Found> resolve(AvahiDiscovery &discovery, const QString &name, int timeoutMs = 20000)
    {
        bool came = false;
        std::optional<ServiceDiscovery::Found> found;
        discovery.resolve(name, QStringLiteral("_imlet._tcp"), timeoutMs, [&](auto answer) {
            came = true;
            found = answer;
        });
        EXPECT_FALSE(came);
        EXPECT_TRUE(waitUntil([&] { return came; }));
        return found;
    }

    QTemporaryDir m_folder;
    bool m_inside = false;
    QString m_address;
    QProcess m_bus;
    std::optional<FakeAvahiDaemon> m_daemon;
};

const QString ownID = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString peerID = QStringLiteral("fedcba9876543210fedcba9876543210");

}

TEST_F(AvahiDaemonTest, PublishesTheServiceUnderItsOwnNameUntilWithdrawn)
{
    if (ranInItsOwnProcess())
        return;
    // Set up before the discovery, so that output from its construction is caught too.
    StandardErrorCatcher stderrText;
    AvahiDiscovery discovery;
    discovery.advertise(ownID, QStringLiteral("_imlet._tcp"), 47470);
    ASSERT_TRUE(waitUntil([&] { return discovery.isAdvertising(); }));
    m_daemon->with([&](FakeAvahiDaemon::State &state) {
        // Inside a lambda a failed ASSERT leaves only the lambda; the test itself goes on.
        ASSERT_TRUE(state.established);
        EXPECT_EQ(state.established->name, ownID);
        EXPECT_EQ(state.established->type, QStringLiteral("_imlet._tcp"));
        EXPECT_EQ(state.established->port, 47470);
        EXPECT_EQ(state.established->txt, QList<QByteArray>()) << "no TXT strings of our own";
        EXPECT_EQ(state.unknown, QStringList());
    });
    EXPECT_EQ(discovery.hostName(), QStringLiteral("studio-2")) << "the daemon's name, after its own renaming";

    discovery.withdraw();
    EXPECT_FALSE(discovery.isAdvertising());
    // Read without waiting, so the withdrawal must have reached the daemon by the time withdraw()
    // returns.
    EXPECT_FALSE(m_daemon->with([](FakeAvahiDaemon::State &state) { return state.established.has_value(); }));

    // Another port is another publication of the same name.
    discovery.advertise(ownID, QStringLiteral("_imlet._tcp"), 5123);
    ASSERT_TRUE(waitUntil([&] { return discovery.isAdvertising(); }));
    EXPECT_EQ(m_daemon->with([](FakeAvahiDaemon::State &state) { return state.established->port; }), 5123);
    EXPECT_EQ(stderrText.text(), QString());
}

TEST_F(AvahiDaemonTest, ANameTakenOnTheNetworkIsNotRenamed)
{
    if (ranInItsOwnProcess())
        return;
    m_daemon->with([&](FakeAvahiDaemon::State &state) { state.takenNames.insert(ownID); });
    AvahiDiscovery discovery;
    discovery.advertise(ownID, QStringLiteral("_imlet._tcp"), 47470);
    // The publication is meant to fail, so the wait is for the recorded request. The collision
    // signal may still be on its way then, hence the extra turns below.
    ASSERT_TRUE(waitUntil([&] {
        return m_daemon->with([](FakeAvahiDaemon::State &state) { return !state.added.isEmpty(); });
    }));
    // Whatever the event loop still delivers, no second name is tried.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(discovery.isAdvertising());
    m_daemon->with([&](FakeAvahiDaemon::State &state) {
        for (const auto &added : state.added)
            EXPECT_EQ(added.name, ownID);
        // With the name free again, the next Commit takes the established branch.
        state.takenNames.clear();
    });

    // The next advertise tries the same name again.
    discovery.advertise(ownID, QStringLiteral("_imlet._tcp"), 47470);
    ASSERT_TRUE(waitUntil([&] { return discovery.isAdvertising(); }));
}

TEST_F(AvahiDaemonTest, ResolvesServicesAndHostsForIPv4Only)
{
    if (ranInItsOwnProcess())
        return;
    m_daemon->with([&](FakeAvahiDaemon::State &state) {
        state.services.insert(peerID, {QStringLiteral("192.168.1.5"), 47470});
        state.hosts.insert(QStringLiteral("Studio.local"), QStringLiteral("192.168.1.5"));
        state.failing.insert(QStringLiteral("ffffffffffffffffffffffffffffffff"));
    });
    AvahiDiscovery discovery;
    const ServiceDiscovery::Found peer {QHostAddress(QStringLiteral("192.168.1.5")), 47470};
    EXPECT_EQ(resolve(discovery, peerID), peer);
    EXPECT_EQ(resolve(discovery, QStringLiteral("ffffffffffffffffffffffffffffffff")), std::nullopt)
        << "the daemon's failure";
    // This name is in none of the fake's lists, so only the 300 ms limit can end the lookup.
    EXPECT_EQ(resolve(discovery, QStringLiteral("00000000000000000000000000000000"), 300), std::nullopt)
        << "no answer within the time given";

    bool came = false;
    std::optional<ServiceDiscovery::Found> host;
    discovery.resolveHost(QStringLiteral("Studio.local"), 20000, [&](auto found) {
        came = true;
        host = found;
    });
    ASSERT_TRUE(waitUntil([&] { return came; }));
    // A host answer carries an address but no port, so the port is 0.
    EXPECT_EQ(host, (ServiceDiscovery::Found {QHostAddress(QStringLiteral("192.168.1.5")), 0}));

    m_daemon->with([&](FakeAvahiDaemon::State &state) {
        // One entry for each lookup above: the peer, the failing name, the unanswered name and the
        // host.
        EXPECT_EQ(state.resolverProtocols, (QList<int> {0, 0, 0, 0})) << "every lookup asks for IPv4 addresses";
        EXPECT_EQ(state.resolversFreed, 4) << "every resolver is let go once it answered or timed out";
    });
}

TEST_F(AvahiDaemonTest, ADaemonThatGoesAwayEndsLookupsAndComesBackWithTheNextAdvertise)
{
    if (ranInItsOwnProcess())
        return;
    AvahiDiscovery discovery;
    discovery.advertise(ownID, QStringLiteral("_imlet._tcp"), 47470);
    ASSERT_TRUE(waitUntil([&] { return discovery.isAdvertising(); }));
    bool came = false;
    // The fake knows no peerID here and the limit is ten minutes, so an answer within the wait can
    // only come from the daemon's leaving.
    discovery.resolve(peerID, QStringLiteral("_imlet._tcp"), 600000, [&](auto) { came = true; });

    m_daemon.reset();
    ASSERT_TRUE(waitUntil([&] { return came; })) << "a pending lookup ends when the daemon leaves";
    EXPECT_FALSE(discovery.isAdvertising());
    EXPECT_EQ(resolve(discovery, peerID), std::nullopt);

    // A new fake takes the name on the same bus, which kept running; the same discovery object has
    // to find it again.
    m_daemon.emplace(m_address);
    discovery.advertise(ownID, QStringLiteral("_imlet._tcp"), 47470);
    ASSERT_TRUE(waitUntil([&] { return discovery.isAdvertising(); }));
}

TEST(AvahiDiscoveryTest, WithoutADaemonNothingIsPublishedAndResolvesFindNothingSoon)
{
    // The test's system bus leads nowhere, as on a computer without the
    // daemon: no crash, nothing printed, and answers that still come.
    StandardErrorCatcher stderrText;
    {
        // The inner scope destroys the discovery before the error output is checked, so its
        // destructor must stay silent as well.
        AvahiDiscovery discovery;
        discovery.advertise(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("_imlet._tcp"), 47470);
        EXPECT_FALSE(discovery.isAdvertising());
        EXPECT_TRUE(discovery.hostName().isEmpty());

        int answers = 0;
        // Both start out holding a value, so a nullopt below must have been delivered by the
        // callbacks.
        std::optional<ServiceDiscovery::Found> service {ServiceDiscovery::Found {}};
        std::optional<ServiceDiscovery::Found> host {ServiceDiscovery::Found {}};
        // The time-outs are far longer than the test may wait for, so an
        // answer that came proves it came at once, not at the time-out.
        discovery.resolve(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("_imlet._tcp"), 600000,
                          [&](auto found) {
                              service = found;
                              ++answers;
                          });
        discovery.resolveHost(QStringLiteral("Studio.local"), 600000, [&](auto found) {
            host = found;
            ++answers;
        });
        EXPECT_EQ(answers, 0) << "never from inside the call";
        ASSERT_TRUE(waitUntil([&] { return answers == 2; }));
        EXPECT_EQ(service, std::nullopt);
        EXPECT_EQ(host, std::nullopt);

        // Withdrawing when nothing was published must do no harm, and a second attempt still finds
        // no daemon.
        discovery.withdraw();
        discovery.advertise(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("_imlet._tcp"), 47470);
        EXPECT_FALSE(discovery.isAdvertising());
    }
    EXPECT_EQ(stderrText.text(), QString());
}

TEST(AvahiDiscoveryTest, ADiscoveryGoneBeforeItsAnswerCallsNothing)
{
    // Declared outside the scope, so it is still there to record a call that comes after the
    // discovery is destroyed.
    bool called = false;
    {
        AvahiDiscovery discovery;
        discovery.resolve(QStringLiteral("x"), QStringLiteral("_imlet._tcp"), 1000, [&](auto) { called = true; });
    }
    // The answer was due on the next turn of the event loop; that turn must
    // not call into a discovery that is gone.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
