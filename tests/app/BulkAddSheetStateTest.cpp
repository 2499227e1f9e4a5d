/*
 * Checks BulkAddSheetState against real folders in a sandboxed home. A test lays out a `code`
 * folder, calls choose() on a path, and then looks at the candidates, their hints and which of
 * them start ticked. Where records are to be compared or added, the state first gets a started
 * RegistryStore, because addPicked() leaves its records, its notice and its error there. What was
 * saved is read back through a second store on the same registry file.
 */
#include "BulkAddSheetState.h"

#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"

#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path goes into both the record and its launch action exactly as given, so a caller can store
// an unusual spelling of a folder.
ProjectRecord imletAt(const QString &name, const QString &projectPath)
{
    return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Other"), projectPath,
                         LaunchAction{LaunchKind::folder, projectPath}, std::nullopt, std::nullopt, false,
                         QStringLiteral("2025-03-14T09:26:53.589Z"), QStringLiteral("2025-03-14T09:26:53.589Z"));
}

QByteArray pngBytes()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before it is encoded.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class BulkAddSheetStateTest : public Sandbox
{
protected:
    // A folder of projects inside the home, as the user would choose it.
    QString code() const { return path(QStringLiteral("code")); }
    // Paths are joined as text without cleaning, so `../elsewhere/linked` is possible and ends up
    // beside `code`, not in it.
    QString project(const QString &name) const { return code() + QLatin1Char('/') + name; }
    // With no content given the file is empty, which is enough where only its name matters.
    void file(const QString &relative, const QByteArray &content = {})
    {
        writeFile(QStringLiteral("code/") + relative, content);
    }
    void folder(const QString &relative) { QDir().mkpath(project(relative)); }

    // The state is handed a bare pointer, so the caller has to keep the returned store for as long
    // as the state is used.
    std::unique_ptr<RegistryStore> storeWith(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        auto made = startedStore(registryPath());
        state.setStore(made.get());
        return made;
    }

    // Keeps the order of the candidates, so that comparing the result checks the sorting as well
    // as which folders are offered.
    static QStringList names(const BulkAddSheetState &state)
    {
        QStringList found;
        for (const auto &candidate : state.candidates())
            found << candidate.name;
        return found;
    }

    // picked() holds paths, so the candidates are walked to turn them back into names in list
    // order.
    QStringList pickedNames() const
    {
        QStringList found;
        for (const auto &candidate : state.candidates()) {
            if (state.picked().contains(candidate.path))
                found << candidate.name;
        }
        return found;
    }

    BulkAddSheetState state;
};

// A real code folder with what such folders hold: projects of several kinds,
// things that are no projects, and projects that are imlets already.
TEST_F(BulkAddSheetStateTest, OffersNewSubFoldersWithTheirHints)
{
    file(QStringLiteral("full/.git/HEAD"), "ref: refs/heads/main\n");
    file(QStringLiteral("full/package.json"), "{}");
    file(QStringLiteral("full/index.html"), "<html></html>");
    file(QStringLiteral("full/start.command"), "#!/bin/bash\n");
    file(QStringLiteral("runner/run.command"), "#!/bin/bash\n");
    file(QStringLiteral("worktree/.git"), "gitdir: /elsewhere/.git/worktrees/w\n");
    file(QStringLiteral("worktree/Cargo.toml"), "[package]\n");
    // These files are written in another order than the hints are expected in, so the expected
    // order cannot come from the order of creation.
    file(QStringLiteral("service/go.mod"), "module x\n");
    file(QStringLiteral("service/Package.swift"), "");
    file(QStringLiteral("service/pyproject.toml"), "");
    file(QStringLiteral("service/requirements.txt"), "");
    file(QStringLiteral("plain/README.md"), "# Notes\n");
    file(QStringLiteral("cased/PACKAGE.JSON"), "{}");
    folder(QStringLiteral("empty"));
    // Not offered.
    folder(QStringLiteral(".hidden/.git"));
    file(QStringLiteral("Tool.app/index.html"));
    file(QStringLiteral("notes.txt"), "not a folder");
    // Opening a FIFO to read blocks until a writer appears, so a scan that opened this entry would
    // hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(project(QStringLiteral("pipe"))).constData(), 0600), 0);
    folder(QStringLiteral("../elsewhere/linked"));
    // The link leads to a folder that exists, so it is left out for being a link and not for being
    // broken.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/linked")), project(QStringLiteral("link"))));
    file(QStringLiteral("tilde/index.html"));
    file(QStringLiteral("dotted/index.html"));
    // Both stored paths have to be resolved before they match: `~/code/tilde` needs the home
    // folder put in, and `/./x/../dotted/` cleans to `/dotted`. Compared as plain text, both
    // folders would be offered again. The store is set before choose() so that its records are
    // known when the folder is scanned.
    const auto store = storeWith({imletAt(QStringLiteral("Tilde"), QStringLiteral("~/code/tilde")),
                                  imletAt(QStringLiteral("Dotted"), code() + QStringLiteral("/./x/../dotted/"))});

    state.choose(code());

    EXPECT_EQ(names(state), (QStringList{"cased", "empty", "full", "plain", "runner", "service", "worktree"}));
    const struct {
        const char *name;
        QStringList hints;
    } rows[] = {
        {"full", {"git", "package.json", "index.html"}}, // the start script is the fourth, cut
        {"runner", {"start script"}},
        {"worktree", {"git", "Cargo.toml"}}, // a .git file counts as much as a folder
        {"service", {"pyproject.toml", "requirements.txt", "go.mod"}},
        {"plain", {}},
        {"cased", {}}, // names match exactly, with case
        {"empty", {}},
    };
    for (const auto &row : rows) {
        const auto candidate = std::find_if(state.candidates().begin(), state.candidates().end(),
                                            [&](const auto &c) { return c.name == QLatin1String(row.name); });
        // This has to stop the test, as the lines below dereference the iterator.
        ASSERT_NE(candidate, state.candidates().end()) << row.name;
        EXPECT_EQ(candidate->hints, row.hints) << row.name;
        EXPECT_EQ(candidate->path, project(QString::fromLatin1(row.name)));
    }
    EXPECT_EQ(pickedNames(), (QStringList{"full", "runner", "service", "worktree"})) << "only folders with hints";
    EXPECT_EQ(state.intro(), "Projects inside ~/code. Tick the ones to add.");

    // Row 2 is `full` in the order checked above: cased, empty, full.
    const QModelIndex full = state.index(2);
    EXPECT_EQ(state.data(full, BulkAddSheetState::HintsRole).toString(), "git · package.json · index.html");
    EXPECT_TRUE(state.data(full, BulkAddSheetState::PickedRole).toBool());
}

TEST_F(BulkAddSheetStateTest, SortsNamesAsAFileManagerDoes)
{
    for (const char *name : {"b", "A", "a10", "a2", "B2", "b10"})
        folder(QString::fromLatin1(name));
    state.choose(code());
    // Case is ignored and digits compare as numbers, so a2 comes before a10. Plain character order
    // would give A, B2, a10, a2, b, b10.
    EXPECT_EQ(names(state), (QStringList{"A", "a2", "a10", "b", "B2", "b10"}));
}

TEST_F(BulkAddSheetStateTest, AFolderThatCannotBeListedOffersNothing)
{
    file(QStringLiteral("a-file"), "x");
    // The pipe lies beside `code`, and choose() is given the pipe itself as the parent.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("a-pipe"))).constData(), 0600), 0);
    const struct {
        const char *what;
        QString parent;
    } rows[] = {
        {"a plain file", project(QStringLiteral("a-file"))},
        {"a FIFO", path(QStringLiteral("a-pipe"))},
        {"a folder that is gone", path(QStringLiteral("gone"))},
    };
    for (const auto &row : rows) {
        state.choose(row.parent);
        // The choice is kept even when nothing can be listed, so having a parent does not mean
        // having candidates.
        EXPECT_TRUE(state.hasParent()) << row.what;
        EXPECT_EQ(state.count(), 0) << row.what;
        EXPECT_FALSE(state.canAdd()) << row.what;
    }
}

// What a folder its owner may not read does: it is still offered, without
// hints and so unticked, and when ticked it is added to open its folder.
// Root reads every folder, so this shows only for an ordinary user.
TEST_F(BulkAddSheetStateTest, AnUnreadableFolderIsOfferedWithoutHints)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a folder of mode 000";
    file(QStringLiteral("locked/package.json"), "{}");
    const auto store = storeWith({});
    ASSERT_EQ(::chmod(QFile::encodeName(project("locked")).constData(), 0), 0);
    state.choose(code());
    ASSERT_EQ(names(state), QStringList{"locked"});
    EXPECT_TRUE(state.candidates().first().hints.isEmpty());
    EXPECT_TRUE(state.picked().isEmpty());
    state.setPicked(0, true);
    // The folder is added while its mode is still 0, so the launch action has to be found without
    // reading it. The mode is restored straight afterwards, before an assertion can end the test.
    EXPECT_EQ(state.addPicked(), 1);
    ::chmod(QFile::encodeName(project("locked")).constData(), 0700);
    ASSERT_EQ(store->projects().size(), 1);
    EXPECT_EQ(store->projects().first().launch, (LaunchAction{LaunchKind::folder, project("locked")}));
}

TEST_F(BulkAddSheetStateTest, TickingCountsOnTheAddButton)
{
    for (const char *name : {"one", "two", "three"})
        folder(QString::fromLatin1(name));
    // Attached before choose(), so the tester also watches the model being filled. A broken model
    // rule aborts the test.
    QAbstractItemModelTester tester(&state, QAbstractItemModelTester::FailureReportingMode::Fatal);
    state.choose(code());
    EXPECT_EQ(state.addTitle(), "Add");
    EXPECT_FALSE(state.canAdd()) << "nothing has hints, so nothing starts ticked";

    // Created after choose(), so it counts the ticks alone.
    QSignalSpy changed(&state, &QAbstractItemModel::dataChanged);
    state.setPicked(0, true);
    state.setPicked(2, true);
    EXPECT_EQ(state.addTitle(), "Add 2");
    EXPECT_TRUE(state.canAdd());
    ASSERT_EQ(changed.count(), 2);
    // The signal's arguments are the first index, the last index and the roles. at(1) is the
    // second tick, which was made on row 2.
    EXPECT_EQ(changed.at(1).at(0).value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed.at(1).at(2).value<QList<int>>(), QList<int>{BulkAddSheetState::PickedRole});

    state.selectAll();
    EXPECT_EQ(state.addTitle(), "Add 3");
    state.selectNone();
    EXPECT_EQ(state.addTitle(), "Add");
    EXPECT_FALSE(state.canAdd());
    EXPECT_EQ(state.addPicked(), 0);
}

// Five projects, one of which cannot be stored: its icon has to be copied
// into Imlet's icon folder, and a plain file stands where that folder goes.
// It sorts first, so the four saves after it succeed and would clear its
// error from the window.
TEST_F(BulkAddSheetStateTest, AddsEveryTickedFolderAndReportsTheOneThatFailed)
{
    file(QStringLiteral("brand/index.html"), "<html></html>");
    writeFile(QStringLiteral("code/brand/apple-touch-icon.png"), pngBytes());
    file(QStringLiteral("page/index.html"), "<html></html>");
    file(QStringLiteral("site/package.json"),
         R"({"name": "site", "scripts": {"dev": "vite"}, "devDependencies": {"vite": "5"}})");
    file(QStringLiteral("tool/Start tool.command"), "#!/bin/bash\necho hi\n");
    file(QStringLiteral("notes/README.md"), "# Notes\n\nThings to remember.\n");
    const auto store = storeWith({});
    writeFile(QStringLiteral(".local/share/Imlet/Project Icons"), "not a folder");
    state.choose(code());
    // `notes` holds only a README, which is no hint, so it would stay unticked without this call.
    state.selectAll();
    ASSERT_EQ(state.pickedCount(), 5);

    EXPECT_EQ(state.addPicked(), 4);

    EXPECT_FALSE(store->errorMessage().isEmpty()) << "the failed folder is reported";
    EXPECT_EQ(store->notice(), "Added 4 imlets");
    // QMap keeps its keys sorted, which gives the order notes, page, site, tool expected below.
    QMap<QString, ProjectRecord> stored;
    // A second store reads the file afresh, so the checks below see what reached the disk and not
    // what the first store holds in memory.
    const auto reread = startedStore(registryPath());
    for (const ProjectRecord &record : reread->projects())
        stored.insert(record.projectPath, record);
    EXPECT_EQ(stored.keys(), (QStringList{project("notes"), project("page"), project("site"), project("tool")}));

    const struct {
        const char *folder;
        LaunchAction launch;
    } rows[] = {
        {"page", {LaunchKind::file, project("page") + "/index.html"}},
        {"site", {LaunchKind::folder, project("site")}}, // a start command would need a script: the folder opens
        {"tool", {LaunchKind::command, project("tool") + "/Start tool.command"}},
        {"notes", {LaunchKind::folder, project("notes")}}, // nothing found
    };
    for (const auto &row : rows) {
        const ProjectRecord record = stored.value(project(row.folder));
        EXPECT_EQ(record.launch, row.launch) << row.folder;
        EXPECT_FALSE(record.name.isEmpty()) << row.folder;
        EXPECT_FALSE(record.isFavorite);
        EXPECT_FALSE(record.session);
        EXPECT_TRUE(timestampFormatter().date(record.createdAt)) << record.createdAt.toStdString();
    }
    EXPECT_EQ(stored.value(project("notes")).summary, "Things to remember.");
    // The folders are added in list order: brand, notes, page, site, tool.
    EXPECT_EQ(store->selectedIDText(), uuidText(stored.value(project("tool")).id)) << "the last one added";

    // Even `brand`, which failed, is not tried again, and the count on disk stays at four.
    EXPECT_EQ(state.addPicked(), 0) << "adding runs once";
    EXPECT_EQ(startedStore(registryPath())->projects().size(), 4);
}

TEST_F(BulkAddSheetStateTest, TheNoticeSaysWhatWasAdded)
{
    const struct {
        const char *what;
        QStringList folders;
        bool unreadableRegistry;
        int added;
        QString notice;
    } rows[] = {
        {"one folder by its name", {"demo"}, false, 1, "Added demo"},
        {"several by their count", {"a", "b", "c"}, false, 3, "Added 3 imlets"},
        {"none when nothing was stored", {"a", "b"}, true, 0, ""},
    };
    for (const auto &row : rows) {
        // The rows share one home, so the folders of the row before have to go first.
        QDir(code()).removeRecursively();
        for (const QString &name : row.folders)
            file(name + "/index.html");
        // A registry that does not parse makes the adding fail as a whole: nothing is counted, no
        // notice appears and an error is set.
        if (row.unreadableRegistry)
            writeFile(QStringLiteral(".local/share/Imlet/projects.json"), "{ not json");
        else
            writeRegistry({});
        // Started only after the registry is written, so that it loads this row's file.
        const auto store = startedStore(registryPath());
        // Declared after the store, so it is destroyed first and never outlives the store it
        // points to.
        BulkAddSheetState added;
        added.setStore(store.get());
        added.choose(code());
        // Each folder holds an index.html, which is a hint, so choose() has already ticked them.
        EXPECT_EQ(added.addPicked(), row.added) << row.what;
        EXPECT_EQ(store->notice(), row.notice) << row.what;
        EXPECT_EQ(store->errorMessage().isEmpty(), !row.unreadableRegistry) << row.what;
    }
}

} // namespace
