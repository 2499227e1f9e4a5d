// Two computers on one machine, each a share-standin process with a home of
// its own, finding each other through the shared discovery folder and
// 127.0.0.1: pairing, listing, opening X in a browser (curl), and cutting a
// held tunnel when X is unshared.
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QString kStandin = QStringLiteral(IMLET_BUILD_BIN_DIR "/share-standin");
const QString kImlet = QStringLiteral("5A4E0C1D-7B2F-4E3A-9C61-0D8E2F4B6A13");

// A request may try an address and then discovery, 6 seconds each, and the
// machine may be loaded.
constexpr std::chrono::seconds kAnswerLimit{60};

std::string text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A text field of an answer, as gtest prints it.
std::string field(const QJsonObject &answer, const char *key)
{
    return answer.value(QLatin1String(key)).toString().toStdString();
}

// One computer: a stand-in process, its home and its answers.
struct Computer {
    QString name;
    QString home;
    std::unique_ptr<QProcess> process;
    QJsonObject ready;

    QJsonObject ask(const QByteArray &command)
    {
        process->write(command + '\n');
        if (!waitUntil([&] { return process->canReadLine() || process->state() == QProcess::NotRunning; },
                       kAnswerLimit)
            || !process->canReadLine()) {
            ADD_FAILURE() << name.toStdString() << " gave no answer to " << command.toStdString() << "; stderr: "
                          << process->readAllStandardError().toStdString();
            return {};
        }
        return QJsonDocument::fromJson(process->readLine()).object();
    }

    QString id() { return ask("id").value(QStringLiteral("id")).toString(); }

    // The state this computer holds for `person`; empty when it holds none.
    std::string stateOf(const QString &person)
    {
        const QJsonArray list = ask("connections").value(QStringLiteral("connections")).toArray();
        for (const QJsonValue &c : list) {
            if (c[QStringLiteral("id")].toString() == person)
                return field(c.toObject(), "state");
        }
        return {};
    }
};

class SharingTwoInstancesTest : public Sandbox
{
protected:
    void TearDown() override
    {
        for (Computer *c : m_computers) {
            c->process->kill();
            c->process->waitForFinished(10000);
        }
        Sandbox::TearDown();
    }

    // Starts (or starts again) the computer `name`, asking for `port`.
    Computer &start(Computer &c, const QString &name, int port = 47470)
    {
        c.name = name;
        c.home = path(name);
        QDir().mkpath(c.home);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), c.home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), c.home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), c.home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), c.home + QStringLiteral("/.local/state"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), c.home + QStringLiteral("/.cache"));
        environment.remove(QStringLiteral("IMLET_REGISTRY"));
        environment.insert(QStringLiteral("IMLET_SHARING_ADDRESSES"), QStringLiteral("127.0.0.1"));
        environment.insert(QStringLiteral("IMLET_DISCOVERY_FOLDER"), m_discovery.path());
        c.process = std::make_unique<QProcess>();
        c.process->setProcessEnvironment(environment);
        c.process->start(kStandin, {QStringLiteral("--name"), name, QStringLiteral("--port"), QString::number(port)});
        if (std::find(m_computers.begin(), m_computers.end(), &c) == m_computers.end())
            m_computers.push_back(&c);
        EXPECT_TRUE(waitUntil([&] { return c.process->canReadLine() || c.process->state() == QProcess::NotRunning; },
                              kAnswerLimit))
            << name.toStdString() << " did not start";
        c.ready = QJsonDocument::fromJson(c.process->readLine()).object();
        EXPECT_TRUE(c.ready.value(QStringLiteral("ready")).toBool())
            << name.toStdString() << ": " << text(c.ready) << c.process->readAllStandardError().toStdString();
        return c;
    }

    static void quit(Computer &c)
    {
        EXPECT_TRUE(c.ask("quit").value(QStringLiteral("ok")).toBool());
        EXPECT_TRUE(waitUntil([&] { return c.process->state() == QProcess::NotRunning; }));
    }

    // A invites with asking first `asksFirst`; B joins. The state B is
    // taken in with on A.
    std::string pair(bool asksFirst)
    {
        EXPECT_TRUE(a.ask(asksFirst ? "ask-first on" : "ask-first off").value(QStringLiteral("ok")).toBool());
        const QJsonObject invite = a.ask("invite");
        const QString inviteText = invite.value(QStringLiteral("invite")).toString();
        EXPECT_FALSE(inviteText.isEmpty()) << text(invite);
        const QJsonObject joined = b.ask("join " + inviteText.toUtf8());
        EXPECT_TRUE(joined.contains(QStringLiteral("state"))) << text(joined);
        return field(joined, "state");
    }

    static QJsonObject run(const QStringList &arguments)
    {
        QProcess process;
        process.start(arguments.first(), arguments.mid(1));
        EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(QLatin1Char(' ')).toStdString();
        return {{QStringLiteral("exit"), process.exitCode()},
                {QStringLiteral("out"), QString::fromUtf8(process.readAllStandardOutput())}};
    }

    Computer a;
    Computer b;

private:
    QTemporaryDir m_discovery;
    std::vector<Computer *> m_computers;
};

// One HTTP request on a held connection, and its answer's body.
QByteArray request(QTcpSocket &socket, const QString &host)
{
    socket.write("GET / HTTP/1.1\r\nHost: " + host.toUtf8() + "\r\n\r\n");
    QByteArray answer;
    waitUntil([&] {
        answer += socket.readAll();
        return answer.endsWith("hello-imlet") || socket.state() != QAbstractSocket::ConnectedState;
    });
    return answer;
}

} // namespace

TEST_F(SharingTwoInstancesTest, PairShareOpenInABrowserAndCutTheHeldTunnelOnUnshare)
{
    start(a, QStringLiteral("A"));
    start(b, QStringLiteral("B"));
    const QString idA = a.id();
    const QString idB = b.id();

    // Both asked for the sharing port; whoever came second listens elsewhere.
    ASSERT_EQ(pair(false), "connected");
    const int portA = a.ask("id").value(QStringLiteral("port")).toInt();
    const int portB = b.ask("id").value(QStringLiteral("port")).toInt();
    EXPECT_GT(portA, 0);
    EXPECT_GT(portB, 0);
    EXPECT_NE(portA, portB);

    EXPECT_EQ(a.stateOf(idB), "connected");
    EXPECT_EQ(b.stateOf(idA), "connected");
    EXPECT_TRUE(a.ask("tickets").value(QStringLiteral("tickets")).toArray().isEmpty())
        << "a personal invite is used up by its join";

    ASSERT_TRUE(a.ask("share " + idB.toUtf8() + " open").value(QStringLiteral("ok")).toBool());
    const QJsonObject listed = b.ask("list " + idA.toUtf8());
    const QJsonArray items = listed.value(QStringLiteral("items")).toArray();
    ASSERT_EQ(items.size(), 1) << text(listed);
    EXPECT_EQ(field(items[0].toObject(), "id"), kImlet.toStdString());
    EXPECT_EQ(field(items[0].toObject(), "name"), "X");
    EXPECT_FALSE(items[0][QStringLiteral("canStart")].toBool()) << "shared to open, not to start";

    const QJsonObject checked = b.ask("check " + idA.toUtf8());
    ASSERT_TRUE(checked.contains(QStringLiteral("port"))) << text(checked);
    const QJsonObject opened = b.ask("open " + idA.toUtf8());
    const int forwarder = opened.value(QStringLiteral("port")).toInt();
    EXPECT_EQ(forwarder, checked.value(QStringLiteral("port")).toInt()) << "one forwarder per received imlet";
    const QString address = opened.value(QStringLiteral("address")).toString();
    const QRegularExpression form(QStringLiteral("^http://([0-9a-f]{16}\\.localhost):%1/$").arg(forwarder));
    const QRegularExpressionMatch match = form.match(address);
    ASSERT_TRUE(match.hasMatch()) << address.toStdString();

    // curl resolves every name under .localhost to loopback itself, as the
    // browsers do.
    const QJsonObject page = run({QStringLiteral("curl"), QStringLiteral("-s"), QStringLiteral("--max-time"),
                                  QStringLiteral("30"), address});
    EXPECT_EQ(field(page, "out"), "hello-imlet") << text(page);

    // A browser's keep-alive connection: it carries one request after
    // another through its tunnel, and nothing but the unshare ends it.
    QTcpSocket held;
    held.connectToHost(QHostAddress::LocalHost, quint16(forwarder));
    ASSERT_TRUE(waitUntil([&] { return held.state() == QAbstractSocket::ConnectedState; }));
    EXPECT_TRUE(request(held, match.captured(1)).endsWith("hello-imlet"));
    EXPECT_TRUE(request(held, match.captured(1)).endsWith("hello-imlet"));
    ASSERT_EQ(held.state(), QAbstractSocket::ConnectedState);

    ASSERT_TRUE(a.ask("unshare " + idB.toUtf8()).value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(waitUntil([&] {
        held.readAll();
        return held.state() == QAbstractSocket::UnconnectedState;
    })) << "the unshare cuts the tunnel that was already open";

    const QJsonObject refused = b.ask("check " + idA.toUtf8());
    EXPECT_EQ(field(refused, "error"), "refused") << text(refused);
    EXPECT_EQ(field(refused, "reason"), "unshared");
    // The forwarder is still there, but its tunnels are refused: the browser
    // sees a closed connection and never a message of the wire.
    const QJsonObject closed = run({QStringLiteral("curl"), QStringLiteral("-s"), QStringLiteral("--max-time"),
                                    QStringLiteral("30"), address});
    EXPECT_NE(closed.value(QStringLiteral("exit")).toInt(), 0) << text(closed);
    EXPECT_TRUE(closed.value(QStringLiteral("out")).toString().isEmpty()) << text(closed);
}

TEST_F(SharingTwoInstancesTest, AskingFirstKeepsTheJoinerOutUntilApproved)
{
    start(a, QStringLiteral("A"), 0);
    start(b, QStringLiteral("B"), 0);
    const QString idA = a.id();
    const QString idB = b.id();

    EXPECT_EQ(pair(true), "needsMyApproval");
    EXPECT_EQ(a.stateOf(idB), "needsMyApproval");
    ASSERT_TRUE(a.ask("share " + idB.toUtf8() + " open").value(QStringLiteral("ok")).toBool());
    const QJsonObject listed = b.ask("list " + idA.toUtf8());
    EXPECT_EQ(field(listed, "error"), "refused") << text(listed);
    EXPECT_EQ(field(listed, "reason"), "awaitingApproval");
    EXPECT_EQ(b.stateOf(idA), "waiting");

    ASSERT_TRUE(a.ask("approve " + idB.toUtf8()).value(QStringLiteral("ok")).toBool());
    const QJsonObject approved = b.ask("list " + idA.toUtf8());
    EXPECT_EQ(approved.value(QStringLiteral("items")).toArray().size(), 1) << text(approved);
    EXPECT_EQ(b.stateOf(idA), "connected");
}

// Where B finds A: at the address it stored, or, once that is gone, only
// through A's advertisement while A is discoverable; and A, started again in
// the same home, comes back on the port its peers know.
TEST_F(SharingTwoInstancesTest, TheViewerFindsTheOwnerAtItsAddressOrThroughDiscovery)
{
    start(a, QStringLiteral("A"), 0);
    start(b, QStringLiteral("B"), 0);
    const QString idA = a.id();
    const QString idB = b.id();
    ASSERT_EQ(pair(false), "connected");
    ASSERT_TRUE(a.ask("share " + idB.toUtf8() + " open").value(QStringLiteral("ok")).toBool());
    const int portA = a.ask("id").value(QStringLiteral("port")).toInt();

    quit(a);
    EXPECT_EQ(field(b.ask("list " + idA.toUtf8()), "error"), "unreachable");

    start(a, QStringLiteral("A"), 0);
    EXPECT_EQ(a.ask("id").value(QStringLiteral("port")).toInt(), portA) << "the last port is asked for again";
    EXPECT_EQ(b.ask("list " + idA.toUtf8()).value(QStringLiteral("items")).toArray().size(), 1);

    ASSERT_TRUE(b.ask("forget-addresses " + idA.toUtf8()).value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(field(b.ask("list " + idA.toUtf8()), "error"), "unreachable")
        << "not discoverable: not advertised";
    ASSERT_TRUE(a.ask("discoverable on").value(QStringLiteral("ok")).toBool());
    const QJsonObject found = b.ask("list " + idA.toUtf8());
    EXPECT_EQ(found.value(QStringLiteral("items")).toArray().size(), 1) << text(found);
}
