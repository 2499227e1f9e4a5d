#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// One computer: the application in a process of its own, with its own home,
// XDG folders and session bus, driven one line at a time.
class Computer
{
public:
    Computer(const QString &home, const QString &discovery, const QStringList &arguments = {})
    {
        QDir().mkpath(home + QStringLiteral("/.config"));
        QDir().mkpath(home + QStringLiteral("/.local/share"));
        QDir().mkpath(home + QStringLiteral("/.local/state"));
        QDir().mkpath(home + QStringLiteral("/.cache"));
        QDir().mkpath(home + QStringLiteral("/runtime"));
        QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("IMLET_SHARING_ADDRESSES"), QStringLiteral("127.0.0.1"));
        env.insert(QStringLiteral("IMLET_DISCOVERY_FOLDER"), discovery);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("IMLET_REGISTRY"));
        m_env = env;
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("dbus-run-session"),
                        QStringList{QStringLiteral("--"), QStringLiteral(IMLET_BUILD_BIN_DIR "/center-driver")} + arguments);
    }

    ~Computer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The answer to one command line.
    QJsonObject ask(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        QJsonObject answer;
        const bool answered = waitUntil(
            [&] {
                if (!m_process.canReadLine())
                    return m_process.state() == QProcess::NotRunning;
                answer = QJsonDocument::fromJson(m_process.readLine()).object();
                return true;
            },
            60s);
        EXPECT_TRUE(answered && !answer.isEmpty()) << "no answer to " << line.toStdString();
        return answer;
    }

    QStringList notices()
    {
        QStringList out;
        for (const QJsonValue &value : ask(QStringLiteral("notices")).value(QStringLiteral("notices")).toArray())
            out << value.toString();
        return out;
    }

    // The state in which this computer keeps `peer`, or nothing.
    QString stateOf(const QString &peer)
    {
        for (const QJsonValue &value : ask(QStringLiteral("connections")).value(QStringLiteral("connections")).toArray())
            if (value.toObject().value(QStringLiteral("id")).toString() == peer)
                return value.toObject().value(QStringLiteral("state")).toString();
        return {};
    }

    // A later launch of the program on this computer's bus, as the desktop
    // starts it for a link; its exit status.
    int launchAgain(const QStringList &arguments, const QString &bus)
    {
        QProcess second;
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(IMLET_BUILD_BIN_DIR "/imlet-app"), arguments);
        EXPECT_TRUE(second.waitForStarted());
        EXPECT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30s));
        return second.exitCode();
    }

private:
    QProcessEnvironment m_env;
    QProcess m_process;
};

// What follows "#" in a whole invite link.
QString payloadOf(const QString &link)
{
    return link.section(u'#', 1);
}

} // namespace

class TwoAppsTest : public Sandbox
{
protected:
    // Ann's general invite, as the network page copies it.
    QString annsInvite(Computer &ann)
    {
        const QString link = ann.ask(QStringLiteral("invite")).value(QStringLiteral("link")).toString();
        EXPECT_TRUE(link.startsWith(QStringLiteral("https://"))) << link.toStdString();
        EXPECT_FALSE(payloadOf(link).isEmpty()) << "without a shelf the link carries the whole invite";
        return link;
    }

    bool hasPrompt(Computer &computer)
    {
        return waitUntil([&] { return computer.ask(QStringLiteral("prompt")).value(QStringLiteral("prompt")).toBool(); });
    }
};

TEST_F(TwoAppsTest, AConnectLinkOnBobsBusBecomesHisPromptAndConnectsOnceAnnApproves)
{
    const QString discovery = path(QStringLiteral("discovery"));
    QDir().mkpath(discovery);
    Computer ann(path(QStringLiteral("ann")), discovery);
    Computer bob(path(QStringLiteral("bob")), discovery);
    ann.ask(QStringLiteral("name Ann Lee"));
    bob.ask(QStringLiteral("name Bob"));
    const QJsonObject annID = ann.ask(QStringLiteral("id"));
    const QJsonObject bobID = bob.ask(QStringLiteral("id"));
    const QString annPeer = annID.value(QStringLiteral("id")).toString();
    const QString bobPeer = bobID.value(QStringLiteral("id")).toString();
    ASSERT_FALSE(annPeer.isEmpty());
    ASSERT_NE(annPeer, bobPeer) << "each computer has an identity of its own";

    const QString link = annsInvite(ann);
    EXPECT_EQ(bob.launchAgain({QStringLiteral("imlet://connect/") + payloadOf(link)},
                              bobID.value(QStringLiteral("bus")).toString()),
              0)
        << "the link is handed to the Imlet that runs";
    ASSERT_TRUE(hasPrompt(bob));
    QJsonObject prompt = bob.ask(QStringLiteral("prompt"));
    EXPECT_EQ(prompt.value(QStringLiteral("name")).toString(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(prompt.value(QStringLiteral("peer")).toString(), annPeer);
    EXPECT_EQ(prompt.value(QStringLiteral("step")).toString(), QStringLiteral("invited"));

    bob.ask(QStringLiteral("connect"));
    EXPECT_EQ(ann.stateOf(bobPeer), QStringLiteral("needsMyApproval")) << "Ann asks before a first connection";
    for (const QString &notice : ann.notices())
        EXPECT_FALSE(notice.contains(QStringLiteral("accepted"))) << "nobody is announced before approval";
    EXPECT_EQ(bob.ask(QStringLiteral("prompt")).value(QStringLiteral("step")).toString(), QStringLiteral("waiting"));
    EXPECT_EQ(bob.stateOf(annPeer), QStringLiteral("waiting"));

    ann.ask(QStringLiteral("approve ") + bobPeer);
    EXPECT_TRUE(ann.notices().contains(QStringLiteral("Bob is connected")));
    EXPECT_TRUE(bob.ask(QStringLiteral("check ") + annPeer).value(QStringLiteral("online")).toBool());
    EXPECT_EQ(bob.stateOf(annPeer), QStringLiteral("connected"));
    EXPECT_EQ(ann.stateOf(bobPeer), QStringLiteral("connected"));
}

TEST_F(TwoAppsTest, AConnectLinkGivenAtLaunchWaitsForTheCenter)
{
    const QString discovery = path(QStringLiteral("discovery"));
    QDir().mkpath(discovery);
    Computer ann(path(QStringLiteral("ann")), discovery);
    ann.ask(QStringLiteral("name Ann Lee"));
    const QString link = annsInvite(ann);
    Computer bob(path(QStringLiteral("bob")), discovery, {QStringLiteral("imlet://connect/") + payloadOf(link)});
    ASSERT_TRUE(hasPrompt(bob));
    EXPECT_EQ(bob.ask(QStringLiteral("prompt")).value(QStringLiteral("name")).toString(), QStringLiteral("Ann Lee"));
}
