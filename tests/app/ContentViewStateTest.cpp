/*
 * Checks the state behind the window: which page shows, which imlet is selected and which sheet is
 * in front. Most tests call open(), which writes a registry, starts a store on it and attaches a
 * new state. Store and state work on the same selection, error and records, so several tests
 * change the store directly, as another part of the program would, and expect the state to follow.
 * The last page and the welcome flag live in the shared defaults, so a test that depends on them
 * sets or removes them first.
 */
#include "ContentViewState.h"

#include "Defaults.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The state holds a plain pointer to the store. It is declared after the store and so destroyed
// before it, which is why no TearDown is needed.
class ContentViewStateTest : public Sandbox
{
protected:
    ProjectRecord record(const QString &name, bool favorite = false)
    {
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path(name),
                             LaunchAction::none(), std::nullopt, std::nullopt, favorite, timestampNow(),
                             timestampNow());
    }

    // The registry has to be on disk before the store starts on it. The returned reference belongs
    // to the fixture and lasts until another open() replaces the state, so a test calls this once.
    ContentViewState &open(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        store = startedStore(registryPath());
        state = std::make_unique<ContentViewState>();
        state->setStore(store.get());
        return *state;
    }

    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ContentViewState> state;
};

TEST_F(ContentViewStateTest, TheFirstPageIsTheLastOneShownButNeverTheNetwork)
{
    // An empty stored value means the key is missing, and an empty initial page means none was
    // asked for. The rows fix the order of choice: the page asked for, then a stored page that is
    // known and not the network, then the gallery, or projects when no gallery is wanted.
    struct Row {
        const char *what;
        std::optional<QString> stored;
        std::optional<ImletPage> initial;
        bool prefersGallery;
        ImletPage expected;
    };
    const Row rows[] = {
        {"nothing stored", {}, {}, true, ImletPage::gallery},
        {"the ports page stored", QString("ports"), {}, true, ImletPage::ports},
        {"the network page stored", QString("network"), {}, true, ImletPage::gallery},
        {"a page in other letter case", QString("Projects"), {}, true, ImletPage::gallery},
        {"nothing stored, no gallery wanted", {}, {}, false, ImletPage::projects},
        {"a page asked for wins", QString("ports"), ImletPage::running, true, ImletPage::running},
    };
    writeRegistry({});
    store = startedStore(registryPath());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The defaults outlive a row, so the previous row's page has to go before this one is set.
        Defaults::shared().remove("lastPage");
        if (row.stored)
            Defaults::shared().setValue("lastPage", *row.stored);
        // A new state for every row, because setUp makes its choice from what the defaults hold at
        // that moment.
        ContentViewState chosen;
        chosen.setUp(store.get(), row.initial, row.prefersGallery);
        EXPECT_EQ(chosen.page(), row.expected);
        // Only a change is remembered.
        EXPECT_EQ(Defaults::shared().stringValue("lastPage"), row.stored);
    }
    ContentViewState changed;
    changed.setUp(store.get());
    changed.setPageText("ports");
    // Page names match by exact letter case, as with "Projects" in the table, so this text names
    // no page and must leave the stored one alone.
    changed.setPageText("Ports");
    EXPECT_EQ(Defaults::shared().stringValue("lastPage"), "ports");
}

TEST_F(ContentViewStateTest, FavouritesComeFirstAndASearchKeepsTheSelectionsPage)
{
    const ProjectRecord notes = record("notes");
    const ProjectRecord site = record("site", true);
    const ProjectRecord api = record("api");
    ContentViewState &s = open({notes, site, api});
    EXPECT_EQ(s.favoriteProjects().size(), 1);
    ASSERT_EQ(s.sidebarOrder().size(), 3);
    // The favourite was written second and still leads the sidebar.
    EXPECT_EQ(s.sidebarOrder().first().id, site.id);

    s.show(uuidText(notes.id));
    EXPECT_EQ(s.page(), ImletPage::projects);
    // The search matches no imlet, so the visible list is empty. The selection does not depend on
    // that list, or the open page would lose its imlet while someone types.
    s.setSearch("zzz");
    EXPECT_TRUE(s.visibleProjects().isEmpty());
    ASSERT_TRUE(s.selectedProject());
    EXPECT_EQ(s.selectedProject()->id, notes.id);
}

TEST_F(ContentViewStateTest, TheImletSegmentSelectsTheFirstInTheSidebar)
{
    const ProjectRecord notes = record("notes");
    const ProjectRecord site = record("site", true);
    ContentViewState &s = open({notes, site});
    // Without a selection, the segment has to pick one itself. The gallery is opened next so that
    // the later page check proves a real move.
    store->setSelectedID(std::nullopt);
    s.setPageText("gallery");
    s.chooseImletSegment();
    EXPECT_EQ(s.page(), ImletPage::projects);
    EXPECT_EQ(s.selectedIDText(), uuidText(site.id)) << "the first favourite";

    // A selection stays what it is.
    s.show(uuidText(notes.id));
    s.setPageText("gallery");
    s.chooseImletSegment();
    EXPECT_EQ(s.selectedIDText(), uuidText(notes.id));
}

// One sheet at a time: a port conflict reported while the editor is open
// waits, and comes when the editor closes.
TEST_F(ContentViewStateTest, ASecondSheetWaitsItsTurn)
{
    const ProjectRecord site = record("site");
    ContentViewState &s = open({site});
    QSignalSpy changes(&s, &ContentViewState::presentationChanged);
    s.edit(uuidText(site.id));
    EXPECT_EQ(s.presentation(), "editor");
    // The error is set on the store and not on the state, so the state has to notice it and hold
    // it back until the editor closes.
    store->setErrorMessage("The disk is full.");
    EXPECT_EQ(s.presentation(), "editor") << "the error waits";

    s.dismiss("portConflict"); // not what is in front: nothing
    EXPECT_EQ(s.presentation(), "editor");
    s.dismiss("editor");
    EXPECT_EQ(s.presentation(), "error");
    s.dismiss("error");
    EXPECT_TRUE(store->errorMessage().isEmpty()) << "closing the alert clears the error";
    EXPECT_EQ(s.presentation(), "");
    // The three changes are to the editor, to the error and to nothing. The waiting error and the
    // dismissal that names another sheet must add no signal.
    EXPECT_EQ(changes.count(), 3);
}

// The confirmation removes the imlet it was asked for, even when the
// selection moved meanwhile (the tray, a notification, the command line).
TEST_F(ContentViewStateTest, RemovalRemovesTheImletItWasAskedFor)
{
    const ProjectRecord notes = record("notes");
    const ProjectRecord site = record("site");
    ContentViewState &s = open({notes, site});
    s.show(uuidText(notes.id));
    s.requestRemove(uuidText(notes.id));
    EXPECT_EQ(s.presentation(), "removeConfirmation");
    EXPECT_EQ(s.presentedProject().toMap().value("name"), "notes");
    // The selection now points at site while the question is still about notes. If confirmRemove
    // went by the selection, the wrong imlet would be lost.
    store->setSelectedID(site.id);
    s.confirmRemove();
    EXPECT_FALSE(store->record(notes.id));
    EXPECT_TRUE(store->record(site.id));
    EXPECT_EQ(s.presentation(), "");

    // Removed elsewhere while it asks: the question goes, nothing is removed.
    s.requestRemove(uuidText(site.id));
    // Emptying the registry through the store takes away the imlet in question, so the state has
    // to drop the sheet without any call of its own.
    ASSERT_TRUE(store->save([&](QList<ProjectRecord> &records) { records.clear(); }));
    EXPECT_EQ(s.presentation(), "");
}

TEST_F(ContentViewStateTest, AWelcomeComesOnceBeforeTheFirstAdd)
{
    ContentViewState &s = open({});
    s.beginAdd();
    EXPECT_EQ(s.presentation(), "firstRun");
    // The flag is already set while the welcome is still open, so it does not depend on how the
    // sheet is closed.
    EXPECT_EQ(Defaults::shared().boolValue("didShowFirstRun"), true);
    s.dismiss("firstRun");
    EXPECT_EQ(s.presentation(), "add") << "the add follows the welcome";
    s.dismiss("add");
    // The flag is set by now, so the second add skips the welcome.
    s.beginAdd();
    EXPECT_EQ(s.presentation(), "add");
}

TEST_F(ContentViewStateTest, ADropOpensTheAddSheetForFilesAndWebAddressesOnly)
{
    const ProjectRecord site = record("site");
    ContentViewState &s = open({site});
    // Without this flag the first accepted drop would bring up the welcome and not the add sheet.
    Defaults::shared().setValue("didShowFirstRun", true);
    struct Row {
        const char *what;
        QUrl url;
        bool taken;
    };
    const Row rows[] = {
        {"a folder", QUrl::fromLocalFile(path("site")), true},
        {"a web address", QUrl("https://example.com/app"), true},
        {"a scheme in capitals", QUrl("HTTP://example.com"), true},
        {"a mail link", QUrl("mailto:ada@example.com"), false},
        {"an FTP address", QUrl("ftp://example.com/file"), false},
        {"no scheme", QUrl("example.com"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(s.addDropped(row.url), row.taken);
        EXPECT_EQ(s.presentation(), row.taken ? "add" : "");
        if (row.taken) {
            EXPECT_EQ(s.droppedURL(), row.url);
            EXPECT_FALSE(s.addDropped(QUrl("https://example.org"))) << "refused while the add sheet is open";
            // Closing the sheet does two jobs: it lets the next row be accepted, and it clears the
            // address so that a later add does not start with an old one.
            s.dismiss("add");
            EXPECT_TRUE(s.droppedURL().isEmpty());
        }
    }
    s.edit(uuidText(site.id));
    EXPECT_FALSE(s.addDropped(QUrl("https://example.org"))) << "refused while the editor is open";
}

// Text dropped or pasted on the window: a link or a path that exists opens
// the sheet on it; any other text is left alone.
TEST_F(ContentViewStateTest, TextOnTheWindowOpensTheAddSheetForLinksAndPaths)
{
    ContentViewState &s = open({});
    Defaults::shared().setValue("didShowFirstRun", true);
    const QString folder = path("work/site");
    // A path is accepted only when it exists, so the folder is really made, while "work/gone" is
    // left out on purpose.
    QDir().mkpath(folder);
    struct Row {
        const char *what;
        QString text;
        QUrl opened; // empty: refused
    };
    const Row rows[] = {
        {"a host and path get https", " example.com/docs\n", QUrl("https://example.com/docs")},
        {"a full address", "http://localhost:3000/", QUrl("http://localhost:3000/")},
        {"an absolute folder path", folder, QUrl::fromLocalFile(folder)},
        {"a file URL", QUrl::fromLocalFile(folder).toString(), QUrl::fromLocalFile(folder)},
        {"a path to nothing", path("work/gone"), QUrl()},
        {"plain words", "two words", QUrl()},
        {"a mail address", "ada@example.com", QUrl()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // One column serves both checks: an empty URL means that addText returns false and that no
        // dropped address is left behind.
        EXPECT_EQ(s.addText(row.text), !row.opened.isEmpty());
        EXPECT_EQ(s.droppedURL(), row.opened);
        if (!row.opened.isEmpty())
            s.dismiss("add");
    }
}

} // namespace
