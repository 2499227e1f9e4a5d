#include "GalleryModel.h"

#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "UuidText.h"

#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/ViewStandIn.h"
#include "support/WaitFor.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// All shared items get the same owner, so only name, kind and the new id tell them apart.
ReceivedImlet sharedApp(const QString &name, const QString &kind = u"App"_qs)
{
    ReceivedImlet item;
    item.ownerID = u"0123456789abcdef0123456789abcdef"_qs;
    item.info.id = QUuid::createUuid();
    item.info.name = name;
    item.info.kind = kind;
    return item;
}

// A store over a real registry file, optionally with a sharing center whose
// file lists imlets shared with me, and the page's model over it with a
// stand-in view and the model tester watching.
class GalleryModelTest : public Sandbox
{
protected:
    // show() calls this before each setup as well as gtest at the end. On the first call nothing
    // has been built yet, hence the checks for a null store; reset() leaves the pointers null, so
    // calling it repeatedly works.
    void TearDown() override
    {
        // Runs are ended first, while the store that started them still exists; otherwise the
        // sleep processes could outlive the test.
        if (store)
            store->terminateAllRuns();
        // View and tester both refer to the model and have to go before it.
        view.reset();
        tester.reset();
        model.reset();
        // The store holds a plain pointer to the center, so it is cleared before the center goes.
        // The center in turn was built on the profile and goes before that.
        if (store)
            store->setSharing(nullptr);
        center.reset();
        profile.reset();
        store.reset();
        Sandbox::TearDown();
    }

    // Links get a web address and the other kinds a path. Created and updated share one date, so
    // the order under test depends on a single value.
    static ProjectRecord imlet(const QString &name, LaunchKind kind, const QString &updatedAt, bool favorite = false)
    {
        ProjectRecord record(QUuid::createUuid(), name, QString(), u"Other"_qs, u"~/"_qs + name,
                             LaunchAction{kind, kind == LaunchKind::url ? u"https://example.com/"_qs + name
                                                                        : u"/nowhere/"_qs + name},
                             std::nullopt, std::nullopt, favorite, updatedAt, updatedAt);
        return record;
    }

    // Runs until stopped.
    ProjectRecord commandImlet(const QString &name, const QString &updatedAt, bool favorite = false)
    {
        const QString folder = u"projects/"_qs + name;
        QDir().mkpath(path(folder));
        // Mode 0700 makes the script executable for its owner. exec puts sleep in place of the
        // shell, so no second process is left to stop.
        const QString script = writeFile(folder + u"/Start "_qs + name + u".command"_qs,
                                         "#!/bin/bash\nexec sleep 60\n", 0700);
        return ProjectRecord(QUuid::createUuid(), name, QString(), u"Codex"_qs, path(folder),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, favorite,
                             updatedAt, updatedAt);
    }

    // The tables fill this with designated initialisers, which C++ accepts only in the order of
    // declaration. Moving a field here would break them.
    struct Setup {
        QList<ProjectRecord> records;
        bool withCenter = false;
        // Has an effect only together with withCenter, because the sharing file is written only
        // then.
        QList<ReceivedImlet> received;
        bool unreadable = false;
        bool runningOnly = false;
    };

    // Files are written first and the objects over them built after, so that the store and the
    // center find their data when they start.
    void show(const Setup &setup)
    {
        // Ends the previous setup together with its sandbox, then opens a new one. This keeps
        // SetUp and TearDown of Sandbox in pairs, as gtest has already called the first and will
        // call the last.
        TearDown();
        Sandbox::SetUp();
        // Text that is no JSON stands for a damaged registry. The records of the setup are ignored
        // in that case.
        if (setup.unreadable)
            writeFile(QFileInfo(registryPath()).fileName().prepend(u".local/share/Imlet/"_qs), "{ not json");
        else
            writeRegistry(setup.records);
        if (setup.withCenter) {
            SharingFile sharing;
            sharing.received = setup.received;
            writeFile(u".local/share/Imlet/sharing.json"_qs, *sharing.encode());
        }
        store = startedStore(registryPath());
        if (setup.withCenter) {
            profile = std::make_unique<ProfileStore>(Defaults::shared(), path(u"Profile"_qs),
                                                     std::make_shared<MemoryIdentityKeyStorage>());
            center = std::make_unique<SharingCenter>(*profile, store->registryFolder());
            store->setSharing(center.get());
        }
        model = std::make_unique<GalleryModel>();
        // Attached before the model gets its store, so the first filling is checked too. In
        // Warning mode a broken model rule is logged under qt.modeltest instead of ending the
        // program, and failures collects it from there.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        // Set before the store, so the model's first list already follows the running page.
        model->setRunningOnly(setup.runningOnly);
        model->setStore(store.get());
        view = std::make_unique<ViewStandIn>(*model);
    }

    // chips() hands out variant maps; the two values are joined as in "All 4", which lets a test
    // compare titles, counts and order at once.
    QStringList chipTexts() const
    {
        QStringList out;
        for (const QVariant &chip : model->chips()) {
            const QVariantMap map = chip.toMap();
            out << QStringLiteral("%1 %2").arg(map.value(u"title"_qs).toString()).arg(map.value(u"count"_qs).toInt());
        }
        return out;
    }

    // Members are destroyed in reverse order, so standing first keeps this catcher in place until
    // the others are gone. Tests have to read it themselves: a broken model rule does not fail a
    // test on its own.
    MessageCatcher failures{"qt.modeltest"};
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<SharingCenter> center;
    std::unique_ptr<GalleryModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<ViewStandIn> view;
};

const QString day1 = u"2025-03-01T09:00:00.000Z"_qs;
const QString day2 = u"2025-03-02T09:00:00.000Z"_qs;
const QString day3 = u"2025-03-03T09:00:00.000Z"_qs;

TEST_F(GalleryModelTest, PageTextsAndPartsFollowWhatTheStoreHolds)
{
    // A link and a folder, so the own imlets alone already cover two categories, and exactly one
    // of them is a favourite.
    const ProjectRecord page = imlet(u"page"_qs, LaunchKind::url, day1, true);
    const ProjectRecord tool = imlet(u"tool"_qs, LaunchKind::folder, day2);
    const QList<ReceivedImlet> twoApps{sharedApp(u"Board"_qs), sharedApp(u"Chart"_qs)};
    const QList<ReceivedImlet> withDocument{sharedApp(u"Board"_qs), sharedApp(u"Report"_qs, u"Document"_qs)};
    struct Case {
        const char *catches;
        Setup setup;
        QString filter;
        QString title;
        QString subtitle;
        // The welcome for an empty gallery and the empty state exclude each other: no row expects
        // both.
        bool emptyGallery;
        QString emptyState; // "" when the sections show
        // Left empty, the chips are not compared at all, so an empty list does not claim that
        // there are none.
        QStringList chips;
        // Own imlets are the model's rows; shared ones are counted apart, through sharedItems().
        int own;
        bool ownHeader;
        int shared;
        bool addRow;
    };
    const QString built = u"Everything you've built, ready to run."_qs;
    const QString empty = u"Your gallery is empty"_qs;
    // Trace of the row with both sections: All 4 is two own and two shared; Apps 3 is the folder
    // tool plus Board and Chart; Links 1 is page. No Documents chip appears, as nothing has that
    // kind. With only the two shared apps a single category is in use, so All stands alone.
    const Case cases[] = {
        {"nothing at all welcomes with the empty gallery", {}, u"all"_qs, u"Gallery"_qs, built, true, {}, {u"All 0"_qs},
         0, false, 0, false},
        {"the running page never shows the empty gallery", {.runningOnly = true}, u"all"_qs, u"Running"_qs,
         u"What Imlet is running right now."_qs, false, empty, {}, 0, false, 0, false},
        {"an unreadable registry is no invitation to start over", {.unreadable = true}, u"all"_qs, u"Gallery"_qs,
         built, false, empty, {u"All 0"_qs}, 0, false, 0, false},
        {"only shared imlets: their subtitle, one chip, the add row",
         {.withCenter = true, .received = twoApps}, u"all"_qs, u"Gallery"_qs, u"What others share with you."_qs,
         false, {}, {u"All 2"_qs}, 0, false, 2, true},
        {"own and shared under all: both sections with headers",
         {.records = {page, tool}, .withCenter = true, .received = twoApps}, u"all"_qs, u"Gallery"_qs, built, false,
         {}, {u"All 4"_qs, u"Apps 3"_qs, u"Links 1"_qs, u"Favorites 1"_qs, u"Shared with me 2"_qs}, 2, true, 2,
         false},
        {"favourites: own section only, no header",
         {.records = {page, tool}, .withCenter = true, .received = twoApps}, u"favorites"_qs, u"Gallery"_qs, built,
         false, {}, {}, 1, false, 0, false},
        {"shared with me: the shared group alone",
         {.records = {page, tool}, .withCenter = true, .received = twoApps}, u"sharedWithMe"_qs, u"Gallery"_qs, built,
         false, {}, {}, 0, false, 2, false},
        {"a category only a shared imlet has", {.records = {page, tool}, .withCenter = true, .received = withDocument},
         u"category.Document"_qs, u"Gallery"_qs, built, false, {}, {}, 0, false, 1, false},
        {"idle imlets on the running page: try another filter", {.records = {page, tool}, .runningOnly = true},
         u"all"_qs, u"Running"_qs, u"What Imlet is running right now."_qs, false, u"Nothing here yet"_qs, {}, 0,
         false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.catches);
        show(c.setup);
        // The model is new for each row, so the filter has to be set again after show().
        model->setFilterKey(c.filter);
        EXPECT_EQ(model->title(), c.title);
        EXPECT_EQ(model->subtitle(), c.subtitle);
        EXPECT_EQ(model->showsEmptyGallery(), c.emptyGallery);
        EXPECT_EQ(model->showsEmptyState(), !c.emptyState.isEmpty());
        if (!c.emptyState.isEmpty()) {
            EXPECT_EQ(model->emptyTitle(), c.emptyState);
            // The hint depends on the title: with no imlet to list it tells how to add one, and
            // with imlets hidden by a filter or by the running page it suggests another filter.
            EXPECT_EQ(model->emptyText(), c.emptyState == empty
                                              ? u"Add an imlet, or run /imlet in a Claude Code or Codex session."_qs
                                              : u"Try another filter."_qs);
        }
        if (!c.chips.isEmpty())
            EXPECT_EQ(chipTexts(), c.chips);
        EXPECT_EQ(model->rowCount(), c.own);
        // The header over the own section is expected only where a shared section stands below it.
        EXPECT_EQ(model->showsOwnHeader(), c.ownHeader);
        EXPECT_EQ(model->sharedItems().size(), c.shared);
        EXPECT_EQ(model->showsSharedGroup(), c.shared > 0);
        EXPECT_EQ(model->showsAddRow(), c.addRow);
        EXPECT_TRUE(failures.messages().isEmpty()) << failures.messages().join('\n').toStdString();
    }
}

// Each row starts from three idle imlets (newest first: alpha, beta, gamma;
// beta a favourite, so first) and changes the list once.
TEST_F(GalleryModelTest, ListChangesReachTheViewAsMovesInsertsRemovalsAndRoleChanges)
{
    using Kind = ViewStandIn::Kind;
    const ProjectRecord alpha = imlet(u"alpha"_qs, LaunchKind::url, day3);
    const ProjectRecord beta = imlet(u"beta"_qs, LaunchKind::folder, day2, true);
    const ProjectRecord gamma = imlet(u"gamma"_qs, LaunchKind::file, day1);
    struct Row {
        const char *catches;
        // Captures by reference reach store and model through the fixture, so each change acts on
        // the objects that show() has just built, not on those present when the table was written.
        std::function<void()> change;
        QStringList names;
        // The first kind must occur; the others may. Any kind not listed fails the row, which is
        // how an unwanted reset is caught.
        QList<Kind> kinds;
    };
    // Trace of the first row: marking gamma puts it among the favourites, behind beta with the
    // newer date and ahead of alpha, so it moves from row 2 to row 1.
    const Row rows[] = {
        {"a favourite marked moves up without a reset", [&] { store->toggleFavorite(gamma); },
         {u"beta"_qs, u"gamma"_qs, u"alpha"_qs}, {Kind::moved, Kind::changed}},
        {"switching to favourites only removes", [&] { model->setFilterKey(u"favorites"_qs); }, {u"beta"_qs},
         {Kind::removed}},
        {"a category keeps its one imlet", [&] { model->setFilterKey(u"category.Document"_qs); }, {u"gamma"_qs},
         {Kind::removed}},
        // The view keeps its items and each reads another imlet, where a
        // removal and an insert would have it put one away and fetch one.
        {"a filter showing other imlets overwrites the rows in place",
         [&] {
             // A step of preparation: it leaves beta as the only row. The events are then cleared,
             // so just the switch from beta to gamma is judged.
             model->setFilterKey(u"favorites"_qs);
             view->events.clear();
             model->setFilterKey(u"category.Document"_qs);
         },
         {u"gamma"_qs}, {Kind::changed}},
        {"a new imlet comes in where the order puts it",
         [&] { ASSERT_TRUE(store->save(imlet(u"delta"_qs, LaunchKind::url, u"2025-03-04T09:00:00.000Z"_qs))); },
         {u"beta"_qs, u"delta"_qs, u"alpha"_qs, u"gamma"_qs}, {Kind::inserted}},
        {"a removal takes its own row", [&] { store->remove(alpha); }, {u"beta"_qs, u"gamma"_qs}, {Kind::removed}},
        {"another program lists one imlet twice",
         [&] {
             // Goes around the store and writes the file directly, then has the store look again.
             // With alpha listed twice an id no longer names one row, and a reset is the expected
             // answer.
             writeRegistry({alpha, alpha, gamma});
             store->reloadIfChanged();
         },
         {u"alpha"_qs, u"alpha"_qs, u"gamma"_qs}, {Kind::reset}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.catches);
        show({.records = {alpha, beta, gamma}});
        ASSERT_EQ(view->names(), (QStringList{u"beta"_qs, u"alpha"_qs, u"gamma"_qs}));
        // Drops what the first filling recorded, so that only the change below is judged.
        view->events.clear();

        row.change();

        // There is no wait here: the change has to reach the view before change() returns.
        EXPECT_EQ(view->names(), row.names);
        // The contents can be right while the signals are wrong, so the view's own copy is
        // compared with the model, and the tester's messages and the view's faults are read as
        // well.
        EXPECT_TRUE(view->matchesModel());
        EXPECT_TRUE(failures.messages().isEmpty()) << failures.messages().join('\n').toStdString();
        EXPECT_TRUE(view->faults.isEmpty()) << view->faults.join('\n').toStdString();
        const QList<Kind> seen = view->kindsSeen();
        for (const Kind kind : seen)
            EXPECT_TRUE(row.kinds.contains(kind)) << "unexpected " << ViewStandIn::name(kind);
        // Without this check a row would pass when the model sent no signal at all, since the loop
        // above would have nothing to reject.
        EXPECT_TRUE(seen.contains(row.kinds.first())) << "no " << ViewStandIn::name(row.kinds.first());
    }
}

TEST_F(GalleryModelTest, ARunMovesItsImletFirstAndChangesOnlyItsOwnRow)
{
    const ProjectRecord alpha = imlet(u"alpha"_qs, LaunchKind::url, day3);
    // Has the older date but is a favourite, so it stands first before it runs and its start
    // cannot move any row.
    const ProjectRecord server = commandImlet(u"server"_qs, day1, true);
    show({.records = {alpha, server}});
    ASSERT_EQ(view->names(), (QStringList{u"server"_qs, u"alpha"_qs}));
    // Offered because a favourite command stands idle; once server runs there is nothing left to
    // start.
    EXPECT_TRUE(model->showsStartFavorites());
    view->events.clear();

    // The same call starts an idle command imlet and, further down, stops the running one.
    model->primary(uuidText(server.id));
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(server.id); }));
    // Running favourites lead anyway: the order is the same, so nothing but
    // its own row's state may change.
    for (const ViewStandIn::Event &event : std::as_const(view->events)) {
        ASSERT_EQ(event.kind, ViewStandIn::Kind::changed) << ViewStandIn::name(event.kind);
        EXPECT_EQ(event.first, 0);
        EXPECT_EQ(event.last, 0);
        // Announcing the one role that changed lets a view refresh the run state without reading
        // the whole row again.
        EXPECT_EQ(event.roles, QList<int>{GalleryModel::runStateRole});
    }
    // Guards the loop above, which would pass without checking anything if no event had come.
    EXPECT_FALSE(view->events.isEmpty());
    EXPECT_FALSE(model->showsStartFavorites()) << "every favourite command runs";

    // Under "Running" the idle imlet goes, and comes back when the run ends.
    model->setFilterKey(u"running"_qs);
    EXPECT_EQ(view->names(), QStringList{u"server"_qs});
    model->primary(uuidText(server.id));
    // Two waits in a row: the run ends in the store first, and the model may drop the row only
    // after that.
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(server.id); }));
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 0; }));
    EXPECT_TRUE(model->showsEmptyState());
    EXPECT_EQ(model->emptyTitle(), u"Nothing here yet"_qs);
    EXPECT_TRUE(view->matchesModel());
    EXPECT_TRUE(view->faults.isEmpty()) << view->faults.join('\n').toStdString();
    EXPECT_TRUE(failures.messages().isEmpty()) << failures.messages().join('\n').toStdString();
}

TEST_F(GalleryModelTest, ActivatingATileShowsThePageOfWhatCannotOrNeedNotOpen)
{
    const ProjectRecord bare = imlet(u"bare"_qs, LaunchKind::none, day1);
    const ProjectRecord server = commandImlet(u"server"_qs, day2);
    show({.records = {bare, server}});
    // Each showRequested carries the id of the imlet whose page should open, and the spy keeps
    // them in order.
    QSignalSpy shown(model.get(), &GalleryModel::showRequested);

    model->activate(uuidText(bare.id));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), uuidText(bare.id));

    model->activate(uuidText(server.id));
    // The second activation needs the run to be known already, or it would meet an idle imlet and
    // try to start it again.
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(server.id); }));
    EXPECT_EQ(shown.size(), 1) << "a stopped command imlet starts instead";
    model->activate(uuidText(server.id));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.at(1).at(0).toString(), uuidText(server.id));
    EXPECT_TRUE(store->isRunning(server.id)) << "a running imlet's tile never stops it";

    // Ids that are no imlet do nothing.
    model->activate(u"not an id"_qs);
    // A well-formed id that is not in the store must be ignored just like text that is no id.
    model->primary(uuidText(QUuid::createUuid()));
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(GalleryModelTest, AFilterWhoseChipWentStaysSelected)
{
    const ProjectRecord page = imlet(u"page"_qs, LaunchKind::url, day1, true);
    show({.records = {page}});
    model->setFilterKey(u"favorites"_qs);
    ASSERT_EQ(model->rowCount(), 1);
    // The record passed in was a favourite when stored, so this removes the mark and with it the
    // only match for the selected filter.
    store->toggleFavorite(page);
    EXPECT_EQ(model->filterKey(), u"favorites"_qs);
    // The Favorites chip is gone along with its count, and a single category gives no chip of its
    // own, so All is left by itself while the filter stays as it was.
    EXPECT_EQ(chipTexts(), QStringList{u"All 1"_qs});
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(model->showsEmptyState());
    EXPECT_EQ(model->emptyText(), u"Try another filter."_qs);
    // A key that names no filter changes nothing.
    model->setFilterKey(u"Favorites"_qs);
    EXPECT_EQ(model->filterKey(), u"favorites"_qs);
}

} // namespace
