/*
 * Runs two copies of the application side by side on one machine and checks how they pair, share
 * running projects and pass feedback. A Computer wraps one driver process: a command line goes in
 * through ask() and one line of JSON comes back, and most other helpers build on that exchange.
 * The two processes are given the same discovery folder, and the tests judge them by their
 * answers, by the log of opened addresses and by files on disk. Order matters: a registry is
 * written before its Computer starts, and Ann's invite has to exist before Bob can use it.
 */
#include "ProjectRecord.h"
#include "ProjectRegistry.h"
#include "RegistryCodec.h"
#include "Timestamp.h"

#include "support/FreePort.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// One computer: the application in a process of its own, with its own home,
// XDG folders and session bus, driven one line at a time.
class Computer
{
public:
    // Prepares the home, then starts the driver without waiting for it. A start that fails shows
    // up at the first ask(), which then finds no running process.
    Computer(const QString &home, const QString &discovery, const QStringList &arguments = {})
    {
        QDir().mkpath(home + QStringLiteral("/.config"));
        QDir().mkpath(home + QStringLiteral("/.local/share"));
        QDir().mkpath(home + QStringLiteral("/.local/state"));
        QDir().mkpath(home + QStringLiteral("/.cache"));
        QDir().mkpath(home + QStringLiteral("/runtime"));
        // The XDG rules want the runtime folder open to its owner alone, and programs may reject
        // one with wider permissions.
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
        // An inherited address would point at the session bus of whoever runs the tests.
        // dbus-run-session starts a new bus and sets the variable for its child.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // This is the path registryIn() gives the tests, so records written there beforehand are
        // the ones the application is pointed at.
        env.insert(QStringLiteral("IMLET_REGISTRY"), registryIn(home));
        // The desktop stand-in: what the application asks to open is written here.
        env.insert(QStringLiteral("IMLET_TEST_OPENED_LOG"), home + QStringLiteral("/opened.log"));
        m_home = home;
        m_env = env;
        m_process.setProcessEnvironment(env);
        // Only standard error is passed through to the test's output. Standard output stays
        // readable here, because the answers arrive on it.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The "--" ends dbus-run-session's own options, so extra arguments such as "--autostart"
        // reach the driver.
        m_process.start(QStringLiteral("dbus-run-session"),
                        QStringList{QStringLiteral("--"), QStringLiteral(IMLET_BUILD_BIN_DIR "/center-driver")} + arguments);
    }

    // Static, because tests need the path before the Computer exists: the registry is written
    // first and the process started second.
    static QString registryIn(const QString &home) { return home + QStringLiteral("/.local/share/Imlet/projects.json"); }

    // What the desktop was asked to open, oldest first.
    QStringList opened() const
    {
        QFile log(m_home + QStringLiteral("/opened.log"));
        // The log may not exist until something has been opened, so a missing file counts as an
        // empty list.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Asks for an orderly exit first and kills the process only after ten seconds, so a hung
    // driver cannot hold up the test run for long.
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
        // Commands carry no number to match answers by. The exchange works because one line is
        // sent and its answer is read before the next command goes out.
        m_process.write(line.toUtf8() + '\n');
        QJsonObject answer;
        const bool answered = waitUntil(
            [&] {
                // A process that has ended will send no more lines, so the wait stops early with
                // an empty answer instead of using up the full 60 seconds.
                if (!m_process.canReadLine())
                    return m_process.state() == QProcess::NotRunning;
                answer = QJsonDocument::fromJson(m_process.readLine()).object();
                return true;
            },
            60s);
        // Catches silence, an ended process and a line that is not a JSON object, since each of
        // them leaves the answer empty. The check does not stop the test. Callers go on with an
        // empty object, whose values read as "", false or 0.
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
        // A peer that is not in the list gives an empty string, which equals none of the states
        // the tests expect.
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
        // The stored environment has no bus address, as the constructor removed it. The caller
        // passes the one the driver reports in its "id" answer, and that puts this launch on the
        // same bus as the running application.
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(IMLET_BUILD_BIN_DIR "/imlet-app"), arguments);
        EXPECT_TRUE(second.waitForStarted());
        EXPECT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30s));
        // The exit code means something only once the process has ended, which the check above
        // makes sure to report.
        return second.exitCode();
    }

private:
    QString m_home;
    QProcessEnvironment m_env;
    QProcess m_process;
};

// What follows "#" in a whole invite link.
QString payloadOf(const QString &link)
{
    return link.section(u'#', 1);
}

} // namespace

// Steps that several tests need. The fixture starts no Computer itself, because some tests must
// first write a registry or pass a link at launch.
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

    // Bob takes Ann's invite and she lets him in without asking.
    void connectBoth(Computer &ann, Computer &bob, QString &annPeer, QString &bobPeer)
    {
        // The names are set before the invite is made, since the invite is what tells Bob whose it
        // is. Turning ask-first off must also come before Bob connects, or he would end up waiting
        // for an approval.
        ann.ask(QStringLiteral("name Ann Lee"));
        bob.ask(QStringLiteral("name Bob"));
        ann.ask(QStringLiteral("ask-first off"));
        annPeer = ann.ask(QStringLiteral("id")).value(QStringLiteral("id")).toString();
        bobPeer = bob.ask(QStringLiteral("id")).value(QStringLiteral("id")).toString();
        const QString bobsBus = bob.ask(QStringLiteral("id")).value(QStringLiteral("bus")).toString();
        EXPECT_EQ(bob.launchAgain({QStringLiteral("imlet://connect/") + payloadOf(annsInvite(ann))}, bobsBus), 0);
        // A failed ASSERT leaves only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(hasPrompt(bob));
        bob.ask(QStringLiteral("connect"));
        ASSERT_EQ(bob.stateOf(annPeer), QStringLiteral("connected"));
    }

    // A start script as Imlet writes them, in a project folder of its own.
    ProjectRecord script(const QString &name, const QByteArray &body)
    {
        const QString folder = path(QStringLiteral("projects/") + name);
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/Start ") + name + QStringLiteral(".command");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/bash\n" + body);
        // Closing writes out what is still buffered, so the script is complete on disk before
        // anything can run it.
        out.close();
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ProjectRecord record(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), folder,
                             LaunchAction{LaunchKind::command, file}, std::nullopt, std::nullopt, false, timestampNow(),
                             timestampNow());
        // The port the run is given in $PORT.
        record.preferredPort = freeLoopbackPort();
        return record;
    }

    // Creates the folder as well, because it is called before the Computer that would otherwise
    // make part of that path.
    static void writeRegistryAt(const QString &file, const QList<ProjectRecord> &records)
    {
        ProjectRegistry registry;
        registry.projects = records;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(RegistryCodec::encode(registry));
    }

    // Returns the body, or an empty string if nothing came back. curl gives up after 20 seconds,
    // so the 30-second wait normally sees it finish by itself.
    static QString curl(const QString &url)
    {
        QProcess process;
        process.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("20"), url});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Polls, because the link may still be on its way from the launching process to the running
    // application when launchAgain() returns.
    bool hasPrompt(Computer &computer)
    {
        return waitUntil([&] { return computer.ask(QStringLiteral("prompt")).value(QStringLiteral("prompt")).toBool(); });
    }
};

// Leaves ask-first at its starting value, unlike connectBoth(), and so walks through the approval:
// Bob goes from invited to waiting, Ann holds him as needsMyApproval, and both end as connected.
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
    // Bob's side last stood at waiting. The check has him contact Ann's computer, and his own
    // state is read only after that.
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
    // Ann has to be running first, because the link Bob is started with comes from her. No prompt
    // can be expected right away, so the test polls for it.
    Computer bob(path(QStringLiteral("bob")), discovery, {QStringLiteral("imlet://connect/") + payloadOf(link)});
    ASSERT_TRUE(hasPrompt(bob));
    EXPECT_EQ(bob.ask(QStringLiteral("prompt")).value(QStringLiteral("name")).toString(), QStringLiteral("Ann Lee"));
}

// Covers three kinds of project: X is already running, Y is stopped but may be started by Bob, and
// F is a folder with nothing to run. It then takes X away in three ways while a connection is held
// open.
TEST_F(TwoAppsTest, BobOpensWhatAnnSharesAndLosesItTheMomentSheWithdrawsIt)
{
    const QString discovery = path(QStringLiteral("discovery"));
    QDir().mkpath(discovery);
    const QString annHome = path(QStringLiteral("ann"));
    const QString seen = path(QStringLiteral("y-saw"));
    // exec replaces the shell with the server, so the process that was started is the one that
    // serves and no shell is left in between.
    const ProjectRecord x = script(QStringLiteral("X"), "exec /usr/bin/python3 -m http.server \"$PORT\" --bind 127.0.0.1\n");
    QFile page(x.projectPath + QStringLiteral("/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("X's page\n");
    page.close();
    // Y records its environment before it serves, so the file is there once a page has been
    // answered. The order of the three lines matters, as the checks below pick the second and
    // third by position.
    const ProjectRecord y = script(QStringLiteral("Y"),
                                   "{ echo \"BROWSER=$BROWSER\"; echo \"QUIET=$IMLET_QUIET_UNTIL\"; echo \"PATH=$PATH\"; } > '"
                                       + seen.toUtf8() + "'\nexec /usr/bin/python3 -m http.server \"$PORT\" --bind 127.0.0.1\n");
    QDir().mkpath(path(QStringLiteral("projects/F")));
    const ProjectRecord f(QUuid::createUuid(), QStringLiteral("F"), QString(), QStringLiteral("Other"),
                          path(QStringLiteral("projects/F")), LaunchAction{LaunchKind::folder, path(QStringLiteral("projects/F"))},
                          std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    writeRegistryAt(Computer::registryIn(annHome), {x, y, f});

    // Ann is at work elsewhere: her Imlet runs in the background, as a
    // login-item launch leaves it, so what happens is shown on her desktop.
    Computer ann(annHome, discovery, {QStringLiteral("--autostart")});
    Computer bob(path(QStringLiteral("bob")), discovery);
    QString annPeer, bobPeer;
    ASSERT_NO_FATAL_FAILURE(connectBoth(ann, bob, annPeer, bobPeer));
    // The driver's commands take ids without braces, so the id is put in that form here once.
    const auto id = [](const ProjectRecord &record) { return record.id.toString(QUuid::WithoutBraces); };

    // The "run" command in the message is sent only if the start failed, because the streamed part
    // is evaluated just then.
    ASSERT_TRUE(ann.ask(QStringLiteral("start ") + id(x)).value(QStringLiteral("ok")).toBool())
        << QJsonDocument(ann.ask(QStringLiteral("run ") + id(x))).toJson().toStdString();
    ann.ask(QStringLiteral("share %1 %2 open").arg(bobPeer, id(x)));
    // Has Bob's computer ask Ann's for news, so that the share is known to him before his notices
    // are read.
    bob.ask(QStringLiteral("check ") + annPeer);
    EXPECT_TRUE(bob.notices().contains(QStringLiteral("Ann Lee shared X with you")));

    // Bob opens X: the desktop gets X's own localhost name, and it serves X.
    EXPECT_TRUE(bob.ask(QStringLiteral("open ") + id(x)).value(QStringLiteral("opened")).toBool());
    ASSERT_EQ(bob.opened().size(), 1);
    // A log line has one word before the address. Taking everything after the first space leaves
    // the URL.
    const QUrl address(bob.opened().first().section(u' ', 1));
    EXPECT_TRUE(address.host().endsWith(QStringLiteral(".localhost"))) << address.toString().toStdString();
    EXPECT_EQ(address.path(), QStringLiteral("/"));
    EXPECT_EQ(curl(address.toString()), QStringLiteral("X's page\n"));
    EXPECT_TRUE(ann.ask(QStringLiteral("opened %1 %2").arg(bobPeer, id(x))).value(QStringLiteral("opened")).toBool())
        << "Ann's computer notes who opened X";

    // Y is stopped and Bob may start it: it starts quietly on Ann's computer.
    ann.ask(QStringLiteral("share %1 %2 openAndStart").arg(bobPeer, id(y)));
    // F is shared for opening just like X, so the refusal further down comes from F having nothing
    // to run and not from a missing permission.
    ann.ask(QStringLiteral("share %1 %2 open").arg(bobPeer, id(f)));
    bob.ask(QStringLiteral("check ") + annPeer);
    EXPECT_TRUE(bob.ask(QStringLiteral("open ") + id(y)).value(QStringLiteral("opened")).toBool());
    // Bob's browser loads it, and that starts Y.
    EXPECT_FALSE(curl(bob.opened().last().section(u' ', 1)).isEmpty()) << "Y serves once started";
    QFile saw(seen);
    ASSERT_TRUE(saw.open(QIODevice::ReadOnly)) << "Y's script ran";
    const QStringList lines = QString::fromUtf8(saw.readAll()).split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("BROWSER=none"))) << lines.join(u'|').toStdString();
    EXPECT_FALSE(lines.value(1).section(u'=', 1).isEmpty()) << "a quiet start says until when";
    // For "PATH=/a:/b" the first cut gives "/a:/b" and the second "/a". Only the first entry
    // counts, since an xdg-open further along would lose to the system's own.
    const QString firstOnPath = lines.value(2).section(u'=', 1).section(u':', 0, 0);
    EXPECT_TRUE(QFileInfo(firstOnPath + QStringLiteral("/xdg-open")).isExecutable())
        << "the shims come first on PATH: " << firstOnPath.toStdString();
    EXPECT_TRUE(ann.notices().contains(QStringLiteral("Bob started Y")));
    QStringList shown;
    ASSERT_TRUE(waitUntil([&] {
        // The list is emptied on each poll, because every answer is collected from the start.
        // Without this, repeated polls could pile up entries and spoil the count of one below.
        shown.clear();
        for (const QJsonValue &value : ann.ask(QStringLiteral("notifications")).value(QStringLiteral("notifications")).toArray())
            if (value.toString().contains(QStringLiteral("started")))
                shown << value.toString();
        return !shown.isEmpty();
    })) << "the start is shown on Ann's desktop too";
    EXPECT_EQ(shown.size(), 1) << shown.join(u'/').toStdString();
    EXPECT_TRUE(shown.value(0).contains(QStringLiteral("Bob started Y"))) << shown.value(0).toStdString();

    EXPECT_EQ(bob.ask(QStringLiteral("open ") + id(f)).value(QStringLiteral("lost")).toString(),
              QStringLiteral("notRunning"))
        << "a folder has nothing to run";

    // Each row names a way to withdraw X and the reason Bob must then be given. Removing Bob has
    // to stay last, because the loop shares X with him again at the top and that relies on the
    // pairing still being there.
    const struct {
        const char *what;
        QString withdraw;
        QString next;
    } rows[] = {
        {"Ann stops sharing X", QStringLiteral("unshare %1 %2").arg(bobPeer, id(x)), QStringLiteral("unshared")},
        {"Ann sets Bob's permission to none", QStringLiteral("share %1 %2 none").arg(bobPeer, id(x)),
         QStringLiteral("unshared")},
        {"Ann removes Bob", QStringLiteral("remove ") + bobPeer, QStringLiteral("removed")},
    };
    for (const auto &row : rows) {
        // Restores what the previous row took away, so every row starts from an X that Bob can
        // open.
        ann.ask(QStringLiteral("share %1 %2 open").arg(bobPeer, id(x)));
        ASSERT_TRUE(bob.ask(QStringLiteral("open ") + id(x)).value(QStringLiteral("opened")).toBool()) << row.what;
        const QUrl forwarder(bob.opened().last().section(u' ', 1));
        // Bob's browser holds a connection through his forwarder, its request
        // not yet finished.
        QTcpSocket browser;
        browser.connectToHost(QHostAddress::LocalHost, quint16(forwarder.port()));
        ASSERT_TRUE(browser.waitForConnected(10000)) << row.what;
        // The request stops in the middle of a header, without the blank line that ends it. The
        // server keeps waiting for the rest, so the connection stays open until someone cuts it.
        browser.write("GET / HTTP/1.1\r\nHost: ");
        browser.flush();
        // Waits until Ann's side counts an open tunnel. Withdrawing earlier could close a
        // connection that had not reached her yet, and the cut would prove nothing.
        ASSERT_TRUE(waitUntil([&] { return ann.ask(QStringLiteral("stats")).value(QStringLiteral("open")).toInt() > 0; }))
            << row.what << ": the tunnel reaches Ann's computer";
        ann.ask(row.withdraw);
        EXPECT_TRUE(waitUntil([&] { return browser.state() == QAbstractSocket::UnconnectedState; }))
            << row.what << ": the held connection is cut";
        // A cut connection alone does not tell Bob why. Opening X again must give the reason,
        // which is "unshared" for the first two rows and "removed" for the last.
        EXPECT_EQ(bob.ask(QStringLiteral("open ") + id(x)).value(QStringLiteral("lost")).toString(), row.next)
            << row.what;
    }
}

// Follows one note from Bob's sheet to the files on Ann's computer, first with her feedback switch
// off and then with it on.
TEST_F(TwoAppsTest, BobsNoteWithAPictureOfTheRunningPageReachesAnnsNotes)
{
    const QString discovery = path(QStringLiteral("discovery"));
    QDir().mkpath(discovery);
    const QString annHome = path(QStringLiteral("ann"));
    const ProjectRecord x = script(QStringLiteral("X"), "exec /usr/bin/python3 -m http.server \"$PORT\" --bind 127.0.0.1\n");
    QFile page(x.projectPath + QStringLiteral("/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("hello-imlet\n");
    page.close();
    writeRegistryAt(Computer::registryIn(annHome), {x});

    Computer ann(annHome, discovery);
    Computer bob(path(QStringLiteral("bob")), discovery);
    // Sets the computer's name apart from Bob's own name, so the stored note can show that "from"
    // and "mac" are not mixed up.
    bob.ask(QStringLiteral("computer Bob's Laptop"));
    QString annPeer, bobPeer;
    ASSERT_NO_FATAL_FAILURE(connectBoth(ann, bob, annPeer, bobPeer));
    const QString id = x.id.toString(QUuid::WithoutBraces);

    ASSERT_TRUE(ann.ask(QStringLiteral("start ") + id).value(QStringLiteral("ok")).toBool());
    ann.ask(QStringLiteral("share %1 %2 open").arg(bobPeer, id));
    bob.ask(QStringLiteral("check ") + annPeer);
    ann.ask(QStringLiteral("accept-feedback ") + id);
    // Ann's switch is off, as it starts: her computer takes no note at all.
    EXPECT_EQ(bob.ask(QStringLiteral("feedback %1 \"Hello\"").arg(id)).value(QStringLiteral("problem")).toString(),
              QStringLiteral("Ann Lee has turned off feedback for this imlet."));

    // The switch comes first, then X is set to accept feedback again, and last Bob checks, so that
    // his computer has seen the change before he sends.
    ann.ask(QStringLiteral("feedback-switch on"));
    ann.ask(QStringLiteral("accept-feedback ") + id);
    bob.ask(QStringLiteral("check ") + annPeer);

    // The spaces and the escaped line break around the text are there on purpose: the stored note
    // has to read "Too small" with both ends trimmed.
    const QJsonObject sent = bob.ask(QStringLiteral("feedback %1 \"  Too small \\n\"").arg(id));
    ASSERT_TRUE(sent.value(QStringLiteral("closed")).toBool()) << QJsonDocument(sent).toJson().toStdString();
    EXPECT_EQ(sent.value(QStringLiteral("picture")).toArray(), (QJsonArray{1800, 1200}))
        << "Bob's sheet pictured the page it read through his forwarder";
    EXPECT_EQ(sent.value(QStringLiteral("folder")).toString(), path(QStringLiteral("bob/runtime/ImletFeedback")))
        << "the picture waits where only Bob can look";
    EXPECT_FALSE(sent.value(QStringLiteral("folderLeft")).toBool()) << "the picture's folder goes with the sheet";

    const QString feedback = QFileInfo(Computer::registryIn(annHome)).absolutePath() + QStringLiteral("/Feedback");
    const QString notesFile = feedback + QStringLiteral("/notes.json");
    // The note is written by another process, so the file is waited for before its permissions and
    // contents are read.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(notesFile); }));
    // The mask keeps the nine permission bits and drops the rest of the mode. Folder and files
    // must be open to Ann's account alone.
    EXPECT_EQ(modeOf(feedback) & 0777, 0700u);
    EXPECT_EQ(modeOf(notesFile) & 0777, 0600u);
    const QJsonArray notes = QJsonDocument::fromJson(readFile(notesFile)).array();
    ASSERT_EQ(notes.size(), 1);
    const QJsonObject note = notes.first().toObject();
    EXPECT_EQ(note.value(QStringLiteral("from")).toString(), QStringLiteral("Bob"));
    EXPECT_EQ(note.value(QStringLiteral("mac")).toString(), QStringLiteral("Bob's Laptop"));
    EXPECT_EQ(note.value(QStringLiteral("note")).toString(), QStringLiteral("Too small"));
    // The stored id is in upper case, while the commands above used lower case, so a plain text
    // comparison needs the conversion.
    EXPECT_EQ(note.value(QStringLiteral("imletID")).toString(), x.id.toString(QUuid::WithoutBraces).toUpper());
    const QString noteID = note.value(QStringLiteral("id")).toString();
    // The picture is named after the note's own id, which ties the two together and keeps pictures
    // of different notes apart.
    EXPECT_EQ(note.value(QStringLiteral("imageFile")).toString(), noteID + QStringLiteral(".jpg"));

    const QString picture = feedback + QLatin1Char('/') + noteID + QStringLiteral(".jpg");
    EXPECT_EQ(modeOf(picture) & 0777, 0600u);
    const QByteArray jpeg = readFile(picture);
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    EXPECT_LT(jpeg.size(), 150000);
    QImageReader reader(picture);
    // Makes the reader go by the bytes and not by the ".jpg" ending, so a picture in another
    // format under that name would be noticed.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // Bob's sheet reported 1800 by 1200. The stored picture is half that in each direction, which
    // keeps the proportions.
    EXPECT_EQ(reader.size(), QSize(900, 600));
    EXPECT_TRUE(ann.notices().contains(QStringLiteral("Bob sent feedback on X")));
}
