/*
 * Checks the menu in two halves: which items it holds for a record, and what perform() does when
 * an item is chosen. The first half needs only a record and an optional address. The second uses a
 * real store and window state over a sandbox registry, with recording fakes for the clipboard, the
 * opener and the launcher, so a test reads what reached them. open() has to load a record before
 * perform() can be used on it.
 */
#include "ImletMenu.h"

#include "ContentViewState.h"
#include "Defaults.h"
#include "ExternalApps.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "support/FakeApps.h"
#include "support/FreePort.h"
#include "support/RecordingClipboard.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The titles of a menu, a separator written as "—".
QStringList titles(const QList<ImletMenu::Item> &items)
{
    // Separators stay in the list, so a missing, misplaced or extra one fails the comparison as a
    // wrong title would.
    QStringList list;
    for (const ImletMenu::Item &item : items)
        list << (item.isSeparator() ? QStringLiteral("—") : item.title);
    return list;
}

// The default folder is the one SetUp creates for the action tests; an empty `projectPath` gives
// an imlet without a folder.
ProjectRecord imlet(LaunchKind kind, const QString &target, const QString &projectPath = QStringLiteral("~/notes"))
{
    return ProjectRecord(QUuid::createUuid(), QStringLiteral("Notes"), QString(), QStringLiteral("Codex"), projectPath,
                         LaunchAction{kind, target}, std::nullopt, std::nullopt, false,
                         QStringLiteral("2025-03-01T09:00:00.000Z"), QStringLiteral("2025-03-01T09:00:00.000Z"));
}

// The address is handed in, so the menu of a running imlet can be checked without starting a
// process.
TEST(ImletMenu, HoldsOnlyTheItemsThatApply)
{
    const QUrl address(QStringLiteral("http://localhost:5173/"));
    // Differs from the stopped command below only in its mark, so only the last title may differ.
    ProjectRecord favourite = imlet(LaunchKind::command, QStringLiteral("/p/Start.command"));
    favourite.isFavorite = true;
    struct Case {
        const char *what;
        ProjectRecord record;
        std::optional<QUrl> address;
        QStringList titles;
    };
    // The rules behind the lists: the editor, the terminal and Copy Path need a folder, Copy Link
    // needs a link, Copy Address needs an address, and Show in Files is absent for links. With
    // nothing to launch, Add to App Menu… goes too. When the copy group is empty, the separators
    // on both sides of it stay, hence two in a row.
    const Case cases[] = {
        {"a stopped command",
         imlet(LaunchKind::command, QStringLiteral("/p/Start.command")), std::nullopt,
         {"Edit Imlet", "Open in Editor", "Open in Terminal", "Add to App Menu…", "Show in Files", "—", "Copy Path",
          "—", "Add to Favorites"}},
        {"a running command with an address",
         imlet(LaunchKind::command, QStringLiteral("/p/Start.command")), address,
         {"Edit Imlet", "Open in Editor", "Open in Terminal", "Add to App Menu…", "Show in Files", "—",
          "Copy Address", "Copy Path", "—", "Add to Favorites"}},
        {"a link with no folder",
         imlet(LaunchKind::url, QStringLiteral("https://example.com/"), QString()), std::nullopt,
         {"Edit Imlet", "Add to App Menu…", "—", "Copy Link", "—", "Add to Favorites"}},
        {"a link with a folder",
         imlet(LaunchKind::url, QStringLiteral("https://example.com/")), std::nullopt,
         {"Edit Imlet", "Open in Editor", "Open in Terminal", "Add to App Menu…", "—", "Copy Path", "Copy Link", "—",
          "Add to Favorites"}},
        {"a file",
         imlet(LaunchKind::file, QStringLiteral("~/notes/index.html")), std::nullopt,
         {"Edit Imlet", "Open in Editor", "Open in Terminal", "Add to App Menu…", "Show in Files", "—", "Copy Path",
          "—", "Add to Favorites"}},
        {"nothing to launch and no folder",
         imlet(LaunchKind::none, QString(), QString()), std::nullopt,
         {"Edit Imlet", "Show in Files", "—", "—", "Add to Favorites"}},
        {"a favourite", favourite, std::nullopt,
         {"Edit Imlet", "Open in Editor", "Open in Terminal", "Add to App Menu…", "Show in Files", "—", "Copy Path",
          "—", "Remove from Favorites"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<ImletMenu::Item> items = ImletMenu::items(c.record, c.address);
        EXPECT_EQ(titles(items), c.titles);
        for (const ImletMenu::Item &item : items) {
            // An item that does not apply is left out, not greyed, so whatever is in the list must
            // be enabled.
            EXPECT_TRUE(item.enabled) << item.title.toStdString();
            EXPECT_FALSE(item.destructive) << item.title.toStdString();
        }
    }
}

// A store over one project folder with the window's state on it; the
// clipboard, the file manager and the launcher are fakes.
class ImletMenuActions : public Sandbox
{
protected:
    // "~/notes" must exist for the items that open or show it. "~/gone" is left uncreated, for the
    // case of a lost folder.
    void SetUp() override
    {
        Sandbox::SetUp();
        QDir().mkpath(path("notes"));
    }

    // Runs end while the store is alive, so that no server keeps its port after the test. The
    // window goes before the store because it was given a plain pointer to it.
    void TearDown() override
    {
        if (store)
            store->terminateAllRuns();
        window.reset();
        store.reset();
        Sandbox::TearDown();
    }

    // The registry must be on disk before the store starts, as the store takes its records from
    // there.
    void open(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        store = startedStore(registryPath());
        window = std::make_unique<ContentViewState>();
        window->setStore(store.get());
    }

    // A command imlet that serves its folder on the port Imlet gives it.
    ProjectRecord server()
    {
        // `exec` lets the server take the place of bash, so stopping the run reaches the server
        // itself. It listens on the loopback address only.
        const QString script = writeFile("notes/Start Notes.command",
                                         "#!/bin/bash\nexec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n", 0700);
        ProjectRecord record = imlet(LaunchKind::command, script);
        record.preferredPort = freeLoopbackPort();
        return record;
    }

    bool perform(const QString &key, const ProjectRecord &record)
    {
        // Takes the store's present copy by id, so the test may pass a record that has since
        // changed. The id must be in the store: the result of the lookup is dereferenced
        // unchecked.
        return ImletMenu::perform(key, *store->record(record.id), *store, *window);
    }

    // The fakes are declared before the store and the window, so they are destroyed after them.
    RecordingClipboard clipboard;
    RecordingOpener opener;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ContentViewState> window;
};

TEST_F(ImletMenuActions, CopiesWriteTheTextExactlyAsStored)
{
    // Both imlets have the folder "~/notes"; they differ in what they launch, and so in which copy
    // items they get.
    const ProjectRecord link = imlet(LaunchKind::url, QStringLiteral("https://example.com/a?b=1"));
    const ProjectRecord notes = imlet(LaunchKind::file, QStringLiteral("~/notes/index.html"));
    open({link, notes});

    EXPECT_TRUE(perform(QString(ImletMenu::copyPath), notes));
    EXPECT_TRUE(perform(QString(ImletMenu::copyLink), link));
    // "~" stays: the path is copied as the registry has it.
    EXPECT_EQ(clipboard.copied, (QStringList{"~/notes", "https://example.com/a?b=1"}));

    // What the menu does not hold is not done, whatever asks for it.
    EXPECT_FALSE(perform(QString(ImletMenu::copyLink), notes));
    // `notes` has no run, so it has no address to copy; a link has no Show in Files, although this
    // one has a folder.
    EXPECT_FALSE(perform(QString(ImletMenu::copyAddress), notes));
    EXPECT_FALSE(perform(QString(ImletMenu::showInFiles), link));
    // "remove" is no key of this menu. The checks below show that a refused key changes nothing:
    // still two copied texts, and the imlet still in the store.
    EXPECT_FALSE(perform(QStringLiteral("remove"), notes));
    EXPECT_EQ(clipboard.copied.size(), 2);
    EXPECT_TRUE(store->record(notes.id));
}

TEST_F(ImletMenuActions, CopyAddressOnlyWhileTheRunRuns)
{
    const ProjectRecord record = server();
    open({record});
    EXPECT_FALSE(ImletMenu::liveAddress(record, *store));

    store->open(record, true);
    ManagedRun *run = store->run(record.id);
    ASSERT_TRUE(run) << store->errorMessage().toStdString();
    // The run is there before its address is known, so the test waits for the address and not just
    // for the run.
    ASSERT_TRUE(waitUntil([&] { return run->detectedURL().has_value(); }));
    // Kept as text while the run is alive, to compare with what the menu copies.
    const QString address = run->detectedURL()->toString();
    // This form of items() gets the store and finds the address by itself, unlike the one in the
    // first test.
    EXPECT_TRUE(titles(ImletMenu::items(record, *store)).contains("Copy Address"));
    EXPECT_TRUE(perform(QString(ImletMenu::copyAddress), record));
    EXPECT_EQ(clipboard.copied, QStringList{address});
    EXPECT_TRUE(address.startsWith(QStringLiteral("http://"))) << address.toStdString();

    store->stop(record.id);
    // Stopping takes time; asked too early, the menu could still rightly offer the address.
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(record.id); }));
    // The ended run may still hold its address; the menu no longer offers it.
    EXPECT_FALSE(titles(ImletMenu::items(record, *store)).contains("Copy Address"));
    EXPECT_FALSE(perform(QString(ImletMenu::copyAddress), record));
    EXPECT_EQ(clipboard.copied.size(), 1);
}

TEST_F(ImletMenuActions, TheOtherItemsReachTheStoreAndTheWindow)
{
    const ProjectRecord record = imlet(LaunchKind::file, QStringLiteral("~/notes/index.html"));
    ProjectRecord gone = imlet(LaunchKind::file, QStringLiteral("~/gone/index.html"), QStringLiteral("~/gone"));
    gone.name = QStringLiteral("Gone");
    open({record, gone});

    {
        SCOPED_TRACE("Edit Imlet opens the editor on it, selected on its page");
        // Starts on another page, so the change to the projects page can only come from Edit
        // Imlet.
        window->setPage(ImletPage::gallery);
        EXPECT_TRUE(perform(QString(ImletMenu::edit), record));
        EXPECT_EQ(window->presentation(), QStringLiteral("editor"));
        EXPECT_EQ(window->page(), ImletPage::projects);
        EXPECT_EQ(store->selectedID(), record.id);
        window->dismiss(QStringLiteral("editor"));
    }
    {
        SCOPED_TRACE("Show in Files shows the folder, or says it is gone");
        EXPECT_TRUE(perform(QString(ImletMenu::showInFiles), record));
        // The opener gets the full path with "~" resolved, while the error message further down
        // keeps the path as the registry has it.
        EXPECT_EQ(opener.revealed, QStringList{home() + "/notes"});
        // True although the folder is missing: the result says that the menu holds the item and
        // acted on it, not that the action succeeded. The failure is told through the store's
        // error message.
        EXPECT_TRUE(perform(QString(ImletMenu::showInFiles), gone));
        EXPECT_EQ(store->errorMessage(), QStringLiteral("The project folder no longer exists at ~/gone."));
        // Cleared because the next block expects an empty error message.
        store->dismissError();
    }
    {
        SCOPED_TRACE("Open in Editor and Open in Terminal open the folder");
        // The fake apps and the launcher live only in this block, and the chosen editor is set by
        // hand, so the result does not hang on what the machine has installed.
        FakeApps apps(path("apps"));
        apps.addEntry("code.desktop", "Code");
        apps.addProgram("x-terminal-emulator");
        Defaults::shared().setValue(ExternalApps::editorKey, QStringLiteral("code.desktop"));
        RecordingLauncher launcher;
        EXPECT_TRUE(perform(QString(ImletMenu::openInEditor), record));
        EXPECT_TRUE(perform(QString(ImletMenu::openInTerminal), record));
        EXPECT_EQ(store->errorMessage(), QString());
        // The two items take different ways: the editor is launched with the folder as a file URL,
        // the terminal is started with the folder as a path. The sizes are asserted first, as the
        // lines after them index into the lists.
        ASSERT_EQ(launcher.launches.size(), 1);
        EXPECT_EQ(launcher.launches[0].uris, QList<QUrl>{QUrl::fromLocalFile(home() + "/notes")});
        ASSERT_EQ(launcher.starts.size(), 1);
        EXPECT_EQ(launcher.starts[0].folder, home() + "/notes");
    }
    {
        SCOPED_TRACE("Add to App Menu… writes the launcher and shows the guide");
        EXPECT_TRUE(perform(QString(ImletMenu::addToAppMenu), record));
        // Asserted, since the next lines dereference the guide.
        ASSERT_TRUE(store->dockGuide());
        EXPECT_EQ(store->dockGuide()->project.id, record.id);
        EXPECT_TRUE(QFileInfo::exists(store->dockGuide()->launcher));
    }
    {
        SCOPED_TRACE("the favourite item flips the mark and leaves the update date");
        EXPECT_TRUE(perform(QString(ImletMenu::favorite), record));
        EXPECT_TRUE(store->record(record.id)->isFavorite);
        // Asks for the store's copy, since `record` still has the mark it was made with.
        EXPECT_EQ(titles(ImletMenu::items(*store->record(record.id), *store)).last(), "Remove from Favorites");
        // perform() looks the record up anew, so the second call sees the mark set and takes it
        // off again.
        EXPECT_TRUE(perform(QString(ImletMenu::favorite), record));
        EXPECT_FALSE(store->record(record.id)->isFavorite);
        // `record` was never changed, so it still holds the date from before both flips.
        EXPECT_EQ(store->record(record.id)->updatedAt, record.updatedAt);
    }
}

} // namespace
