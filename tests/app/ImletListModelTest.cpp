/*
 * Runs the list model on a real store over a registry file in the sandbox, and compares what a
 * view learns from the model's signals with the model itself. show() builds the chain of store,
 * model, tester and view; a test then changes the store or acts on a row. Complaints arrive by two
 * ways, the tester's as messages in `failures` and the view's own in `faults`, so a test has to
 * look at both.
 */
#include "ImletListModel.h"
#include "RegistryStore.h"
#include "UuidText.h"
#include "support/MessageCatcher.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/ViewStandIn.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The roles that starting or stopping a run may report as changed; a run that reports a role
// outside this list fails the test.
const QList<int> kStateRoles{ImletListModel::StateTitleRole, ImletListModel::RunStateRole,
                             ImletListModel::ActionTitleRole, ImletListModel::CanActRole};

// A registry of three imlets, newest first: alpha, beta, gamma. beta is a
// command imlet whose start script runs until it is stopped.
class ImletListModelTest : public Sandbox
{
protected:
    // Builds the records only; a test must call show() to get a store. The sandbox comes first
    // because beta's script is written into it. The dates fall by one day each, which gives the
    // order alpha, beta, gamma.
    void SetUp() override
    {
        Sandbox::SetUp();
        alpha = imlet("alpha", "2025-03-03T09:00:00.000Z");
        beta = commandImlet("beta", "2025-03-02T09:00:00.000Z");
        gamma = imlet("gamma", "2025-03-01T09:00:00.000Z");
    }

    // Runs are ended while the store still exists, or beta's script could sleep on for up to a
    // minute. Then the watchers go before what they watch: view and tester, the model, and last
    // the store that the model points to. The store is null when a test never called show().
    void TearDown() override
    {
        if (store)
            store->terminateAllRuns();
        view.reset();
        tester.reset();
        model.reset();
        store.reset();
        Sandbox::TearDown();
    }

    // Each call makes a new id, so two records with the same name are still two imlets.
    static ProjectRecord imlet(const QString &name, const QString &updatedAt)
    {
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Other"), QStringLiteral("~/") + name,
                             LaunchAction{LaunchKind::url, QStringLiteral("https://example.com/") + name},
                             std::nullopt, std::nullopt, false, updatedAt, updatedAt);
    }

    // The script leaves the file "started" as proof that it ran. `exec` puts sleep in the place of
    // bash, so no child process is left behind when the run is stopped. Mode 0700 makes the script
    // executable.
    ProjectRecord commandImlet(const QString &name, const QString &updatedAt)
    {
        const QString folder = QStringLiteral("projects/") + name;
        QDir().mkpath(path(folder));
        const QString script = writeFile(folder + QStringLiteral("/Start ") + name + QStringLiteral(".command"),
                                         "#!/bin/bash\ntouch \"$HOME/started\"\nexec sleep 60\n", 0700);
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path(folder),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false, updatedAt,
                             updatedAt);
    }

    // A store over `records`, a model on it with the tester watching from
    // the start, and a view that follows it.
    void show(const QList<ProjectRecord> &records)
    {
        // A test may call show() many times. The old chain is taken down in the order TearDown
        // uses, before the registry is rewritten, so no old store is left over the new file.
        if (store)
            store->terminateAllRuns();
        view.reset();
        tester.reset();
        model.reset();
        store.reset();
        writeRegistry(records);
        store = startedStore(registryPath());
        model = std::make_unique<ImletListModel>();
        // Warning mode turns a broken rule into a message that `failures` can collect, where the
        // fatal mode would abort the whole program.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        model->setStore(store.get());
        // Made after the store is set, so the view starts from the filled list and its events hold
        // only what the test causes.
        view = std::make_unique<ViewStandIn>(*model);
    }

    QStringList storeNames() const { return store->projectNames(); }

    ProjectRecord alpha, beta, gamma;
    RecordingOpener opener;
    // The tester reports each broken promise of the model as a warning of
    // its own category.
    MessageCatcher failures{"qt.modeltest"};
    // Members are destroyed in reverse, so this order repeats that of TearDown: view, tester,
    // model, store. The message catcher above outlives them all.
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ImletListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<ViewStandIn> view;
};

TEST_F(ImletListModelTest, ARunThatStartsAndStopsChangesOnlyTheStateRolesOfItsRow)
{
    show({alpha, beta, gamma});
    const int row = view->rowOf(beta.id);
    ASSERT_EQ(row, 1);
    // The titles are noted before the run, so the test can ask for the same ones afterwards
    // without fixing their wording.
    const QVariant stoppedTitle = view->value(row, ImletListModel::StateTitleRole);
    const QVariant startTitle = view->value(row, ImletListModel::ActionTitleRole);

    // act() works as a toggle: this call starts the stopped imlet, and the same call further down
    // stops it.
    model->act(uuidText(beta.id));
    // Two waits, because the script running and the view hearing of it are separate events that
    // come in their own time.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path("started")); }));
    ASSERT_TRUE(waitUntil([&] { return view->value(row, ImletListModel::ActionTitleRole) == "Stop"; }));
    EXPECT_NE(view->value(row, ImletListModel::StateTitleRole), stoppedTitle);

    model->act(uuidText(beta.id));
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(beta.id); }));
    ASSERT_TRUE(waitUntil([&] { return view->value(row, ImletListModel::ActionTitleRole) == startTitle; }));
    EXPECT_EQ(view->value(row, ImletListModel::StateTitleRole), stoppedTitle);
    EXPECT_TRUE(view->value(row, ImletListModel::CanActRole).toBool());

    EXPECT_TRUE(failures.messages().isEmpty()) << failures.messages().join('\n').toStdString();
    EXPECT_TRUE(view->faults.isEmpty()) << view->faults.join('\n').toStdString();
    EXPECT_TRUE(view->matchesModel());
    // Without an event the loop below would check nothing and pass.
    ASSERT_FALSE(view->events.isEmpty());
    bool titleChanged = false;
    for (const ViewStandIn::Event &event : std::as_const(view->events)) {
        ASSERT_EQ(event.kind, ViewStandIn::Kind::changed)
            << ViewStandIn::name(event.kind) << ": a run's state is no change of the list";
        EXPECT_EQ(event.first, row);
        EXPECT_EQ(event.last, row);
        EXPECT_FALSE(event.roles.isEmpty()) << "an empty list of roles means every role";
        for (const int role : event.roles)
            EXPECT_TRUE(kStateRoles.contains(role)) << "role " << role;
        // The roles may be spread over several events, so it is enough that one of them names the
        // state title.
        titleChanged = titleChanged || event.roles.contains(ImletListModel::StateTitleRole);
    }
    EXPECT_TRUE(titleChanged);
}

// Each row starts from alpha, beta and gamma and changes the list once.
TEST_F(ImletListModelTest, ChangesOfTheListReachTheViewRowByRow)
{
    using Kind = ViewStandIn::Kind;
    struct Row {
        const char *what;
        std::function<void()> change;
        QStringList names;
        QList<Kind> kinds; // the kinds of signal the change may give
    };
    const Row rows[] = {
        {"a new imlet comes in at the top",
         [this] { ASSERT_TRUE(store->save(imlet("delta", "2025-03-04T09:00:00.000Z"))); },
         {"delta", "alpha", "beta", "gamma"},
         {Kind::inserted}},
        {"a removed imlet takes only its own row", [this] { store->remove(beta); },
         {"alpha", "gamma"},
         {Kind::removed}},
        {"a renamed imlet moves to the top with its new name",
         [this] {
             // The copy keeps gamma's id, so this is an edit and not a new imlet. It must go from
             // row 2 to row 0, although gamma carries the oldest date.
             ProjectRecord renamed = gamma;
             renamed.name = QStringLiteral("gamma two");
             ASSERT_TRUE(store->save(renamed));
         },
         {"gamma two", "alpha", "beta"},
         {Kind::moved, Kind::changed}},
        {"another program's list drops one imlet and adds another",
         [this] {
             // The file is rewritten behind the store's back, and the reload finds the difference.
             // alpha slides from row 0 to row 1 only because epsilon comes in above it, so no move
             // may be reported.
             writeRegistry({imlet("epsilon", "2025-03-05T09:00:00.000Z"), alpha, gamma});
             store->reloadIfChanged();
         },
         {"epsilon", "alpha", "gamma"},
         {Kind::inserted, Kind::removed}},
        {"another program's list holds one imlet twice",
         [this] {
             // Two rows share one id, so an id no longer tells which row is meant; a reset is the
             // only signal accepted.
             writeRegistry({alpha, alpha, gamma});
             store->reloadIfChanged();
         },
         {"alpha", "alpha", "gamma"},
         {Kind::reset}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        show({alpha, beta, gamma});
        ASSERT_EQ(view->names(), (QStringList{"alpha", "beta", "gamma"}));

        row.change();

        // An ASSERT inside a change leaves only its lambda. Asserting the store's names here stops
        // the test if the change did not happen.
        ASSERT_EQ(storeNames(), row.names);
        EXPECT_EQ(view->names(), row.names);
        EXPECT_TRUE(view->matchesModel());
        EXPECT_EQ(model->rowCount(), row.names.size());
        EXPECT_TRUE(failures.messages().isEmpty()) << failures.messages().join('\n').toStdString();
        EXPECT_TRUE(view->faults.isEmpty()) << view->faults.join('\n').toStdString();
        const QList<Kind> seen = view->kindsSeen();
        // Checked in both directions: each listed kind must appear, and no other may.
        for (const Kind kind : row.kinds)
            EXPECT_TRUE(seen.contains(kind)) << "no " << ViewStandIn::name(kind);
        for (const Kind kind : seen)
            EXPECT_TRUE(row.kinds.contains(kind)) << "unexpected " << ViewStandIn::name(kind);
    }
}

}
