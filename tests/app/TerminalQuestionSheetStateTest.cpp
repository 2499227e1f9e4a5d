/*
 * Checks what happens when a session is to be resumed in a terminal and none has been chosen yet.
 * The store holds the resume back as a terminalQuestion; answering the sheet with a tile's index
 * runs it and saves that terminal as the setting, while dismissing it through ContentViewState
 * drops the resume. The fixture fills a sandbox with fake programs and a registry and starts the
 * store on them, and the tests watch launches and the clipboard through recorders. The menu test
 * at the end needs none of this and only compares lists.
 */
#include "TerminalQuestionSheetState.h"

#include "ContentViewState.h"
#include "Defaults.h"
#include "ExternalApps.h"
#include "RegistryStore.h"
#include "SessionTerminalMenu.h"
#include "support/FakeApps.h"
#include "support/RecordingClipboard.h"
#include "support/RecordingLauncher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using App = ExternalApps::App;

const QString kClaudeID = QStringLiteral("5f0c2a51-8d3e-4b7a-9c61-2e4f8a7b3d10");

// A shop imlet with one Claude Code session that recorded no terminal, and
// two terminals that can run scripts installed (plus Warp, which cannot),
// so resuming it has to ask.
class TerminalQuestionSheetStateTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        apps = std::make_unique<FakeApps>(path("apps"));
        apps->addProgram("gnome-terminal");
        apps->addProgram("kgx");
        apps->addProgram("warp-terminal");
        apps->addProgram("claude");
        QDir().mkpath(path("projects/shop"));
        session.id = kClaudeID;
        session.provider = "claude";
        session.sessionID = kClaudeID;
        session.addedAt = session.updatedAt = "2025-03-14T09:26:53.589Z";
        record = commandImlet("shop", "#!/bin/bash\nexit 0\n");
        record.projectPath = path("projects/shop");
        // The list takes a copy of the session, so its fields have to be complete by now; later
        // changes to the member would not reach the record or the registry written from it.
        record.sessions = QList<SessionEntry>{session};
        writeRegistry({record});
        store = startedStore(registryPath());
    }
    void TearDown() override
    {
        // Goes backwards through SetUp: the store ends while the fake programs still exist, and
        // both end before the sandbox they live in.
        store.reset();
        apps.reset();
        Sandbox::TearDown();
    }

    // Keeps the order of the tiles, which matters because a tile's position is the index that
    // answer() takes.
    QStringList tileIDs(const TerminalQuestionSheetState &sheet) const
    {
        QStringList ids;
        for (const QVariant &each : sheet.terminalsForQml())
            ids << each.toMap().value("id").toString();
        return ids;
    }

    std::unique_ptr<FakeApps> apps;
    SessionEntry session;
    ProjectRecord record;
    std::unique_ptr<RegistryStore> store;
};

TEST_F(TerminalQuestionSheetStateTest, TheTilesAreTheInstalledTerminalsThatRunScripts)
{
    TerminalQuestionSheetState sheet;
    EXPECT_EQ(tileIDs(sheet), (QStringList{"org.gnome.Terminal.desktop", "org.gnome.Console.desktop"}))
        << "Warp cannot run scripts, and no other terminal is on PATH";
    EXPECT_EQ(sheet.terminalsForQml().first().toMap().value("name"), "GNOME Terminal");
}

TEST_F(TerminalQuestionSheetStateTest, ATileRunsTheWaitingResumeThereAndIsNotAskedAgain)
{
    // Neither recorder is handed to the store, yet launches show up in this one: it takes effect
    // by existing, so it has to be made before the resume.
    RecordingLauncher launcher;
    RecordingClipboard clipboard;
    ASSERT_TRUE(store->resumeInTerminal(session, record, QStringLiteral("carry on")));
    ASSERT_TRUE(store->terminalQuestion());
    EXPECT_TRUE(launcher.starts.isEmpty());

    TerminalQuestionSheetState sheet;
    sheet.setStore(store.get());
    // Two tiles have the indices 0 and 1, so 2 is just past the end. The refusal must leave the
    // question waiting, or the valid answer after it would have nothing to run.
    EXPECT_FALSE(sheet.answer(2)) << "not a tile";
    ASSERT_TRUE(sheet.answer(1));

    EXPECT_FALSE(store->terminalQuestion());
    ASSERT_EQ(launcher.starts.size(), 1) << store->errorMessage().toStdString();
    // Index 1 is the second tile, org.gnome.Console.desktop, whose program is kgx.
    EXPECT_EQ(launcher.starts[0].program, apps->binFolder() + "/kgx");
    EXPECT_EQ(Defaults::shared().stringValue(ExternalApps::terminalKey), "org.gnome.Console.desktop");
    EXPECT_EQ(ExternalApps::currentTerminal()->name, "GNOME Console") << "the answer is the Terminal setting";
    EXPECT_TRUE(clipboard.copied.isEmpty());

    // The same action again goes straight to the saved terminal.
    store->resumeInTerminal(session, record);
    EXPECT_FALSE(store->terminalQuestion());
    // The recorder keeps adding up, so 2 means one further launch, made without a question in
    // between.
    ASSERT_EQ(launcher.starts.size(), 2);
    EXPECT_EQ(launcher.starts[1].program, apps->binFolder() + "/kgx");
}

// The window closes the sheet through its dismissal, whether by Cancel,
// Escape or a newer sheet; that runs the question's cancel path.
TEST_F(TerminalQuestionSheetStateTest, DismissingDropsTheResumeKeepsThePromptAndSavesNothing)
{
    RecordingLauncher launcher;
    RecordingClipboard clipboard;
    ContentViewState window;
    window.setStore(store.get());
    ASSERT_TRUE(store->resumeInTerminal(session, record, QStringLiteral("carry on")));
    // Nothing opened the sheet by hand: the window's presentation comes from the question waiting
    // in the store, and is empty again once that is gone.
    ASSERT_EQ(window.presentation(), "terminalQuestion");

    window.dismiss("terminalQuestion");

    EXPECT_FALSE(store->terminalQuestion());
    EXPECT_TRUE(launcher.starts.isEmpty());
    // The prompt typed for the dropped resume would otherwise be lost, so it ends up on the
    // clipboard. When a tile is chosen the clipboard stays untouched.
    EXPECT_EQ(clipboard.copied, QStringList{"carry on"});
    EXPECT_FALSE(Defaults::shared().contains(ExternalApps::terminalKey));
    EXPECT_EQ(window.presentation(), "");
}

TEST(SessionTerminalMenuTest, ListsScriptTerminalsOnlyWhenThereIsAChoice)
{
    const App terminal{"x-terminal-emulator", "Terminal", true};
    const App ghostty{"com.mitchellh.ghostty.desktop", "Ghostty", true};
    const App konsole{"org.kde.konsole.desktop", "Konsole", true};
    using Items = QList<SessionTerminalMenu::Item>;
    struct Row {
        const char *what;
        std::optional<App> current;
        QList<App> installed;
        Items items;
    };
    // Items follow the order of the installed list, and fewer than two installed terminals give an
    // empty menu. With terminal and ghostty installed and ghostty current, the result is terminal
    // unchecked, then ghostty checked. A current terminal that is not installed is not added to
    // the list.
    const Row rows[] = {
        {"nothing installed", terminal, {}, {}},
        {"only one terminal: no menu", terminal, {terminal}, {}},
        {"the current one checked", ghostty, {terminal, ghostty}, {{terminal, false}, {ghostty, true}}},
        {"a current one not installed checks none", konsole, {terminal, ghostty}, {{terminal, false}, {ghostty, false}}},
        {"no current terminal", std::nullopt, {ghostty, konsole}, {{ghostty, false}, {konsole, false}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(SessionTerminalMenu::items(row.current, row.installed), row.items);
    }
}

}
