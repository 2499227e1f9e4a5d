#include "CommitDistance.h"

#include "ProcessSignals.h"
#include "support/GitRepo.h"
#include "support/MessageCatcher.h"
#include "support/ProcessSandbox.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The answer of one measurement, once it came.
struct Answer {
    bool came = false;
    std::optional<CommitDistance> distance;
};

std::string shown(const std::optional<CommitDistance> &distance)
{
    if (!distance)
        return "nothing";
    switch (distance->kind) {
    case CommitDistance::Kind::commitsSince:
        return "commitsSince " + std::to_string(distance->count);
    case CommitDistance::Kind::upToDate:
        return "upToDate";
    case CommitDistance::Kind::otherBranch:
        return "otherBranch";
    case CommitDistance::Kind::missing:
        return "missing";
    }
    return "?";
}

// A real repository: c1 to c4 on main, and s1 on the branch "side", which
// leaves main at c2 and is never merged back.
class CommitDistanceTest : public ProcessSandbox
{
protected:
    void SetUp() override
    {
        ProcessSandbox::SetUp();
        // git's own exit belongs to the QProcess that waits for it; only
        // what it leaves behind is the reaper's, after a grace period.
        reaper.setAwaited(nullptr);
        repository = std::make_unique<GitRepo>(path("repo"));
        repo = repository->folder();
        c1 = repository->commit("c1");
        c2 = repository->commit("c2");
        repository->git({"checkout", "-q", "-b", "side"});
        s1 = repository->commit("s1");
        repository->git({"checkout", "-q", "main"});
        repository->commit("c3");
        c4 = repository->commit("c4");
        tree = repository->git({"rev-parse", "HEAD^{tree}"});
        savedPath = qgetenv("PATH");
    }

    void TearDown() override
    {
        qputenv("PATH", savedPath);
        ProcessSandbox::TearDown();
    }

    Answer measure(const QString &folder, const std::optional<QString> &commit)
    {
        auto answer = std::make_shared<Answer>();
        QObject context;
        CommitDistance::measure(folder, commit, &context, [answer](std::optional<CommitDistance> distance) {
            answer->came = true;
            answer->distance = distance;
        });
        EXPECT_TRUE(waitUntil([&] { return answer->came; }, std::chrono::seconds(30)));
        return *answer;
    }

    // Puts a git of the test's own first on PATH.
    QString fakeGit(const QByteArray &script)
    {
        const QString bin = path("fake-bin");
        QDir().mkpath(bin);
        writeFile("fake-bin/git", script, 0755);
        qputenv("PATH", bin.toUtf8() + ":" + savedPath);
        return bin + "/git";
    }

    std::unique_ptr<GitRepo> repository;
    QString repo, c1, c2, s1, c4, tree;
    QByteArray savedPath;
};

TEST_F(CommitDistanceTest, TellsWhereHeadStandsAgainstTheCommit)
{
    struct Row {
        const char *name;
        QString commit;
        std::optional<CommitDistance> expected;
    };
    const Row rows[] = {
        {"three commits made since", c1, CommitDistance::commitsSince(3)},
        {"abbreviated commit", c1.left(7), CommitDistance::commitsSince(3)},
        {"HEAD is the commit", c4, CommitDistance::upToDate()},
        {"commit on an unmerged branch", s1, CommitDistance::otherBranch()},
        {"unknown commit", QString(40, QLatin1Char('0')).replace(0, 4, "dead"), CommitDistance::missing()},
        {"a tree, not a commit", tree, CommitDistance::missing()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Answer answer = measure(repo, row.commit);
        EXPECT_EQ(shown(answer.distance), shown(row.expected));
    }
}

TEST_F(CommitDistanceTest, AnswersFromASubfolderOfTheRepository)
{
    QDir().mkpath(repo + "/src/deep");
    EXPECT_EQ(shown(measure(repo + "/src/deep", c2).distance), "commitsSince 2");
}

TEST_F(CommitDistanceTest, NoRepositoryOrNoGitTellsNothing)
{
    const QString plain = path("plain");
    QDir().mkpath(plain);
    EXPECT_EQ(shown(measure(plain, c1).distance), "nothing") << "a folder in no repository";
    EXPECT_EQ(shown(measure(path("gone"), c1).distance), "nothing") << "a folder that is not there";

    const QString empty = path("empty-bin");
    QDir().mkpath(empty);
    qputenv("PATH", empty.toUtf8());
    EXPECT_EQ(shown(measure(repo, c1).distance), "nothing") << "a computer without git";
}

TEST_F(CommitDistanceTest, TextThatIsNoCommitNeverReachesGit)
{
    const QString calls = path("git-calls");
    fakeGit("#!/bin/bash\nprintf '%s\\n' \"$*\" >> '" + calls.toUtf8() + "'\nexec /usr/bin/git \"$@\"\n");
    const QString planted = path("pwn");
    const std::optional<QString> rows[] = {
        std::nullopt,
        QString("--output=" + planted),
        QString("HEAD"),
        QString("main"),
        QString("abc"),
        QString(c1 + "\n"),
        QString(" " + c1),
        QString(65, QLatin1Char('a')),
        QString(c1.left(7) + "..HEAD"),
    };
    for (const std::optional<QString> &commit : rows) {
        SCOPED_TRACE(commit.value_or("(none)").toStdString());
        EXPECT_EQ(shown(measure(repo, commit).distance), "nothing");
    }
    EXPECT_FALSE(QFile::exists(calls)) << readFile(calls).toStdString();
    EXPECT_FALSE(QFile::exists(planted));

    // The recording git itself works: a real commit goes through it, with
    // the file-system monitor switched off.
    EXPECT_EQ(shown(measure(repo, c1).distance), "commitsSince 3");
    const QByteArray made = readFile(calls);
    EXPECT_TRUE(made.startsWith("-c core.fsmonitor=false -C " + repo.toUtf8() + " rev-parse --git-dir\n"))
        << made.toStdString();
}

TEST_F(CommitDistanceTest, AHangingGitIsEndedWithWhatItStarted)
{
    // The git of this test never answers, and leaves a child of its own.
    const QString pids = path("git-pid");
    fakeGit("#!/bin/bash\necho $$ > '" + pids.toUtf8() + "'\nsleep 60 &\nwait\n");
    const Answer answer = measure(repo, c1);
    EXPECT_TRUE(answer.came);
    EXPECT_EQ(shown(answer.distance), "nothing");
    const pid_t group = readFile(pids).trimmed().toInt();
    ASSERT_GT(group, 1);
    EXPECT_TRUE(waitUntil([&] { return !ProcessSignals::groupExists(group); })) << "its sleep is left";
}

TEST_F(CommitDistanceTest, ACallerThatGoesTakesItsGitAlong)
{
    const QString pids = path("git-pid");
    fakeGit("#!/bin/bash\necho $$ > '" + pids.toUtf8() + "'\nsleep 60 &\nwait\n");
    bool called = false;
    auto context = std::make_unique<QObject>();
    CommitDistance::measure(repo, c1, context.get(), [&](std::optional<CommitDistance>) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return !readFile(pids).trimmed().isEmpty(); }));
    const pid_t group = readFile(pids).trimmed().toInt();
    context.reset();
    EXPECT_TRUE(waitUntil([&] { return !ProcessSignals::groupExists(group); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(CommitDistanceTest, ACallerThatGoesEndsTheMeasurementThere)
{
    // The caller goes before the event loop has seen its first git end, or
    // while that git is still starting. Reaping that git must not start the
    // next step of a query that is going away.
    const QString calls = path("git-calls");
    fakeGit("#!/bin/bash\nprintf '%s\\n' \"$*\" >> '" + calls.toUtf8() + "'\nexec /usr/bin/git \"$@\"\n");
    MessageCatcher catcher;
    bool called = false;
    for (const int pause : {0, 0, 0, 300, 300}) {
        auto context = std::make_unique<QObject>();
        CommitDistance::measure(repo, c1, context.get(), [&](std::optional<CommitDistance>) { called = true; });
        QThread::msleep(pause);
        context.reset();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    const QByteArray made = readFile(calls);
    EXPECT_FALSE(made.contains("cat-file")) << made.toStdString();
}

TEST_F(CommitDistanceTest, TheAnswerComesFromTheEventLoop)
{
    // Even without a commit, so that a caller that sets up its state after
    // asking sees the answer after that.
    bool called = false;
    QObject context;
    CommitDistance::measure(repo, std::nullopt, &context, [&](std::optional<CommitDistance>) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(waitUntil([&] { return called; }));
}

}
