/*
 * Checks how session text becomes file names, scripts and command lines, by writing real files
 * into a sandbox and, in one test, running the result with bash. A script body is built from lines
 * that already carry their own quoting, then written under a cleaned name into a folder that must
 * be private to the user. Writing a script also clears old files from that folder, while writing a
 * plain text file does not. The last two tests touch no files and look only at the strings and
 * links built for resuming a session.
 */
#include "SessionActions.h"

#include "SessionEntry.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SessionActionsTest : public Sandbox
{
protected:
    // Has to resolve to "Imlet/Terminal Scripts", because the clean-up test spells that folder out
    // when it plants its files.
    QString scripts() const { return SessionActions::scriptsFolder(path("Imlet")); }
    // Taken once per test, so the ages given to files and the time handed to writeScript are
    // measured from the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // Moves a file's modification time back from `now`. The file is opened for reading and writing
    // because setFileTime needs an open file and this mode keeps its content. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void age(const QString &file, qint64 seconds)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(now.addSecs(-seconds), QFileDevice::FileModificationTime));
    }
};

TEST_F(SessionActionsTest, GeneratedNamesStayOneComponent)
{
    struct Row {
        const char *what;
        QString name;
        QString file;
    };
    // Slashes and NUL each turn into one hyphen while dots stay: "/../.." becomes "-..-..", which
    // is an odd name but no longer a path.
    const Row rows[] = {
        {"a plain id", "Resume 0b1c2d3e", "Resume 0b1c2d3e"},
        {"slashes of a climbing id", "Resume /../..", "Resume -..-.."},
        {"a NUL", QStringLiteral("Message a") + QChar(u'\0') + "b.md", "Message a-b.md"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(SessionActions::fileName(row.name), row.file);
    }

    // Written where the name says, inside the folder, never above it.
    const SessionActions::Written written =
        SessionActions::writeScript(scripts(), "Resume /../../x", {"true"}, std::nullopt, now);
    // Stop here on failure, as the path checked below means something only once the write has
    // succeeded.
    ASSERT_TRUE(written) << written.error.toStdString();
    EXPECT_EQ(written.path, scripts() + "/Resume -..-..-x.command");
    EXPECT_TRUE(QFileInfo(written.path).isFile());
}

TEST_F(SessionActionsTest, ScriptsAreRunnableInAFolderOnlyTheUserMayChange)
{
    const SessionActions::Written script =
        SessionActions::writeScript(scripts(), "New chat 1A2B3C4D", {"echo hi"}, "/opt/x:/usr/bin", now);
    ASSERT_TRUE(script) << script.error.toStdString();
    // The mask drops the file type bits that st_mode also carries and keeps the permission and
    // special bits, so a stray setuid or sticky bit would fail the comparison too.
    EXPECT_EQ(modeOf(scripts()) & 07777, 0700u);
    EXPECT_EQ(modeOf(script.path) & 07777, 0755u);
    // The given search path is single-quoted and so fixed when the script is written, whereas the
    // wrapper variable is left for bash to expand at run time. Its directory goes in front of the
    // exported path, so the order of these two lines matters.
    EXPECT_EQ(readFile(script.path), "#!/bin/bash -l\n"
                                     "export PATH='/opt/x:/usr/bin'\n"
                                     "[ -x \"$CMUX_CLAUDE_WRAPPER_SHIM\" ] && export PATH=\"${CMUX_CLAUDE_WRAPPER_SHIM%/*}:$PATH\"\n"
                                     "echo hi\n");

    const SessionActions::Written message = SessionActions::writeFile(scripts(), "Message 1.md", "it's $(here)");
    ASSERT_TRUE(message);
    // Text files are stored byte for byte: the quote and the substitution are not escaped here,
    // because quoting belongs to the line that later reads the file.
    EXPECT_EQ(readFile(message.path), "it's $(here)");
    EXPECT_EQ(modeOf(message.path) & 07777, 0600u);

    // A folder someone else could change, or a link to one, gets nothing.
    const QString elsewhere = path("elsewhere");
    QDir().mkpath(elsewhere);
    const QString linked = path("Linked/Terminal Scripts");
    QDir().mkpath(path("Linked"));
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    EXPECT_FALSE(SessionActions::writeScript(linked, "x", {"true"}, std::nullopt, now));
    // The refusal alone would not show that nothing was written through the link first, so the
    // target folder is looked at as well.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    const QString open = path("Open/Terminal Scripts");
    // The mode is set after the folder exists, since the umask would take bits away from a mode
    // given at creation.
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    EXPECT_FALSE(SessionActions::writeFile(open, "x.md", "text"));
    EXPECT_TRUE(QDir(open).isEmpty());

    // Text holding a NUL is refused with a reason instead of being cut short at that character.
    const SessionActions::Written nul =
        SessionActions::writeFile(scripts(), "y.md", QStringLiteral("a") + QChar(u'\0'));
    EXPECT_FALSE(nul);
    EXPECT_FALSE(nul.error.isEmpty());
}

TEST_F(SessionActionsTest, WritingAScriptClearsOutWhatIsOlderThanADay)
{
    QDir().mkpath(scripts());
    const QString old = writeFile("Imlet/Terminal Scripts/Resume old.command", "old");
    const QString oldMessage = writeFile("Imlet/Terminal Scripts/Message old.md", "old");
    const QString recent = writeFile("Imlet/Terminal Scripts/Context recent.md", "recent");
    // One minute on either side of the limit leaves room for a slow run without changing which
    // files count as old.
    age(old, SessionActions::retentionSeconds + 60);
    age(oldMessage, 3 * SessionActions::retentionSeconds);
    age(recent, SessionActions::retentionSeconds - 60);

    // Writing a message file alone keeps everything.
    ASSERT_TRUE(SessionActions::writeFile(scripts(), "Message new.md", "new"));
    EXPECT_TRUE(QFile::exists(old));

    // Writing the script triggers the clean-up, which covers .md files as well as .command files.
    // The new message and the script itself survive because their times are recent.
    ASSERT_TRUE(SessionActions::writeScript(scripts(), "Resume new", {"true"}, std::nullopt, now));
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_FALSE(QFile::exists(oldMessage));
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(scripts() + "/Message new.md"));
    EXPECT_TRUE(QFile::exists(scripts() + "/Resume new.command"));
}

// The lines run as bash runs them: the prompt arrives as the text of its
// file, whatever it holds, and a failed command waits before it ends.
TEST_F(SessionActionsTest, TheLinesHandTextOnUnexpanded)
{
    // Holds what a shell or a tool could misread: a leading hyphen, a single quote, a variable,
    // both forms of command substitution and a line break.
    const QString prompt = "-it's $HOME and $(touch pwned) `touch pwned`\nsecond line";
    const SessionActions::Written file =
        SessionActions::writeFile(scripts(), "Message p.md", SessionActions::promptText(prompt));
    ASSERT_TRUE(file);
    const QString folder = path("x y/it's $(touch pwned)");
    QDir().mkpath(folder);
    // printf repeats its format for each argument, so the folder and the prompt come out in
    // separate brackets; a prompt split into words would give more than two. The closing false
    // sets status 1, which the script has to report and exit with.
    const QStringList body{SessionActions::cdLine(folder),
                           SessionActions::commandLine("printf '[%s]' \"$(pwd)\" " + SessionActions::fileArgument(file.path)
                                                       + "; false")};
    const SessionActions::Written script = SessionActions::writeScript(scripts(), "run", body, "/usr/bin:/bin", now);
    ASSERT_TRUE(script);

    QProcess bash;
    bash.setWorkingDirectory(home());
    bash.start("/bin/bash", {script.path});
    // With its input closed, the wait after a failed command meets end of input instead of holding
    // bash until the timeout.
    bash.closeWriteChannel();
    ASSERT_TRUE(bash.waitForFinished(30000));
    // The space after the second bracket comes from promptText, which keeps the prompt's leading
    // hyphen from being read as an option.
    EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()),
              "[" + folder + "][ " + prompt + "]Imlet: exited with status 1\n");
    EXPECT_EQ(bash.exitCode(), 1);
    // Two places are checked because a substitution could run before the cd or after it.
    EXPECT_FALSE(QFile::exists(path("pwned")));
    EXPECT_FALSE(QFile::exists(folder + "/pwned"));
}

TEST(SessionActionsCommandTest, TheResumeCommandQuotesWhatItCarries)
{
    struct Row {
        const char *what;
        QString provider;
        std::optional<QString> sessionID;
        std::optional<QString> link;
        std::optional<QString> command;
    };
    const QString uuid = "0b1c2d3e-4f5a-4b6c-8d7e-9f0a1b2c3d4e";
    // In the first row the quote in "it's" closes the string, adds an escaped quote and reopens
    // it, giving 'it'\''s'. Ids that fail their provider's form give no command at all, rather
    // than a quoted one: a UUID is wanted for claude, while for codex a leading hyphen, a slash or
    // 65 characters is refused.
    const Row rows[] = {
        {"Claude Code in its folder", "claude", uuid, std::nullopt,
         "cd '/p/it'\\''s' && claude --resume '" + uuid + "'"},
        {"Codex", "codex", "0199a1b2-c3d4", std::nullopt, QString("codex resume '0199a1b2-c3d4'")},
        {"no id: the link", "claude", std::nullopt, "https://claude.ai/chat/1", QString("https://claude.ai/chat/1")},
        {"no id and no link", "codex", std::nullopt, std::nullopt, std::nullopt},
        {"a Claude id that is no UUID", "claude", "x' ; touch pwned", std::nullopt, std::nullopt},
        {"a Codex id read as an option", "codex", "--dangerous", std::nullopt, std::nullopt},
        {"a Codex id with a slash", "codex", "a/b", std::nullopt, std::nullopt},
        {"a Codex id too long", "codex", QString(65, 'a'), std::nullopt, std::nullopt},
        {"a web chat", "chatgpt", "abc", "https://chatgpt.com/c/1", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SessionEntry session;
        session.provider = row.provider;
        session.sessionID = row.sessionID;
        session.link = row.link;
        // The same folder goes in for all rows, yet only the claude command changes into it.
        EXPECT_EQ(SessionActions::resumeCommand(session, "/p/it's"), row.command);
    }
}

TEST(SessionActionsCommandTest, TheCodexLinkCarriesTheIdAsOneSegment)
{
    EXPECT_EQ(SessionActions::codexLink("0199a1b2-c3d4").toString(), "codex://threads/0199a1b2-c3d4");
    // Left unencoded, the slash would split the id into two segments, "?" would start a query and
    // "#" a fragment. Encoded as %2F, %3F and %23 they stay inside one segment.
    const QUrl odd = SessionActions::codexLink("a/b?c#d");
    EXPECT_EQ(odd.toString(QUrl::FullyEncoded), "codex://threads/a%2Fb%3Fc%23d");
    EXPECT_EQ(odd.host(), "threads");
}

}
