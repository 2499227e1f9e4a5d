#include "CLICommand.h"
#include "RegistryCodec.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/OrphanReaper.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// The application as a user runs it: real imlet-app processes on this
// test's own session bus.
class ApplicationTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run the tests inside dbus-run-session";
        QDir().mkpath(path("site"));
        const QString script = writeFile("site/Start site.command",
                                         "#!/bin/sh\necho $$ >> \"$HOME/starts.txt\"\nexec sleep 60\n", 0700);
        record = ProjectRecord(QUuid::createUuid(), "site", "", "Codex", path("site"),
                               LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                               timestampNow(), timestampNow());
        ProjectRegistry registry;
        registry.projects = {record};
        writeFile(".local/share/Imlet/projects.json", RegistryCodec::encode(registry));
    }

    void TearDown() override
    {
        for (auto &app : apps) {
            if (app->state() != QProcess::NotRunning) {
                app->kill();
                app->waitForFinished();
            }
        }
        for (pid_t group : groups())
            ::kill(-group, SIGKILL);
        Sandbox::TearDown();
    }

    QProcess *launch(const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return launch(arguments, env);
    }

    QProcess *launch(const QStringList &arguments, const QProcessEnvironment &env)
    {
        auto app = std::make_unique<QProcess>();
        app->setProcessEnvironment(env);
        app->start(QStringLiteral(IMLET_BUILD_BIN_DIR "/imlet-app"), arguments);
        EXPECT_TRUE(app->waitForStarted());
        apps.push_back(std::move(app));
        return apps.back().get();
    }

    static bool instanceRuns()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(CLICommand::kBusName);
    }

    QList<pid_t> groups() const
    {
        QList<pid_t> result;
        for (const QByteArray &line : readFile(path("starts.txt")).split('\n')) {
            if (!line.isEmpty())
                result << pid_t(line.toInt());
        }
        return result;
    }

    static bool groupGone(pid_t group) { return ::kill(-group, 0) != 0 && errno == ESRCH; }

    ProjectRecord record;
    std::vector<std::unique_ptr<QProcess>> apps;
    OrphanReaper reaper;
};

TEST_F(ApplicationTest, ASecondLaunchHandsItsLinkToTheFirst)
{
    QProcess *first = launch({});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));

    const QString link = QStringLiteral("imlet://start/") + uuidText(record.id);
    QProcess *second = launch({link});
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return groups().size() == 1; }));

    // The imlet runs already: the same link starts no second run.
    QProcess *third = launch({link});
    ASSERT_TRUE(third->waitForFinished(20000));
    EXPECT_EQ(third->exitCode(), 0);
    QTest::qWait(1500);
    EXPECT_EQ(groups().size(), 1);
    EXPECT_EQ(first->state(), QProcess::Running);

    // Quitting the application ends what it started.
    const pid_t group = groups().first();
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_TRUE(waitUntil([&] { return groupGone(group); }));
}

// A link clicked in a terminal session, or handed over by a launcher while
// the desktop is gone, reaches the running Imlet without any display.
TEST_F(ApplicationTest, HandingALinkOverNeedsNoDisplay)
{
    launch({});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));

    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        bare.remove(name);
    bare.insert("QT_QPA_PLATFORM", "xcb");
    QProcess *second = launch({QStringLiteral("imlet://start/") + uuidText(record.id)}, bare);
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return groups().size() == 1; }));
}

TEST_F(ApplicationTest, ASecondLaunchGivesUpOnAFrozenFirstWithOneLine)
{
    QProcess *first = launch({});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));
    ::kill(pid_t(first->processId()), SIGSTOP);

    QProcess *second = launch({QStringLiteral("imlet://start/") + uuidText(record.id)});
    const bool ended = second->waitForFinished(20000);
    ::kill(pid_t(first->processId()), SIGCONT);
    ASSERT_TRUE(ended) << "the second launch waited on the frozen first";
    EXPECT_EQ(second->exitCode(), 1);
    const QList<QByteArray> lines = second->readAllStandardError().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith("imlet-app: the running Imlet did not take the link: it did not answer"))
        << lines.first().toStdString();
    EXPECT_TRUE(groups().isEmpty());
}

TEST_F(ApplicationTest, ALinkStartsTheApplicationWhenNoneRuns)
{
    QProcess *app = launch({QStringLiteral("imlet://start/") + uuidText(record.id)});
    ASSERT_TRUE(waitUntil([&] { return groups().size() == 1; }));
    EXPECT_EQ(app->state(), QProcess::Running);
}

}

namespace {

int freeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The command-line helper against the real application, as a person types it.
TEST_F(ApplicationTest, TheHelperStartsAndStopsAnImletOfTheRunningApp)
{
    const int port = freeLoopbackPort();
    const QString script = writeFile("site/Start web.command",
                                     "#!/bin/sh\necho $$ >> \"$HOME/starts.txt\"\n"
                                     "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n",
                                     0700);
    ProjectRecord web(QUuid::createUuid(), "web", "", "Codex", path("site"), LaunchAction{LaunchKind::command, script},
                      std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    web.preferredPort = port;
    ProjectRegistry registry;
    registry.projects = {web};
    writeFile(".local/share/Imlet/projects.json", RegistryCodec::encode(registry));

    launch({});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path(".local/share/Imlet/Status.json")); }));

    auto helper = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral(IMLET_BUILD_BIN_DIR "/../libexec/imlet/imlet"), arguments);
        process.waitForFinished(60000);
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()));
    };

    const auto [started, startOutput] = helper({"start", "WEB"});
    ASSERT_EQ(started, 0) << startOutput.toStdString();
    const QJsonObject status = QJsonDocument::fromJson(readFile(path(".local/share/Imlet/Status.json"))).object();
    const QJsonArray runs = status["runs"].toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0]["state"].toString(), "running");
    EXPECT_EQ(runs[0]["ports"].toArray(), QJsonArray{port});
    EXPECT_TRUE(runs[0]["url"].toString().contains(QString::number(port))) << runs[0]["url"].toString().toStdString();

    const auto [listed, statusJson] = helper({"status", "--json"});
    ASSERT_EQ(listed, 0);
    const QJsonArray reported = QJsonDocument::fromJson(statusJson.toUtf8()).object()["runs"].toArray();
    ASSERT_EQ(reported.size(), 1) << statusJson.toStdString();
    EXPECT_EQ(reported[0]["processGroup"], runs[0]["processGroup"]);

    const pid_t group = pid_t(runs[0]["processGroup"].toInt());
    const auto [stopped, stopOutput] = helper({"stop", "web"});
    EXPECT_EQ(stopped, 0) << stopOutput.toStdString();
    EXPECT_TRUE(waitUntil([&] { return groupGone(group); }));

    EXPECT_EQ(helper({"start", "nosuch"}).first, 1);
    EXPECT_EQ(helper({}).first, 2);
}

}

namespace {

// Quitting ends every run, so the record of live runs the quit leaves is
// empty and the next launch offers nothing as left over.
TEST_F(ApplicationTest, AQuitLeavesNoRunRecordedForTheNextLaunch)
{
    const QString script = writeFile("site/Start deaf.command",
                                     "#!/bin/bash\ntrap '' TERM\necho $$ >> \"$HOME/starts.txt\"\nexec sleep 60\n",
                                     0700);
    const ProjectRecord deaf(QUuid::createUuid(), "deaf", "", "Codex", path("site"),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                             timestampNow(), timestampNow());
    ProjectRegistry registry;
    registry.projects = {record, deaf};
    writeFile(".local/share/Imlet/projects.json", RegistryCodec::encode(registry));
    const QString running = path(".local/share/Imlet/Running.json");

    QProcess *app = launch({QStringLiteral("imlet://start/") + uuidText(record.id)});
    ASSERT_TRUE(waitUntil([&] { return groups().size() == 1; }));
    QProcess *second = launch({QStringLiteral("imlet://start/") + uuidText(deaf.id)});
    ASSERT_TRUE(waitUntil([&] { return groups().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return second->state() == QProcess::NotRunning; }));
    ASSERT_TRUE(waitUntil([&] { return QJsonDocument::fromJson(readFile(running)).array().size() == 2; }));

    app->terminate();
    ASSERT_TRUE(app->waitForFinished(30000));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    for (const pid_t group : groups())
        EXPECT_TRUE(waitUntil([&] { return groupGone(group); })) << "group " << group;
    EXPECT_FALSE(QFileInfo::exists(running)) << readFile(running).toStdString();
}

}
