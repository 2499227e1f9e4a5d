/*
 * Checks which editors and terminals ExternalApps reports as installed, which one counts as
 * chosen, and what exactly is launched for a folder or a script. Most tests walk a table of rows:
 * a row's applications and stored choices are set up, the query runs, and its result is compared
 * with the row. Choices live in the shared Defaults and would leak from row to row, so tables that
 * need different applications per row call freshApps(), which clears them. Launches are mostly
 * caught by a RecordingLauncher, while two tests start real programs that write down their
 * arguments. The last test runs the shim line in a real bash and reads back PATH.
 */
#include "ExternalApps.h"

#include "ClaudeShim.h"

#include "Defaults.h"
#include "DesktopEntry.h"
#include "support/FakeApps.h"
#include "support/RecordingLauncher.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using App = ExternalApps::App;

// The fields are the id, the display name and whether the application can run scripts. Some tests
// compare a whole App with these constants, so the names must match the ones ExternalApps reports,
// not the Name= a fake entry carries.
const App kTerminal{"x-terminal-emulator", "Terminal", true};
const App kGnomeTerminal{"org.gnome.Terminal.desktop", "GNOME Terminal", true};
const App kConsole{"org.gnome.Console.desktop", "GNOME Console", true};
const App kGhostty{"com.mitchellh.ghostty.desktop", "Ghostty", true};
// Warp is the terminal here that cannot run scripts, so rows use it to reach the fallback to
// Terminal.
const App kWarp{"dev.warp.Warp.desktop", "Warp", false};
const App kCode{"code.desktop", "Visual Studio Code", false};
const App kZed{"dev.zed.Zed.desktop", "Zed", false};

// Expected whenever no installed terminal is chosen, including when the stored one has been
// uninstalled. It is compared whole, so a change of wording has to be made here too.
const QString kNoChoiceFootnote = "Claude Code sessions reopen in the terminal you saved them from. Imlet notes it "
                                  "when you use /imlet, and it stays on this computer.";

QStringList idsOf(const QList<App> &apps)
{
    QStringList ids;
    for (const App &app : apps)
        ids << app.id;
    return ids;
}

QStringList namesOf(const QList<App> &apps)
{
    QStringList names;
    for (const App &app : apps)
        names << app.name;
    return names;
}

// Joins a list into one string, so that a failed comparison prints it on a single line.
std::string text(const QStringList &list)
{
    return list.join(" | ").toStdString();
}

// Removes the stored choices that rows may have set. A custom editor left behind by one row would
// otherwise turn up in the next row's list.
void clearChoices()
{
    for (const QString &key : {ExternalApps::editorKey, ExternalApps::terminalKey, ExternalApps::customEditorKey})
        Defaults::shared().remove(key);
}

// The Exec line that runs `program` with the files handed over, as a desktop
// file holds it.
QString execOf(const QString &program)
{
    // Two layers are applied from the inside out: execValue() writes the program as an Exec
    // argument, then escapeValue() escapes the whole line for the key file. The %F is added
    // between them, outside the program's own argument, so that it stays a field code. The result
    // of execValue() is used unchecked, so `program` must be one it can express.
    return DesktopEntry::escapeValue(*DesktopEntry::execValue({program}) + QStringLiteral(" %F"));
}

// A program that writes how many arguments it got, then each one in
// brackets, into `out`; only shell built-ins, since PATH holds only fakes.
QByteArray argumentWriter(const QString &out)
{
    // Given the arguments -- and /a b, the file holds three lines: 2, [--] and [/a b]. The braces
    // group the commands so that one redirection takes the count and the arguments together. `out`
    // stands in single quotes in the script, so it must not contain one itself.
    return "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a; do printf '[%s]\\n' \"$a\"; done; } > '" + out.toUtf8()
        + "'\n";
}

// What such a program wrote, once it has written all of it.
QStringList argumentsWritten(const QString &out)
{
    QStringList lines;
    // The shell creates the file before it has finished writing, so a file that opens may still be
    // partial. The count on the first line settles it: a count of 2 is complete at 3 lines, and a
    // count of 0 at one line, which gives an empty list. An argument holding a line break would
    // upset this count.
    const bool complete = waitUntil([&] {
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        return !lines.isEmpty() && lines.size() == lines.first().toInt() + 1;
    });
    // A timeout gives a message instead of an empty list, since an empty list would mean that the
    // program ran without arguments.
    if (!complete)
        return {QStringLiteral("nothing written to ") + out};
    lines.removeFirst();
    return lines;
}

class ExternalAppsTest : public Sandbox
{
protected:
    // Fresh applications for each row of a table, in a folder of their own.
    std::unique_ptr<FakeApps> freshApps()
    {
        // This has to come before the row's own setup, which may store new choices.
        clearChoices();
        // The counter goes up before use, so the folders are apps-1, apps-2 and so on, and
        // programs or entries from an earlier row are not found again.
        return std::make_unique<FakeApps>(path(QStringLiteral("apps-%1").arg(++m_rows)));
    }

private:
    // GoogleTest builds a new fixture object for each test, so the numbering starts over in each
    // of them.
    int m_rows = 0;
};

// One row of the editor table. `install` adds the applications and also stores the choices. An id
// may contain %data%, which stands for the data folder of the row's FakeApps, since that path is
// not known until the row runs.
struct EditorRow {
    const char *what;
    std::function<void(FakeApps &)> install;
    QStringList installed;
    QStringList names;
    // The id currentEditor() should report, or nullopt when no editor is installed.
    std::optional<QString> current;
};

TEST_F(ExternalAppsTest, EditorsAreTheInstalledEntriesThenTheOwnOne)
{
    // These files lie outside the numbered application folders, so one written by an earlier row
    // is still there for later ones. It stays out of their lists because the key that points to it
    // is cleared.
    const QString ownEntry = path("Editors/mine.desktop");
    const QString ownProgram = path("Editors/edit-it");
    const QString broken = path("Editors/broken.desktop");
    const EditorRow rows[] = {
        {"nothing installed", [](FakeApps &) {}, {}, {}, std::nullopt},
        {"an uninstalled choice falls back to the first in table order",
         [](FakeApps &apps) {
             // Zed is added first but listed second, so the order comes from the table and not
             // from installation. Its name is the table's "Zed" too, not the entry's "Zed (local
             // build)".
             apps.addEntry("dev.zed.Zed.desktop", "Zed (local build)");
             apps.addEntry("code.desktop", "Code");
             Defaults::shared().setValue(ExternalApps::editorKey, "cursor.desktop");
         },
         {"code.desktop", "dev.zed.Zed.desktop"}, {"Visual Studio Code", "Zed"}, "code.desktop"},
        {"the stored choice while it is installed",
         [](FakeApps &apps) {
             // Cursor is first in the list, so this row passes only if the stored choice beats the
             // fallback to the first editor.
             apps.addEntry("cursor.desktop", "Cursor");
             apps.addEntry("dev.zed.Zed.desktop", "Zed");
             Defaults::shared().setValue(ExternalApps::editorKey, "dev.zed.Zed.desktop");
         },
         {"cursor.desktop", "dev.zed.Zed.desktop"}, {"Cursor", "Zed"}, "dev.zed.Zed.desktop"},
        {"an editor of several packages goes by the first id found",
         [](FakeApps &apps) {
             // Both ids belong to the same editor. It is listed once, under code_code.desktop,
             // although the other entry was added first.
             apps.addEntry("com.visualstudio.code.desktop", "Code (Flatpak)");
             apps.addEntry("code_code.desktop", "Code (snap)");
         },
         {"code_code.desktop"}, {"Visual Studio Code"}, "code_code.desktop"},
        {"the user's hidden entry hides the system's",
         [](FakeApps &apps) {
             // The user's entry has the same id as the system's and masks it. The lookup must stop
             // there and not go on to the system's entry, which would count as installed.
             apps.addEntry("cursor.desktop", "Cursor");
             apps.addEntry("cursor.desktop", "Cursor", "/bin/true %F", {"Hidden=true"}, FakeApps::Place::user);
         },
         {}, {}, std::nullopt},
        {"the user's own entry is found before the system's",
         [](FakeApps &apps) {
             // No cursor program exists in this row, so the system's entry would count as not
             // installed. Cursor is listed only if the user's entry, which has no TryExec, is
             // looked at first.
             apps.addEntry("cursor.desktop", "Cursor", "/bin/true %F", {"TryExec=cursor"});
             apps.addEntry("cursor.desktop", "Cursor", "/bin/true %F", {}, FakeApps::Place::user);
         },
         {"cursor.desktop"}, {"Cursor"}, "cursor.desktop"},
        {"an entry whose TryExec program is missing is not installed",
         [](FakeApps &apps) {
             apps.addEntry("cursor.desktop", "Cursor", "/bin/true %F", {"TryExec=cursor"});
         },
         {}, {}, std::nullopt},
        {"an entry whose TryExec program is on PATH is",
         [](FakeApps &apps) {
             // The setup is that of the row before plus the program on PATH, so the program alone
             // makes the difference.
             apps.addEntry("cursor.desktop", "Cursor", "/bin/true %F", {"TryExec=cursor"});
             apps.addProgram("cursor");
         },
         {"cursor.desktop"}, {"Cursor"}, "cursor.desktop"},
        {"the own entry comes last under its Name=",
         [this, ownEntry](FakeApps &apps) {
             // No editor choice is stored here. Setting a custom editor adds it to the list, but
             // the current editor is still the first one, code.desktop.
             apps.addEntry("code.desktop", "Code");
             writeFile("Editors/mine.desktop", "[Desktop Entry]\nType=Application\nName=My Editor\nExec=/bin/true %F\n",
                 0644);
             Defaults::shared().setValue(ExternalApps::customEditorKey, ownEntry);
         },
         {"code.desktop", ownEntry}, {"Visual Studio Code", "My Editor"}, "code.desktop"},
        {"the own entry is listed even when it is a known one's file",
         [](FakeApps &apps) {
             // The same file is listed twice: by its id with the table's name, and by its path
             // with the name from the entry. Choosing the path must select the second one, even
             // though both lead to one file.
             const QString file = apps.addEntry("code.desktop", "Code");
             Defaults::shared().setValue(ExternalApps::customEditorKey, file);
             Defaults::shared().setValue(ExternalApps::editorKey, file);
         },
         {"code.desktop", "%data%/applications/code.desktop"}, {"Visual Studio Code", "Code"},
         "%data%/applications/code.desktop"},
        {"an own program keeps its file name",
         [this, ownProgram](FakeApps &) {
             writeFile("Editors/edit-it", "#!/bin/sh\n", 0755);
             Defaults::shared().setValue(ExternalApps::customEditorKey, ownProgram);
             Defaults::shared().setValue(ExternalApps::editorKey, ownProgram);
         },
         {ownProgram}, {"edit-it"}, ownProgram},
        {"an unreadable own entry goes by its file name without .desktop",
         [this, broken](FakeApps &) {
             // A file that does not parse as a desktop entry is still listed, because the user
             // picked it. As the sole editor it is also the current one, without a stored choice.
             writeFile("Editors/broken.desktop", "not a key file\n", 0644);
             Defaults::shared().setValue(ExternalApps::customEditorKey, broken);
         },
         {broken}, {"broken"}, broken},
        {"an own editor that was deleted is gone, and so is its choice",
         [ownProgram](FakeApps &apps) {
             apps.addEntry("dev.zed.Zed.desktop", "Zed");
             // The suffix is needed because an earlier row has already written edit-it, which
             // still exists. With this path the custom editor is missing, and the choice falls
             // back to Zed.
             Defaults::shared().setValue(ExternalApps::customEditorKey, ownProgram + ".deleted");
             Defaults::shared().setValue(ExternalApps::editorKey, ownProgram + ".deleted");
         },
         {"dev.zed.Zed.desktop"}, {"Zed"}, "dev.zed.Zed.desktop"},
    };
    for (const EditorRow &row : rows) {
        SCOPED_TRACE(row.what);
        const auto apps = freshApps();
        row.install(*apps);
        QStringList expected = row.installed;
        // The data folder differs from row to row, so the placeholder is filled in here, after
        // freshApps() has made it. The expected current id gets the same treatment below.
        for (QString &id : expected)
            id.replace("%data%", apps->dataFolder());
        std::optional<QString> current = row.current;
        if (current)
            current->replace("%data%", apps->dataFolder());

        const QList<App> editors = ExternalApps::installedEditors();
        EXPECT_EQ(idsOf(editors), expected) << text(idsOf(editors));
        EXPECT_EQ(namesOf(editors), row.names) << text(namesOf(editors));
        // No editor may claim to run scripts, neither a known one nor the user's own.
        for (const App &editor : editors)
            EXPECT_FALSE(editor.runsScripts);
        const std::optional<App> chosen = ExternalApps::currentEditor();
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->id) : std::nullopt, current);
    }
}

// One row of the terminal table. `scripts` is the part of `installed` that can run scripts, in the
// same order. A `stored` of nullopt leaves the key unset.
struct TerminalRow {
    const char *what;
    QStringList programs;
    std::optional<QString> stored;
    QStringList installed;
    QStringList scripts;
    // There is no fallback to the first installed terminal, unlike with editors: a missing or
    // uninstalled choice gives nullopt, which is Automatic.
    std::optional<QString> current;
    QString footnote;
};

TEST_F(ExternalAppsTest, TerminalsAreTheirProgramsOnPath)
{
    // The second row names its programs as xterm, kgx, warp-terminal, x-terminal-emulator but
    // expects Terminal, GNOME Console, Warp, xterm, so the order of the result is the table's.
    // Warp is missing from that row's scripts list.
    const TerminalRow rows[] = {
        {"none installed", {}, std::nullopt, {}, {}, std::nullopt, kNoChoiceFootnote},
        {"programs on PATH, listed in table order",
         {"xterm", "kgx", "warp-terminal", "x-terminal-emulator"},
         std::nullopt,
         {"x-terminal-emulator", "org.gnome.Console.desktop", "dev.warp.Warp.desktop", "debian-xterm.desktop"},
         {"x-terminal-emulator", "org.gnome.Console.desktop", "debian-xterm.desktop"},
         std::nullopt,
         kNoChoiceFootnote},
        {"a chosen terminal that runs scripts",
         {"ghostty", "x-terminal-emulator"},
         "com.mitchellh.ghostty.desktop",
         {"x-terminal-emulator", "com.mitchellh.ghostty.desktop"},
         {"x-terminal-emulator", "com.mitchellh.ghostty.desktop"},
         "com.mitchellh.ghostty.desktop",
         "Claude Code sessions always reopen in Ghostty."},
        {"Warp opens folders only",
         {"warp-terminal"},
         "dev.warp.Warp.desktop",
         {"dev.warp.Warp.desktop"},
         {},
         "dev.warp.Warp.desktop",
         "Warp opens project folders. Sessions reopen in Terminal, since Warp can't run Imlet's scripts."},
        {"a chosen terminal that was uninstalled is Automatic",
         {"kgx"},
         "org.gnome.Terminal.desktop",
         {"org.gnome.Console.desktop"},
         {"org.gnome.Console.desktop"},
         std::nullopt,
         kNoChoiceFootnote},
        {"the empty choice is Automatic", {"kgx"}, "", {"org.gnome.Console.desktop"},
         {"org.gnome.Console.desktop"}, std::nullopt, kNoChoiceFootnote},
    };
    for (const TerminalRow &row : rows) {
        SCOPED_TRACE(row.what);
        const auto apps = freshApps();
        // No desktop entries are added for this table, so a terminal has to be recognised by its
        // program alone.
        for (const QString &program : row.programs)
            apps->addProgram(program);
        if (row.stored)
            Defaults::shared().setValue(ExternalApps::terminalKey, *row.stored);

        EXPECT_EQ(idsOf(ExternalApps::installedTerminals()), row.installed)
            << text(idsOf(ExternalApps::installedTerminals()));
        EXPECT_EQ(idsOf(ExternalApps::scriptTerminals()), row.scripts);
        const std::optional<App> chosen = ExternalApps::currentTerminal();
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->id) : std::nullopt, row.current);
        EXPECT_EQ(ExternalApps::terminalFootnote(), row.footnote);
    }
}

// The pickers show each application with the icon its desktop entry names.
TEST_F(ExternalAppsTest, TheIconComesFromTheDesktopEntry)
{
    // One set of applications serves the whole table, since the rows only read from it.
    FakeApps apps(path("apps"));
    apps.addProgram("gnome-terminal");
    apps.addEntry("org.gnome.Terminal.desktop", "Terminal", "gnome-terminal", {"Icon=org.gnome.Terminal"});
    apps.addEntry("code.desktop", "Code", "/bin/true %F", {}, FakeApps::Place::user);
    apps.addProgram("x-terminal-emulator");
    const QString own = writeFile("Editors/mine.desktop",
                                  "[Desktop Entry]\nType=Application\nName=Mine\nExec=/bin/true %F\n"
                                  "Icon=/opt/mine/icon.png\n",
                                  0644);
    const QString program = writeFile("Editors/edit-it", "#!/bin/sh\n", 0755);
    struct Row {
        const char *what;
        App app;
        QString icon;
    };
    // A known application is looked up by its id and an own one by its path. The icon value is
    // passed on as the entry has it, whether a theme name or an absolute file path.
    const Row rows[] = {
        {"a terminal's entry", kGnomeTerminal, "org.gnome.Terminal"},
        {"an entry that names no icon", kCode, ""},
        {"Terminal has no entry", kTerminal, ""},
        {"an own desktop entry", App{own, "Mine", false}, "/opt/mine/icon.png"},
        {"an own program", App{program, "edit-it", false}, ""},
        {"an application that is not installed", kZed, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ExternalApps::iconName(row.app), row.icon);
    }
}

TEST_F(ExternalAppsTest, AProgramWithoutItsRunBitIsNoTerminal)
{
    FakeApps apps(path("apps"));
    // setPermissions() replaces the whole set, which leaves the file in place but not executable.
    // What the test sees therefore depends on the run bit and not on a missing file.
    QFile::setPermissions(apps.addProgram("kgx"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(ExternalApps::installedTerminals().isEmpty());
    EXPECT_FALSE(ExternalApps::url(kConsole));
}

// The middle fields are the arguments of terminal(), in order. An `expected` of nullopt means that
// no terminal could be settled on and the user has to be asked.
struct SavedSessionRow {
    const char *what;
    std::optional<App> chosen;
    std::optional<QString> saved;
    QStringList candidates;
    QList<App> installed;
    std::optional<App> expected;
};

// The list of installed terminals is passed in, so no fixture or fake applications are needed. The
// suite has its own name because GoogleTest does not allow TEST and TEST_F to share one.
TEST(ExternalAppsTerminalTest, ASavedSessionReopensInTheTerminalItCameFrom)
{
    // The rows follow the order of precedence: the settings' choice, the saved terminal if
    // installed, the first installed candidate, then a sole installed terminal. In the last row
    // neither iterm.desktop nor kitty.desktop is installed and two others are, so the result is
    // nullopt. With nothing installed it is Terminal, not a question.
    const SavedSessionRow rows[] = {
        {"the settings' choice wins", kGhostty, kConsole.id, {kConsole.id}, {kConsole, kGhostty}, kGhostty},
        {"a chosen terminal that cannot run scripts means Terminal", kWarp, std::nullopt, {}, {kConsole}, kTerminal},
        {"nothing known and two installed: the user is asked", std::nullopt, std::nullopt, {}, {kTerminal, kConsole},
         std::nullopt},
        {"nothing known and one installed: that one", std::nullopt, std::nullopt, {}, {kTerminal}, kTerminal},
        {"nothing installed: Terminal", std::nullopt, std::nullopt, {}, {}, kTerminal},
        {"a saved terminal that is gone gives way to an installed candidate", std::nullopt, kGnomeTerminal.id,
         {kConsole.id}, {kTerminal, kConsole}, kConsole},
        {"the saved terminal before the candidates", std::nullopt, kGhostty.id, {kConsole.id},
         {kConsole, kGhostty}, kGhostty},
        {"candidates in their order, not the installed list's", std::nullopt, std::nullopt,
         {"kitty.desktop", kGhostty.id, kConsole.id}, {kConsole, kGhostty}, kGhostty},
        {"no candidate installed among several: the user is asked", std::nullopt, "iterm.desktop",
         {"kitty.desktop"}, {kConsole, kGhostty}, std::nullopt},
    };
    for (const SavedSessionRow &row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<App> found = ExternalApps::terminal(row.chosen, row.saved, row.candidates, row.installed);
        // Comparing ids first gives a readable failure message. The next check covers the name and
        // the script flag as well.
        EXPECT_EQ(found ? found->id.toStdString() : "nothing", row.expected ? row.expected->id.toStdString() : "nothing");
        EXPECT_EQ(found, row.expected);
    }
}

TEST_F(ExternalAppsTest, TheOwnEditorIsStoredAsPickedAndChosen)
{
    FakeApps apps(path("apps"));
    apps.addEntry("code.desktop", "Code");

    // A cancelled pick changes nothing.
    EXPECT_FALSE(ExternalApps::chooseCustomEditor(QString()));
    // Checking for the key itself, not its value, also catches a cancelled pick that stores an
    // empty choice.
    EXPECT_FALSE(Defaults::shared().contains(ExternalApps::customEditorKey));
    EXPECT_FALSE(Defaults::shared().contains(ExternalApps::editorKey));

    // The entry also carries a German name, and the plain Name= is the one expected back.
    const QString picked = writeFile("Editors/Helix.desktop",
                                     "[Desktop Entry]\nType=Application\nName=Helix\nName[de]=Helix-Editor\n"
                                     "Exec=/bin/true %F\n",
                                     0644);
    const std::optional<App> own = ExternalApps::chooseCustomEditor(picked);
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, (App{picked, "Helix", false}));
    EXPECT_EQ(Defaults::shared().stringValue(ExternalApps::customEditorKey), picked);
    // The pick must become the current editor at once, although code.desktop is installed and
    // comes earlier in the list.
    EXPECT_EQ(ExternalApps::currentEditor(), own);
    EXPECT_EQ(ExternalApps::installedEditors().last(), *own);

    // Picked, then gone before it was read back: nothing, and the keys stay.
    const QString vanished = path("Editors/vanished");
    EXPECT_FALSE(ExternalApps::chooseCustomEditor(vanished));
    EXPECT_EQ(Defaults::shared().stringValue(ExternalApps::editorKey), vanished);
    // The stored choice points to a file that does not exist, so the first installed editor takes
    // over. Keeping the key and ignoring it when reading are separate steps.
    EXPECT_EQ(ExternalApps::currentEditor(), kCode);
}

// A successful row fills in either `entry` and `uri` or `program` and its fields, never both. When
// `opened` is false both stay empty, and the test then checks that nothing was launched at all.
struct OpenRow {
    const char *what;
    std::optional<App> app;
    QString folder;
    bool opened;
    // What was handed on: a desktop entry with its one URI, or a program
    // with its arguments and working folder.
    QString entry;
    QString uri;
    QString program;
    QStringList arguments;
    // Empty when the program is started without a working folder of its own.
    QString workingFolder;
};

TEST_F(ExternalAppsTest, OpeningHandsTheAbsoluteFolderToTheApplication)
{
    FakeApps apps(path("apps"));
    apps.addEntry("code.desktop", "Code");
    const QString kgx = apps.addProgram("kgx");
    const QString terminal = apps.addProgram("x-terminal-emulator");
    const QString ownProgram = writeFile("Editors/edit-it", "#!/bin/sh\n", 0755);
    const QString ownEntry = writeFile("Editors/mine.desktop",
                                       "[Desktop Entry]\nType=Application\nName=Mine\nExec=/bin/true %F\n", 0644);
    // The space in the name would show up a path that gets split on its way to the application.
    QDir().mkpath(path("project one"));
    const QString project = home() + "/project one";
    // This folder is deliberately not created. Its name starts with a dash, which a program could
    // take for an option if the path were not handed over in full.
    const QString missing = home() + "/-not there yet";
    // Kept as a string in the table and turned back into a QUrl for the comparison, so URLs are
    // compared and not their spelling.
    const QString projectUri = QUrl::fromLocalFile(project).toString();

    // GNOME Console gets the folder twice, as an argument and as its working folder. When the
    // folder is missing it gets just the argument, because a process cannot be started in a folder
    // that does not exist. Terminal takes no folder argument and depends on the working folder,
    // while an own program gets the argument alone.
    const OpenRow rows[] = {
        {"an editor gets the folder's URI, tilde expanded", kCode, "~/project one", true, "code.desktop", projectUri,
         {}, {}, {}},
        {"a folder that does not exist is still handed on", kCode, "~/-not there yet", true, "code.desktop",
         QUrl::fromLocalFile(missing).toString(), {}, {}, {}},
        {"no application", std::nullopt, project, false, {}, {}, {}, {}, {}},
        {"an editor that is not installed", kZed, project, false, {}, {}, {}, {}, {}},
        {"a terminal is started in the folder and told it", kConsole, "~/project one", true, {}, {}, kgx,
         {"--working-directory=" + project}, project},
        {"Terminal only reads the folder it starts in", kTerminal, project, true, {}, {}, terminal, {}, project},
        {"a terminal is not started in a folder that is not there", kConsole, "~/-not there yet", true, {}, {}, kgx,
         {"--working-directory=" + missing}, {}},
        {"an own program gets the folder as its one argument", App{ownProgram, "edit-it", false}, "~/project one",
         true, {}, {}, ownProgram, {project}, {}},
        {"an own desktop entry is launched by its file", App{ownEntry, "Mine", false}, "~/project one", true,
         ownEntry, projectUri, {}, {}, {}},
    };
    for (const OpenRow &row : rows) {
        SCOPED_TRACE(row.what);
        // The launcher is not passed to open(): it takes effect by existing, so it has to be
        // constructed first. A new one per row also means that the counts below belong to this
        // row.
        RecordingLauncher launcher;
        EXPECT_EQ(ExternalApps::open(row.folder, row.app), row.opened);
        if (!row.entry.isEmpty()) {
            // An ASSERT, because the lines below index the first launch and must not run when
            // there is none.
            ASSERT_EQ(launcher.launches.size(), 1);
            EXPECT_EQ(launcher.launches[0].entry, row.entry);
            EXPECT_EQ(launcher.launches[0].uris, QList<QUrl>{QUrl(row.uri)});
        } else {
            EXPECT_TRUE(launcher.launches.isEmpty());
        }
        if (!row.program.isEmpty()) {
            ASSERT_EQ(launcher.starts.size(), 1);
            EXPECT_EQ(launcher.starts[0].program, row.program);
            EXPECT_EQ(launcher.starts[0].arguments, row.arguments) << text(launcher.starts[0].arguments);
            EXPECT_EQ(launcher.starts[0].folder, row.workingFolder);
        } else {
            EXPECT_TRUE(launcher.starts.isEmpty());
        }
    }

    // Code is installed, so open() finds the application and gets as far as launching it. The
    // false result must come from the failed launch.
    RecordingLauncher failing;
    failing.succeeds = false;
    EXPECT_FALSE(ExternalApps::open(project, kCode)) << "GIO says when it could not start the editor";
}

// Once for real: GIO reads the entry's Exec line and starts the program with
// the folder, which arrives whole whatever its name holds.
TEST_F(ExternalAppsTest, GioStartsTheEditorWithTheFolderAsOneArgument)
{
    FakeApps apps(path("apps"));
    const QString out = path("arguments");
    // The space in the program's own path puts the quoting done by execOf() to the test as well.
    const QString editor = writeFile("Programs/fake code", argumentWriter(out), 0755);
    apps.addEntry("code.desktop", "Code", execOf(editor));
    // A shell that parsed this name would split it at the spaces and turn $(echo no) into no. The
    // leading dash checks that the program gets an absolute path, which begins with a slash.
    QDir().mkpath(path("-my project $(echo no) 'x'"));

    ASSERT_TRUE(ExternalApps::open("~/-my project $(echo no) 'x'", kCode));
    EXPECT_EQ(argumentsWritten(out), QStringList{"[" + home() + "/-my project $(echo no) 'x']"});
}

// `program` is a bare file name here, and the test puts the row's program folder in front of it.
struct RunRow {
    const char *what;
    QStringList programs;
    std::optional<App> app;
    // The program started and its arguments, "S" standing for the script.
    QString program;
    QStringList arguments;
};

TEST_F(ExternalAppsTest, EachTerminalIsHandedTheScriptAsOneArgument)
{
    // Terminals differ in what comes before the script: -e, -x, --, start -- or nothing. Terminal
    // alone is given /bin/bash -l to run it with. In the closing rows the application cannot be
    // used, or none is given, and Terminal steps in, even where kgx is installed too.
    const RunRow rows[] = {
        {"Terminal runs it in a login bash", {"x-terminal-emulator"}, kTerminal, "x-terminal-emulator",
         {"-e", "/bin/bash", "-l", "S"}},
        {"GNOME Terminal", {"gnome-terminal"}, kGnomeTerminal, "gnome-terminal", {"--", "S"}},
        {"GNOME Console", {"kgx"}, kConsole, "kgx", {"--", "S"}},
        {"Ghostty", {"ghostty"}, kGhostty, "ghostty", {"-e", "S"}},
        {"Konsole", {"konsole"}, App{"org.kde.konsole.desktop", "Konsole", true}, "konsole", {"-e", "S"}},
        {"Xfce Terminal takes -x", {"xfce4-terminal"}, App{"xfce4-terminal.desktop", "Xfce Terminal", true},
         "xfce4-terminal", {"-x", "S"}},
        {"Tilix takes -x", {"tilix"}, App{"com.gexperts.Tilix.desktop", "Tilix", true}, "tilix", {"-x", "S"}},
        {"Terminator takes -x", {"terminator"}, App{"terminator.desktop", "Terminator", true}, "terminator",
         {"-x", "S"}},
        {"kitty", {"kitty"}, App{"kitty.desktop", "kitty", true}, "kitty", {"S"}},
        {"Alacritty", {"alacritty"}, App{"Alacritty.desktop", "Alacritty", true}, "alacritty", {"-e", "S"}},
        {"WezTerm", {"wezterm"}, App{"org.wezfurlong.wezterm.desktop", "WezTerm", true}, "wezterm",
         {"start", "--", "S"}},
        {"foot", {"foot"}, App{"foot.desktop", "foot", true}, "foot", {"S"}},
        {"xterm", {"xterm"}, App{"debian-xterm.desktop", "xterm", true}, "xterm", {"-e", "S"}},
        {"Warp cannot run scripts: Terminal does", {"warp-terminal", "x-terminal-emulator"}, kWarp,
         "x-terminal-emulator", {"-e", "/bin/bash", "-l", "S"}},
        {"an editor means Terminal", {"x-terminal-emulator"}, kCode, "x-terminal-emulator",
         {"-e", "/bin/bash", "-l", "S"}},
        {"no application means Terminal", {"x-terminal-emulator", "kgx"}, std::nullopt, "x-terminal-emulator",
         {"-e", "/bin/bash", "-l", "S"}},
        {"a terminal that is gone means Terminal", {"x-terminal-emulator"}, kGnomeTerminal, "x-terminal-emulator",
         {"-e", "/bin/bash", "-l", "S"}},
    };
    // No file is written at this path, so run() has to pass it on without looking for it. The
    // spaces would reveal any splitting.
    const QString script = path("Imlet/Terminal Scripts/Resume 1a2b3c4d.command");
    for (const RunRow &row : rows) {
        SCOPED_TRACE(row.what);
        const auto apps = freshApps();
        for (const QString &program : row.programs)
            apps->addProgram(program);
        RecordingLauncher launcher;
        QString error;
        EXPECT_TRUE(ExternalApps::run(script, row.app, &error)) << error.toStdString();
        ASSERT_EQ(launcher.starts.size(), 1);
        EXPECT_EQ(launcher.starts[0].program, apps->binFolder() + "/" + row.program);
        QStringList expected = row.arguments;
        // Just an argument that is exactly S is replaced, so the script path with its spaces
        // remains a single list element.
        for (QString &argument : expected) {
            if (argument == "S")
                argument = script;
        }
        EXPECT_EQ(launcher.starts[0].arguments, expected) << text(launcher.starts[0].arguments);
        // Scripts go through a direct program start, not through a desktop entry.
        EXPECT_TRUE(launcher.launches.isEmpty());
    }
}

TEST_F(ExternalAppsTest, AScriptThatFindsNoTerminalSaysSo)
{
    {
        // The block ends the launcher's lifetime before the next case makes its own with different
        // settings.
        SCOPED_TRACE("no terminal at all");
        const auto apps = freshApps();
        // Warp is installed but cannot run scripts, and the Terminal that would stand in for it is
        // missing, so nothing is left to start.
        apps->addProgram("warp-terminal");
        RecordingLauncher launcher;
        QString error;
        EXPECT_FALSE(ExternalApps::run(path("x.command"), kWarp, &error));
        EXPECT_EQ(error, "Imlet couldn't open a terminal. No terminal app was found on this computer.");
        EXPECT_TRUE(launcher.starts.isEmpty());
    }
    {
        SCOPED_TRACE("a terminal that does not start");
        const auto apps = freshApps();
        apps->addProgram("gnome-terminal");
        RecordingLauncher launcher;
        // The program is found this time but its start fails. The message must name the terminal
        // and differ from the one for no terminal at all.
        launcher.succeeds = false;
        QString error;
        EXPECT_FALSE(ExternalApps::run(path("x.command"), kGnomeTerminal, &error));
        EXPECT_EQ(error, "Imlet couldn't open GNOME Terminal. It would not start.");
    }
    {
        SCOPED_TRACE("a script path with a tilde reaches the terminal whole");
        const auto apps = freshApps();
        apps->addProgram("kgx");
        RecordingLauncher launcher;
        // No shell takes part that would expand the tilde, so run() has to do it before the path
        // becomes an argument.
        ASSERT_TRUE(ExternalApps::run("~/Terminal Scripts/New chat.command", kConsole));
        ASSERT_EQ(launcher.starts.size(), 1);
        EXPECT_EQ(launcher.starts[0].arguments, (QStringList{"--", home() + "/Terminal Scripts/New chat.command"}));
    }
}

// Once for real: the terminal is a program started with its arguments, never
// a command line a shell would split.
TEST_F(ExternalAppsTest, TheTerminalProgramGetsTheScriptWhole)
{
    FakeApps apps(path("apps"));
    const QString out = path("arguments");
    // The fake terminal is a real script that records what it is given, and no RecordingLauncher
    // exists here to catch the start.
    apps.addProgram("gnome-terminal", argumentWriter(out));
    // The apostrophe, the spaces and $(here) would each be changed or break the command if a shell
    // parsed the path. The output path is kept apart from it, since argumentWriter() could not
    // quote an apostrophe.
    const QString script = path("Terminal Scripts/Resume it's $(here).command");
    QString error;
    ASSERT_TRUE(ExternalApps::run(script, kGnomeTerminal, &error)) << error.toStdString();
    EXPECT_EQ(argumentsWritten(out), (QStringList{"[--]", "[" + script + "]"}));
}

TEST_F(ExternalAppsTest, TheShimLinePutsTheShimsFolderFirstOnPath)
{
    // The folder's name has a space, so the shim line must quote what it puts on PATH. The folder
    // goes in front, not the file: the result begins with the path of "cmux bin".
    const QString shim = writeFile("cmux bin/claude", "#!/bin/sh\n", 0755);
    // The same kind of file without a run bit, which must leave PATH as it was.
    const QString plain = writeFile("plain/claude", "#!/bin/sh\n", 0644);
    struct Row {
        const char *what;
        std::optional<QString> shim;
        QString path;
    };
    const Row rows[] = {
        {"an executable shim", shim, home() + "/cmux bin:/usr/bin:/bin"},
        {"a shim without its run bit", plain, "/usr/bin:/bin"},
        {"no shim", std::nullopt, "/usr/bin:/bin"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Starts out empty and not as a copy of the test's own environment, so a shim variable or
        // PATH set outside cannot affect the result.
        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/bin:/bin");
        if (row.shim)
            environment.insert("CMUX_CLAUDE_WRAPPER_SHIM", *row.shim);
        QProcess bash;
        bash.setProcessEnvironment(environment);
        // The second line runs in the same shell, so it sees the PATH that the shim line left
        // behind. printf adds no line break, which lets the output be compared as it is.
        bash.start("/bin/bash", {"-c", claudeShimLine() + "\nprintf %s \"$PATH\""});
        ASSERT_TRUE(bash.waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(bash.readAllStandardOutput()), row.path);
    }
}

}
