#include "SingleInstance.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <unistd.h>

// Found by argument lookup, so a failed expectation names the role.
void PrintTo(SingleInstance::Role role, std::ostream *os)
{
    switch (role) {
    case SingleInstance::Role::Primary: *os << "Primary"; return;
    case SingleInstance::Role::Alone: *os << "Alone"; return;
    case SingleInstance::Role::HandedOff: *os << "HandedOff"; return;
    case SingleInstance::Role::HandOffFailed: *os << "HandOffFailed"; return;
    }
}

namespace {

const QString kStandin = QStringLiteral(IMLET_BUILD_BIN_DIR "/instance-standin");
const QString kId = QStringLiteral("6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B");

// Plays the bus daemon's answer about a sender: whatever uid a test sets,
// and which names it was asked about.
class FakeUidLookup : public SenderUidLookup
{
public:
    // Both pointers stay owned by the test, which changes the uid and reads the list while a
    // SingleInstance holds this object. The variables therefore have to be declared before that
    // instance, so that they outlive it.
    explicit FakeUidLookup(std::optional<uint> *uid, QStringList *asked)
        : m_uid(uid)
        , m_asked(asked)
    {
    }
    // Calls the answer before returning, so the asker's callback runs inside its own call to
    // lookUp. An empty optional plays a sender whose uid could not be found.
    void lookUp(const QString &busName, QObject *, Answer answer) override
    {
        m_asked->append(busName);
        answer(*m_uid);
    }

private:
    std::optional<uint> *m_uid;
    QStringList *m_asked;
};

// Each test takes a bus name of its own: the tests of this program run side
// by side on one private bus, and must not answer each other's launches.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, though TearDown still runs.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the tests need a (private) session bus";
        static int counter = 0;
        // The process id keeps programs on the same bus apart, and the counter keeps tests within
        // one program apart: process 4711 gets app.imlet.Test.p4711.n1, then n2. The letters
        // before the numbers are needed because a part of a bus name may not begin with a digit.
        m_name = QStringLiteral("app.imlet.Test.p%1.n%2").arg(::getpid()).arg(++counter);
    }

    void TearDown() override
    {
        // A test may end with a primary still running, as the third launch below does. Each child
        // is killed and then waited for, so none keeps its bus name or gets destroyed as a
        // QProcess in mid-run.
        for (auto &process : m_processes) {
            process->kill();
            process->waitForFinished(10000);
        }
        for (const QString &connection : m_connections)
            QDBusConnection::disconnectFromBus(connection);
    }

    QProcess &launch(const QStringList &arguments, const QProcessEnvironment &environment = {})
    {
        auto process = std::make_unique<QProcess>();
        if (!environment.isEmpty())
            process->setProcessEnvironment(environment);
        process->start(kStandin, QStringList{m_name} + arguments);
        m_processes.push_back(std::move(process));
        return *m_processes.back();
    }

    // Waits on the state instead of blocking in waitForFinished, because the primary may live in
    // this very process and must be able to answer the child meanwhile. A process that failed to
    // start is also NotRunning, so callers check exit code and output as well.
    static bool finished(QProcess &process)
    {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; });
    }

    // A connection of its own, so a launch made in this process reaches the
    // bus under another unique name, as a second process would.
    QDBusConnection otherConnection()
    {
        // The size is read before the name is added, so the names run sender-0, sender-1 and so
        // on, starting over in the next test. Qt returns the existing connection for a name
        // already in use, which is why TearDown has to disconnect them.
        const QString name = QStringLiteral("sender-%1").arg(m_connections.size());
        m_connections << name;
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }

    QString m_name;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QStringList m_connections;
};

QByteArray receivedLine(const QStringList &arguments)
{
    return "received " + QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
}

TEST_F(SingleInstanceTest, ASecondProcessHandsItsArgumentsToTheFirstAndExits)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    SingleInstance first(bus, m_name, SenderUidLookup::onBus(bus));
    // The name has to be taken before the first child starts, or that child would become the
    // primary itself.
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QSignalSpy activated(&first, &SingleInstance::activated);

    struct Row {
        const char *name;
        QStringList arguments;
    };
    const Row rows[] = {
        {"a start link with the login-item flag",
         {QStringLiteral("imlet://start/") + kId, QStringLiteral("--autostart")}},
        {"a plain reopen hands an empty list", {}},
        {"several links keep their order",
         {QStringLiteral("imlet://open/") + kId, QStringLiteral("imlet://connect/abc?t=1")}},
        {"texts pass unchanged", {QStringLiteral("a file with spaces.txt"), QStringLiteral("ünïcödé")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        activated.clear();
        QProcess &second = launch(row.arguments);
        ASSERT_TRUE(finished(second));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        EXPECT_EQ(second.readAllStandardOutput().trimmed(), "handed off");
        // The child can exit before the queued delivery has run here, so the signal is waited for,
        // not expected at once.
        ASSERT_TRUE(waitUntil([&] { return activated.size() == 1; }));
        EXPECT_EQ(activated.at(0).at(0).toStringList(), row.arguments);
    }
}

TEST_F(SingleInstanceTest, TheFirstLaunchServesLaterOnesUntilItEnds)
{
    QProcess &first = launch({});
    // The printed line shows that the first launch has settled its role. Starting the second
    // before that would leave open which of them gets the name.
    ASSERT_TRUE(waitUntil([&] { return first.canReadLine(); }));
    ASSERT_EQ(first.readLine().trimmed(), "primary");

    const QStringList link{QStringLiteral("imlet://open/") + kId.toLower()};
    QProcess &second = launch(link);
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), "handed off");
    ASSERT_TRUE(waitUntil([&] { return first.canReadLine(); }));
    EXPECT_EQ(first.readLine().trimmed(), receivedLine(link));

    // Once the first has gone, the name is free again and the next launch
    // becomes the one the others reach.
    first.kill();
    ASSERT_TRUE(finished(first));
    QProcess &third = launch({});
    ASSERT_TRUE(waitUntil([&] { return third.canReadLine(); }));
    EXPECT_EQ(third.readLine().trimmed(), "primary");
}

TEST_F(SingleInstanceTest, AcceptsAHandOffOnlyFromTheSameUser)
{
    std::optional<uint> senderUid;
    QStringList asked;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    SingleInstance first(bus, m_name, std::make_unique<FakeUidLookup>(&senderUid, &asked));
    ASSERT_EQ(first.start({}), SingleInstance::Role::Primary);
    QSignalSpy activated(&first, &SingleInstance::activated);

    struct Row {
        const char *name;
        std::optional<uint> uid;
        bool accepted;
    };
    // Adding 1 to our own uid gives one that is certain to differ. The root row's expectation is
    // computed, because uid 0 is this user when the tests themselves run as root.
    const Row rows[] = {
        {"a sender of another user", uint(::getuid()) + 1, false},
        {"root", 0u, ::getuid() == 0},
        {"a sender the bus cannot name", std::nullopt, false},
        {"a sender of this user", uint(::getuid()), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        senderUid = row.uid;
        asked.clear();
        activated.clear();
        const QDBusConnection senderBus = otherConnection();
        SingleInstance second(senderBus, m_name, SenderUidLookup::onBus(senderBus));
        const QStringList link{QStringLiteral("imlet://start/") + kId};

        const SingleInstance::Role role = second.start(link);

        // The uid asked about is the caller's, not ours or the name's.
        EXPECT_EQ(asked, QStringList{senderBus.baseService()});
        // An accepted hand-off queues its delivery before it answers, so
        // one turn of the event loop settles whether anything arrives.
        QCoreApplication::processEvents();
        if (row.accepted) {
            EXPECT_EQ(role, SingleInstance::Role::HandedOff);
            ASSERT_TRUE(waitUntil([&] { return activated.size() == 1; }));
            EXPECT_EQ(activated.at(0).at(0).toStringList(), link);
        } else {
            EXPECT_EQ(role, SingleInstance::Role::HandOffFailed);
            EXPECT_FALSE(second.failure().isEmpty());
            EXPECT_EQ(activated.size(), 0);
        }
    }
}

TEST_F(SingleInstanceTest, RunsAloneWithoutASessionBus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is kept, so only the bus is out of reach: the socket path does
    // not exist and connecting fails. Running alone still counts as success, hence exit code 0.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/imlet-bus"));
    QProcess &process = launch({QStringLiteral("imlet://start/") + kId}, environment);
    ASSERT_TRUE(finished(process));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput().trimmed(), "alone");
}

} // namespace
