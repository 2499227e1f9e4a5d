/*
 * Checks that a prompt for an AI tool reaches it through a script opened in a terminal. AskAI::run
 * writes the script, looks for the terminal among the applications and starts it; here the
 * applications are fakes and the launcher only records what it is asked to start. The first test
 * then runs the recorded script itself to see what the tool receives. The second goes through the
 * ways of failing and expects an error each time.
 */
#include "AskAITerminal.h"

#include "AskAI.h"
#include "support/FakeApps.h"
#include "support/RecordingLauncher.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The display name matters here: it is the one that the error for a failed start has to carry.
const ExternalApps::App kGnomeTerminal{"org.gnome.Terminal.desktop", "GNOME Terminal", true};

class AskAITerminalTest : public Sandbox
{
protected:
    QString scriptsParent() const { return path("data"); }
    // Hidden files are listed too, so a leftover under a dotted name would be noticed. A folder
    // that does not exist gives an empty list.
    QStringList scriptsWritten() const
    {
        return QDir(AskAI::scriptFolder(scriptsParent())).entryList(QDir::Files | QDir::Hidden);
    }
};

// The terminal is handed the script as one argument of a list, never a line
// for a shell, and what it would run starts the tool with the prompt.
TEST_F(AskAITerminalTest, TheTerminalIsStartedWithTheScriptAsOneArgument)
{
    FakeApps apps(path("apps"));
    const QString terminal = apps.addProgram("gnome-terminal");
    const QString out = path("tool-saw");
    // This tool saves its working folder and each argument, ending each with a NUL, because a
    // prompt may hold line breaks and could not be split on them.
    const QString tool =
        writeFile("tools/claude", "#!/bin/sh\nprintf '%s\\0' \"$(pwd -P)\" \"$@\" > '" + out.toUtf8() + "'\n", 0755);
    const QString folder = path("my 'project' $(touch pwned)");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString prompt = AskAI::prompt(AskAI::Tool::claude, folder, "Shop");

    RecordingLauncher launcher;
    QString error;
    ASSERT_TRUE(AskAI::run(tool, prompt, folder, scriptsParent(), kGnomeTerminal, &error)) << error.toStdString();
    // One start and one script, so the first entry of each list is the one meant below.
    ASSERT_EQ(launcher.starts.size(), 1);
    ASSERT_EQ(scriptsWritten().size(), 1);
    const QString script = AskAI::scriptFolder(scriptsParent()) + "/" + scriptsWritten().first();
    EXPECT_EQ(launcher.starts[0].program, terminal);
    EXPECT_EQ(launcher.starts[0].arguments, (QStringList{"--", script}));

    // What GNOME Terminal does with "-- S": runs S, whose first line asks
    // for a login bash.
    QProcess run;
    run.setWorkingDirectory(home());
    // Run by its path from the home folder, so the project folder seen by the tool can only come
    // from the script.
    run.start(script, {});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0);
    QFile saw(out);
    ASSERT_TRUE(saw.open(QIODevice::ReadOnly));
    // Exactly two pieces mean that the prompt arrived as a single argument. Skipping empty parts
    // drops the piece after the last NUL.
    EXPECT_EQ(QString::fromUtf8(saw.readAll()).split(QChar(0), Qt::SkipEmptyParts), (QStringList{folder, prompt}));
    EXPECT_FALSE(QFile::exists(path("pwned")));
    EXPECT_FALSE(QFile::exists(folder + "/pwned"));
    // The script was there before the run, so it is the run that removes it.
    EXPECT_TRUE(scriptsWritten().isEmpty());
}

TEST_F(AskAITerminalTest, AScriptNoTerminalRunsIsNotLeftBehind)
{
    {
        FakeApps apps(path("apps"));
        apps.addProgram("gnome-terminal");
        RecordingLauncher launcher;
        // The terminal exists but its start fails, after the script has been written; the script
        // then has to be deleted again.
        launcher.succeeds = false;
        QString error;
        EXPECT_FALSE(AskAI::run("/usr/bin/true", "p", home(), scriptsParent(), kGnomeTerminal, &error));
        EXPECT_EQ(error, "Imlet couldn't open GNOME Terminal. It would not start.");
        EXPECT_TRUE(scriptsWritten().isEmpty());
    }
    {
        // No terminal is registered here, so the attempt ends before the launcher is asked for
        // anything.
        FakeApps none(path("no-apps"));
        RecordingLauncher launcher;
        QString error;
        EXPECT_FALSE(AskAI::run("/usr/bin/true", "p", home(), scriptsParent(), kGnomeTerminal, &error));
        EXPECT_TRUE(error.startsWith("Imlet couldn't open a terminal.")) << error.toStdString();
        EXPECT_TRUE(launcher.starts.isEmpty());
        EXPECT_TRUE(scriptsWritten().isEmpty());
    }
    {
        // A script that cannot be written opens nothing.
        FakeApps apps(path("apps-2"));
        apps.addProgram("gnome-terminal");
        RecordingLauncher launcher;
        QString error;
        // The NUL in the prompt makes writing fail although a terminal is available, which shows
        // that the script is written before anything is started.
        EXPECT_FALSE(AskAI::run("/usr/bin/true", QString("p") + QChar(0), home(), scriptsParent(), kGnomeTerminal,
                                &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(launcher.starts.isEmpty());
    }
}

}
