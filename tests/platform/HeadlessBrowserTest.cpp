/*
 * Drives HeadlessBrowser mostly against a bash script that speaks the same pipe protocol, and once
 * against the installed Chromium. The script can answer, refuse, die or fall silent on command,
 * which a real browser does not do on request. A test starts the browser, sends commands whose
 * replies land in Answer objects, and waits for them with waitUntil. The process group and the
 * profile's path are noted while the browser runs, so that the tests can check afterwards that
 * both are gone.
 */
#include "HeadlessBrowser.h"

#include "Defaults.h"
#include "ProcessSignals.h"
#include "support/OrphanReaper.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A stand-in browser speaking the pipe's framing from bash: it keeps its
// arguments, then answers every command with its own id, after an event
// that reaches the pipe in two writes; a command named "Fail" gets an error
// answer, "Die" ends it, and "Hang" makes it start a helper and fall silent.
const QByteArray kFakeBrowser = R"(#!/bin/bash
printf '%s\n' "$@" > "$HOME/arguments"
while IFS= read -r -d '' message <&3; do
  id=${message#*\"id\":}; id=${id%%,*}
  case $message in
    *'"method":"Fail"'*) printf '{"id":%s,"error":{"code":-32601,"message":"no such method"}}\0' "$id" >&4 ;;
    *'"method":"Die"'*) exit 3 ;;
    *'"method":"Hang"'*) sleep 300 & echo $! > "$HOME/helper"; sleep 300 ;;
    *) printf '{"method":"Fake.ev' >&4
       sleep 0.05
       printf 'ent","params":{"for":%s}}\0{"id":%s,"result":{"echo":%s}}\0' "$id" "$id" "$id" >&4 ;;
  esac
done
)";

class HeadlessBrowserTest : public Sandbox
{
protected:
    // Named chromium and made executable, so that a search of PATH can find it as well.
    QString fakeBrowser() { return writeFile(QStringLiteral("bin/chromium"), kFakeBrowser, 0755); }

    // What one command got back, once it has.
    struct Answer {
        // Kept apart from `result`, because a reply without a result is still a reply: an error or
        // an ended browser sets `arrived` and leaves `result` empty.
        bool arrived = false;
        std::optional<QJsonObject> result;
    };
    // The callback writes through a reference, so the Answer must live until the reply has come.
    static HeadlessBrowser::Reply into(Answer &answer)
    {
        return [&answer](std::optional<QJsonObject> result) {
            answer.arrived = true;
            answer.result = std::move(result);
        };
    }

    // Polls, because members of the group may still be on their way out when the browser is
    // reported gone.
    static bool groupGone(pid_t group)
    {
        return waitUntil([group] { return !ProcessSignals::groupExists(group); });
    }

    OrphanReaper reaper;
};

TEST_F(HeadlessBrowserTest, FramesCommandsAndAnswersWithNulBytes)
{
    HeadlessBrowser browser(fakeBrowser());
    QList<int> events;
    QObject::connect(&browser, &HeadlessBrowser::event, [&](const QString &method, const QJsonObject &params,
                                                          const QString &session) {
        EXPECT_EQ(method, QStringLiteral("Fake.event"));
        EXPECT_TRUE(session.isEmpty());
        events.append(params.value(QStringLiteral("for")).toInt());
    });
    ASSERT_TRUE(browser.start());

    // Three commands go out before any reply is read, so each answer has to find its callback by
    // id.
    Answer first, second, failed;
    browser.send(QStringLiteral("Some.command"), {{QStringLiteral("text"), QStringLiteral("a \"quoted\" word")}}, {},
                 into(first));
    browser.send(QStringLiteral("Fail"), {}, {}, into(failed));
    browser.send(QStringLiteral("Other.command"), {}, QStringLiteral("SESSION"), into(second));
    EXPECT_FALSE(first.arrived) << "a reply never comes inside send()";

    ASSERT_TRUE(waitUntil([&] { return first.arrived && second.arrived && failed.arrived; }));
    ASSERT_TRUE(first.result && second.result);
    // The fake echoes the command's id. "Fail" was sent between these two and used up one id, so
    // the echoes differ by 2, as 1 and 3 would.
    EXPECT_EQ(first.result->value(QStringLiteral("echo")).toInt() + 2,
              second.result->value(QStringLiteral("echo")).toInt());
    EXPECT_FALSE(failed.result) << "an error answer gives nothing";
    // "Fail" sends no event, so three commands make two. The script's second write carries the
    // rest of the event and the whole answer, so one read may also hold two messages.
    EXPECT_EQ(events.size(), 2) << "an event split over two writes arrives once, whole";
    browser.stop();
}

TEST_F(HeadlessBrowserTest, StartsWithThePipeAndItsOwnProfileNeverAPort)
{
    HeadlessBrowser browser(fakeBrowser());
    ASSERT_TRUE(browser.start());
    const QString profile = browser.userDataFolder();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path(QStringLiteral("arguments"))); }));
    // The file exists from the moment the script opens it, perhaps still empty. The script reads
    // commands only after writing it, so an answer proves that the arguments are complete.
    Answer answer;
    browser.send(QStringLiteral("Some.command"), {}, {}, into(answer));
    ASSERT_TRUE(waitUntil([&] { return answer.arrived; }));

    const QStringList arguments = QString::fromUtf8(readFile(path(QStringLiteral("arguments")))).split(u'\n');
    EXPECT_TRUE(arguments.contains(QStringLiteral("--remote-debugging-pipe")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--headless=new")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--user-data-dir=") + profile));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--disable-background-networking")));
    // Compares two booleans: the flag must be there as root and must be missing otherwise.
    EXPECT_EQ(arguments.contains(QStringLiteral("--no-sandbox")), ::geteuid() == 0)
        << "the sandbox is dropped only where Chromium cannot run it, as root";
    for (const QString &argument : arguments)
        EXPECT_FALSE(argument.startsWith(QStringLiteral("--remote-debugging-port"))) << argument.toStdString();
    // The mask leaves only the listed group and other bits; 0 means that none of them is set.
    EXPECT_EQ(QFileInfo(profile).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);

    const pid_t group = browser.processGroup();
    EXPECT_EQ(::getpgid(group), group) << "the browser leads a group of its own";
    browser.stop();
    EXPECT_FALSE(QFileInfo::exists(profile)) << "the profile goes with the browser";
    EXPECT_TRUE(groupGone(group));
}

// However the browser goes, what waits gets nothing, ended() says so, and
// nothing of its group is left.
struct EndRow {
    // Also becomes the end of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char *name;
    const char *command;
};

void PrintTo(const EndRow &row, std::ostream *os)
{
    *os << row.name;
}

class BrowserEnds : public HeadlessBrowserTest, public ::testing::WithParamInterface<EndRow>
{
};

TEST_P(BrowserEnds, WaitingCommandsGetNothingAndTheGroupIsGone)
{
    HeadlessBrowser browser(fakeBrowser());
    // "Hang" never answers and its process stays alive, so only this limit can end the wait. With
    // "Die" the script's exit comes first.
    browser.setAnswerLimit(1s);
    QSignalSpy ended(&browser, &HeadlessBrowser::ended);
    ASSERT_TRUE(browser.start());
    const pid_t group = browser.processGroup();
    const QString profile = browser.userDataFolder();

    Answer waiting;
    browser.send(QString::fromLatin1(GetParam().command), {}, {}, into(waiting));
    ASSERT_TRUE(waitUntil([&] { return waiting.arrived; }));
    EXPECT_FALSE(waiting.result);
    // Checked without a further wait: once the waiting command has its empty reply, the end must
    // already have been announced, exactly once.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(browser.isRunning());
    EXPECT_FALSE(QFileInfo::exists(profile));
    // In the "Hang" row the script has a background sleep of 300 s, so ending the script alone
    // would leave the group in existence.
    EXPECT_TRUE(groupGone(group)) << "helpers the browser started go with it";

    // A command sent after the end still gets its callback, with nothing in it and never from
    // inside send(), so callers need no separate path for it.
    Answer late;
    browser.send(QStringLiteral("Some.command"), {}, {}, into(late));
    EXPECT_FALSE(late.arrived);
    ASSERT_TRUE(waitUntil([&] { return late.arrived; }));
    EXPECT_FALSE(late.result) << "an ended browser answers nothing";
}

INSTANTIATE_TEST_SUITE_P(HeadlessBrowser, BrowserEnds,
                         ::testing::Values(EndRow{"browser_that_dies", "Die"},
                                           EndRow{"browser_that_stops_answering", "Hang"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HeadlessBrowserTest, ProgramIsTheSettingElseChromiumOnPath)
{
    const QString onPath = fakeBrowser();
    const QByteArray savedPath = qgetenv("PATH");
    // The fake's folder comes first, so it wins over a chromium installed in /usr/bin.
    qputenv("PATH", QFile::encodeName(QFileInfo(onPath).absolutePath()) + ":/usr/bin:/bin");
    const QString chosen = writeFile(QStringLiteral("elsewhere/my-chromium"), kFakeBrowser, 0755);
    const QString notRunnable = writeFile(QStringLiteral("elsewhere/plain-file"), "text", 0644);

    struct Row {
        const char *name;
        // nullopt removes the setting and an empty string stores an empty one; both lead to PATH.
        // A setting that names something unusable gives an empty path, with no fallback to PATH.
        std::optional<QString> setting;
        QString expected;
    };
    const Row rows[] = {
        {"no setting: chromium on PATH", std::nullopt, onPath},
        {"empty setting: chromium on PATH", QString(), onPath},
        {"setting names the program", chosen, chosen},
        {"setting names a file that cannot run", notRunnable, QString()},
        {"setting names no file", path(QStringLiteral("missing")), QString()},
        {"setting is not absolute", QStringLiteral("chromium"), QString()},
    };
    for (const Row &row : rows) {
        if (row.setting)
            Defaults::shared().setValue(QStringLiteral("chromiumPath"), *row.setting);
        else
            Defaults::shared().remove(QStringLiteral("chromiumPath"));
        EXPECT_EQ(HeadlessBrowser::programPath(), row.expected) << row.name;
    }
    qputenv("PATH", savedPath);
}

TEST_F(HeadlessBrowserTest, NoProgramStartsNothing)
{
    HeadlessBrowser browser(QString{});
    EXPECT_FALSE(browser.start());
    HeadlessBrowser missing(path(QStringLiteral("no-such-browser")));
    EXPECT_FALSE(missing.start());
    Answer answer;
    // start() failed, yet the command is still answered with nothing, so a caller that waits for
    // its reply is not left hanging.
    missing.send(QStringLiteral("Browser.getVersion"), {}, {}, into(answer));
    ASSERT_TRUE(waitUntil([&] { return answer.arrived; }));
    EXPECT_FALSE(answer.result);
}

TEST_F(HeadlessBrowserTest, InstalledChromiumAnswersOverThePipe)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    // Fails rather than skips without Chromium, so a machine that lacks it cannot pass unnoticed.
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is installed with the build dependencies";
    HeadlessBrowser browser(chromium);
    ASSERT_TRUE(browser.start());
    const pid_t group = browser.processGroup();
    const QString profile = browser.userDataFolder();

    Answer version;
    browser.send(QStringLiteral("Browser.getVersion"), {}, {}, into(version));
    ASSERT_TRUE(waitUntil([&] { return version.arrived; }));
    ASSERT_TRUE(version.result);
    EXPECT_TRUE(version.result->value(QStringLiteral("product")).toString().startsWith(QStringLiteral("Chrome/")));

    // The real counterpart of the fake's "Fail": Chromium refuses an unknown method with an error,
    // which must arrive as an empty result while the browser runs on.
    Answer unknown;
    browser.send(QStringLiteral("No.suchMethod"), {}, {}, into(unknown));
    ASSERT_TRUE(waitUntil([&] { return unknown.arrived; }));
    EXPECT_FALSE(unknown.result);

    browser.stop();
    EXPECT_FALSE(QFileInfo::exists(profile));
    EXPECT_TRUE(groupGone(group)) << "renderers and helpers share the browser's group";
}

} // namespace
