/*
 * Runs the favourites and the others section side by side on one store and one window state, and
 * checks the rows each holds and the signals each sends. open() writes a registry, starts the
 * store on it, binds the window state and both models, and then forgets the signals of that
 * set-up. The tests act on the store or the window and read the answers through the views, so a
 * model that changes without telling its view is caught. Each test ends in expectFollowed(), which
 * gathers the findings of the testers and the views.
 */
#include "SidebarSectionModel.h"

#include "ContentViewState.h"
#include "Defaults.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/FreePort.h"
#include "support/MessageCatcher.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/ViewStandIn.h"
#include "support/WaitFor.h"

#include <QAbstractItemModelTester>
#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Role = SidebarSectionModel::Role;
using Kind = ViewStandIn::Kind;

// One fixed instant for both models, so that a text such as "Opened 2 hours ago" does not depend
// on when the test runs.
const QDateTime kNow = QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);

// One section model as a view would hold it: the tester checks every
// promise of the model, the stand-in what the views were told.
struct Watched {
    explicit Watched(SidebarSectionModel::Section section)
        : model(section)
        , tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning)
        , view(model)
    {
    }
    // The model has to stay declared first: members are built in this order, and the tester and
    // the view both take the finished model. They are also gone again before it is.
    SidebarSectionModel model;
    QAbstractItemModelTester tester;
    ViewStandIn view;
};

class SidebarSectionModelTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // A test that fails before open() has no store yet. Where there is one, its runs are ended
        // first, so that a server started by a test does not outlive it.
        if (store)
            store->terminateAllRuns();
        // Users go before what they use: the models hold a plain pointer to the window state, and
        // the window state holds one to the store. Another order would leave a pointer to a
        // destroyed object.
        favorites.reset();
        others.reset();
        window.reset();
        store.reset();
        Sandbox::TearDown();
    }

    static ProjectRecord imlet(const QString &name, const QString &updatedAt, bool favorite = false)
    {
        // The id is new on each call, `updatedAt` fills both of the closing dates, and `favorite`
        // decides which of the two sections shows the record.
        ProjectRecord record(QUuid::createUuid(), name, QString(), QStringLiteral("Other"), QString(),
                             LaunchAction{LaunchKind::url, QStringLiteral("https://example.com/") + name},
                             std::nullopt, std::nullopt, favorite, updatedAt, updatedAt);
        return record;
    }

    // A command imlet as Imlet writes its start script; with a port it
    // serves its folder there.
    ProjectRecord commandImlet(const QString &name, const QByteArray &body, const QString &updatedAt)
    {
        const QString folder = QStringLiteral("projects/") + name;
        QDir().mkpath(path(folder));
        // For the name "server" this is "projects/server/Start server.command". Mode 0700 gives
        // the owner the right to execute it, which a script needs to be run as a command.
        const QString script =
            writeFile(folder + QStringLiteral("/Start ") + name + QStringLiteral(".command"), "#!/bin/bash\n" + body, 0700);
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path(folder),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false, updatedAt,
                             updatedAt);
    }

    void open(const QList<ProjectRecord> &records)
    {
        // The store is given only a path, so the records must be on disk before it starts.
        writeRegistry(records);
        store = startedStore(registryPath());
        window = std::make_unique<ContentViewState>();
        window->setStore(store.get());
        window->setPage(ImletPage::projects);
        favorites = std::make_unique<Watched>(SidebarSectionModel::Section::favorites);
        others = std::make_unique<Watched>(SidebarSectionModel::Section::others);
        for (Watched *watched : {favorites.get(), others.get()}) {
            // The clock is set before the state, so that texts made while the state is taken in
            // already count from kNow.
            watched->model.setClock([] { return kNow; });
            watched->model.setState(window.get());
            // Rows that came in with the state are set-up; without this the checks on kinds would
            // count them as the test's own changes.
            watched->view.events.clear();
        }
    }

    // For tests that need further set-up after open() and want to judge only the signals that come
    // later.
    void clearEvents()
    {
        favorites->view.events.clear();
        others->view.events.clear();
    }

    // Whether every view still shows what its model holds, with no broken
    // promise on the way.
    void expectFollowed()
    {
        // The testers run in Warning mode, so what they find is only a logged message until it is
        // checked here.
        EXPECT_TRUE(failures.messages().isEmpty()) << failures.messages().join('\n').toStdString();
        for (Watched *watched : {favorites.get(), others.get()}) {
            EXPECT_TRUE(watched->view.faults.isEmpty()) << watched->view.faults.join('\n').toStdString();
            EXPECT_TRUE(watched->view.matchesModel());
        }
    }

    // `allowed` is an upper bound: a view that heard nothing passes as well, so a caller that
    // needs a signal has to check the rows too.
    static void expectKindsWithin(const ViewStandIn &view, const QList<Kind> &allowed)
    {
        for (const Kind kind : view.kindsSeen())
            EXPECT_TRUE(allowed.contains(kind)) << "unexpected " << ViewStandIn::name(kind);
    }

    // Belongs to the fixture so that it already listens when open() builds the testers.
    MessageCatcher failures{"qt.modeltest"};
    RecordingOpener opener;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ContentViewState> window;
    std::unique_ptr<Watched> favorites;
    std::unique_ptr<Watched> others;
};

TEST_F(SidebarSectionModelTest, FavouritesAndOthersEachKeepTheChosenOrder)
{
    // Stored before open(), so that the window state made there can find the choice.
    Defaults::shared().setValue(QString(SidebarSorts::defaultsKey), QStringLiteral("name"));
    open({imlet("Site 10", "2025-03-04T09:00:00.000Z", true), imlet("beta", "2025-03-01T09:00:00.000Z"),
          imlet("Site 2", "2025-03-02T09:00:00.000Z", true), imlet("alpha", "2025-03-03T09:00:00.000Z")});
    EXPECT_EQ(favorites->view.names(), (QStringList{"Site 2", "Site 10"}));
    EXPECT_EQ(others->view.names(), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(favorites->view.value(0, Role::SectionRole), "favorites");
    EXPECT_EQ(others->view.value(0, Role::SectionRole), "others");

    // Site 10 is of 4 March and Site 2 of 2 March, so the favourites swap. Alpha, of 3 March,
    // stays ahead of beta, of 1 March, so the others have nothing to report.
    window->setSidebarSortText(QStringLiteral("updated"));
    EXPECT_EQ(favorites->view.names(), (QStringList{"Site 10", "Site 2"}));
    EXPECT_EQ(others->view.names(), (QStringList{"alpha", "beta"}));
    // A new order moves the rows the views have; it makes none anew.
    expectKindsWithin(favorites->view, {Kind::moved});
    EXPECT_TRUE(others->view.events.isEmpty());
    expectFollowed();
}

TEST_F(SidebarSectionModelTest, ASearchNarrowsTheRowsRowByRow)
{
    open({imlet("Weather", "2025-03-04T09:00:00.000Z"), imlet("Notes", "2025-03-03T09:00:00.000Z"),
          imlet("Network notes", "2025-03-02T09:00:00.000Z"), imlet("Atlas", "2025-03-01T09:00:00.000Z")});
    ASSERT_EQ(others->view.names(), (QStringList{"Atlas", "Network notes", "Notes", "Weather"}));

    struct Step {
        const char *search;
        QStringList names;
    };
    // The sidebar keeps its own order while narrowing; the score only
    // decides which imlets stay.
    const Step steps[] = {
        {"w", {"Network notes", "Weather"}},
        {"no", {"Network notes", "Notes"}},
        {"note", {"Network notes", "Notes"}},
        {"notes ", {"Network notes", "Notes"}},
        {"zz", {}},
        {"", {"Atlas", "Network notes", "Notes", "Weather"}},
    };
    // Each search starts from the rows the one before it left. After "no", the texts "note" and
    // "notes " keep the same two rows, "zz" takes them away, and the empty search must bring all
    // four back in name order.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.search);
        window->setSearch(QString::fromUtf8(step.search));
        EXPECT_EQ(others->view.names(), step.names);
    }
    // Neither a move nor a reset is allowed: a row that stays through a search must not be
    // touched, and a returning row has to arrive at its place.
    expectKindsWithin(others->view, {Kind::removed, Kind::inserted});
    EXPECT_TRUE(favorites->view.events.isEmpty());
    expectFollowed();
}

TEST_F(SidebarSectionModelTest, ARunChangesOnlyTheRolesOfItsRowThatChanged)
{
    // Chosen in advance so that the subtitle can be compared to the digit.
    const int port = freeLoopbackPort();
    // With exec the server takes the place of the shell, so the process that was started is the
    // server itself and stopping it leaves no child behind.
    ProjectRecord server =
        commandImlet("server", "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n", "2025-03-02T09:00:00.000Z");
    server.preferredPort = port;
    open({imlet("alpha", "2025-03-01T09:00:00.000Z"), server, imlet("zeta", "2025-03-03T09:00:00.000Z")});
    const int row = others->view.rowOf(server.id);
    // By name the server stands between alpha and zeta. All later reads use this row, so a wrong
    // one ends the test here.
    ASSERT_EQ(row, 1);
    EXPECT_EQ(others->view.value(row, Role::SubtitleRole), "");
    EXPECT_EQ(others->view.value(row, Role::LaunchHelpRole), "Start server");
    EXPECT_FALSE(others->view.value(row, Role::DotShownRole).toBool());

    store->toggle(*store->record(server.id));
    const QString running = QStringLiteral("Running \u00B7 :%1").arg(port);
    // The server comes up some time after toggle() returns, so the test waits for the subtitle
    // with the port before it reads the other roles.
    ASSERT_TRUE(waitUntil([&] { return others->view.value(row, Role::SubtitleRole) == running; }))
        << others->view.value(row, Role::SubtitleRole).toString().toStdString();
    EXPECT_EQ(others->view.value(row, Role::RunStateRole), int(RunState::live));
    EXPECT_TRUE(others->view.value(row, Role::DotShownRole).toBool());
    EXPECT_EQ(others->view.value(row, Role::DotStateRole), int(RunState::live));
    EXPECT_EQ(others->view.value(row, Role::LaunchSymbolRole), "stop.fill");
    EXPECT_EQ(others->view.value(row, Role::LaunchHelpRole), "Stop server");
    EXPECT_TRUE(others->view.value(row, Role::LaunchStopsRole).toBool());

    store->toggle(*store->record(server.id));
    // Two waits, because the end of the run in the store and the row's return to "Start server"
    // are separate steps, and the second may come later.
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(server.id); }));
    ASSERT_TRUE(waitUntil([&] { return others->view.value(row, Role::LaunchHelpRole) == "Start server"; }));
    EXPECT_FALSE(others->view.value(row, Role::DotShownRole).toBool());

    // What a run may alter in a row. IdentityRole, SectionRole and SelectedRole are not among
    // them, so a signal that names one of these fails the test.
    const QList<int> runRoles{Role::RunStateRole,    Role::DotShownRole,     Role::DotStateRole,
                              Role::DotOpacityRole,  Role::SubtitleRole,     Role::SubtitleWarnsRole,
                              Role::LaunchSymbolRole, Role::LaunchStopsRole, Role::LaunchHelpRole,
                              Role::LaunchLabelRole, Role::LaunchEnabledRole};
    ASSERT_FALSE(others->view.events.isEmpty());
    // Covers the start and the stop together: every signal since open() must be a change of this
    // one row, with its roles spelled out.
    for (const ViewStandIn::Event &event : std::as_const(others->view.events)) {
        ASSERT_EQ(event.kind, Kind::changed) << ViewStandIn::name(event.kind) << ": a run is no change of the list";
        EXPECT_EQ(event.first, row);
        EXPECT_EQ(event.last, row);
        EXPECT_FALSE(event.roles.isEmpty()) << "an empty list of roles means every role";
        for (const int role : event.roles)
            EXPECT_TRUE(runRoles.contains(role)) << "role " << role;
    }
    expectFollowed();
}

TEST_F(SidebarSectionModelTest, AFlippedFavouriteLeavesOneSectionForTheOther)
{
    const ProjectRecord beta = imlet("beta", "2025-03-01T09:00:00.000Z");
    open({imlet("alpha", "2025-03-02T09:00:00.000Z", true), beta, imlet("gamma", "2025-03-03T09:00:00.000Z")});
    // The identity joins the id and the favourite flag, so the same imlet is a different item in
    // each section: "-false" among the others, "-true" among the favourites.
    const QString key = uuidText(beta.id) + QStringLiteral("-false");
    EXPECT_EQ(others->view.value(others->view.rowOf(beta.id), Role::IdentityRole), key);

    // The rows are read right after the call with no wait, so both sections must have followed by
    // the time it returns.
    store->toggleFavorite(beta);
    EXPECT_EQ(favorites->view.names(), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(others->view.names(), QStringList{"gamma"});
    EXPECT_EQ(favorites->view.value(1, Role::IdentityRole), uuidText(beta.id) + QStringLiteral("-true"));
    EXPECT_EQ(favorites->view.value(1, Role::FavoriteHelpRole), "Remove from favorites");
    // One section only gains the row and the other only loses it; beta lands at row 1, behind
    // alpha by name.
    EXPECT_EQ(favorites->view.kindsSeen(), QList<Kind>{Kind::inserted});
    EXPECT_EQ(others->view.kindsSeen(), QList<Kind>{Kind::removed});
    expectFollowed();
}

TEST_F(SidebarSectionModelTest, ARowIsSelectedOnlyOnTheProjectsPage)
{
    const ProjectRecord alpha = imlet("alpha", "2025-03-01T09:00:00.000Z");
    open({alpha, imlet("beta", "2025-03-02T09:00:00.000Z")});
    window->show(uuidText(alpha.id));
    EXPECT_TRUE(others->view.value(0, Role::SelectedRole).toBool());
    EXPECT_FALSE(others->view.value(1, Role::SelectedRole).toBool());
    clearEvents();

    // Leaving the projects page has to clear the mark at once, yet the window must remember the
    // selection, since going back is enough to show it again.
    for (const ImletPage page : {ImletPage::gallery, ImletPage::running, ImletPage::ports, ImletPage::network}) {
        window->setPage(page);
        EXPECT_FALSE(others->view.value(0, Role::SelectedRole).toBool()) << ImletPages::rawValue(page).toStdString();
    }
    window->setPage(ImletPage::projects);
    EXPECT_TRUE(others->view.value(0, Role::SelectedRole).toBool());
    // A page change may touch the selection and nothing else, so the only role a signal may name
    // is SelectedRole.
    for (const ViewStandIn::Event &event : std::as_const(others->view.events))
        EXPECT_EQ(event.roles, QList<int>{Role::SelectedRole});
    expectFollowed();
}

TEST_F(SidebarSectionModelTest, TheLastOpenedOrderTellsWhenEachWasOpened)
{
    ProjectRecord opened = imlet("opened", "2025-03-01T09:00:00.000Z");
    // With kNow at 12:00 on 14 March this is 10:00 that day, and the other opening is 12:00 on 13
    // March. The two imlets share one update date, so only the openings can order them.
    opened.lastOpenedAt = timestampFormatter().string(kNow.addSecs(-2 * 3600));
    ProjectRecord earlier = imlet("earlier", "2025-03-01T09:00:00.000Z");
    earlier.lastOpenedAt = timestampFormatter().string(kNow.addDays(-1));
    open({imlet("never", "2025-03-05T09:00:00.000Z"), earlier, opened});
    // By name the first row is "earlier", which does have an opening; its empty subtitle shows
    // that the opening is told only in the last-opened order.
    EXPECT_EQ(others->view.value(0, Role::SubtitleRole), "");

    // The switch has to renew the texts as well as the order. "never" has the newest update date
    // and still goes last.
    window->setSidebarSortText(QStringLiteral("lastOpened"));
    EXPECT_EQ(others->view.names(), (QStringList{"opened", "earlier", "never"}));
    EXPECT_EQ(others->view.value(0, Role::SubtitleRole), "Opened 2 hours ago");
    EXPECT_EQ(others->view.value(1, Role::SubtitleRole), "Opened yesterday");
    EXPECT_EQ(others->view.value(2, Role::SubtitleRole), "Never opened");
    expectFollowed();
}

} // namespace
