/*
 * Checks what a project's row shows in a list: its status line, its dot, its launch button, and
 * the favourite hint and identity. Rows are plain values built in memory by row() over a record
 * from imlet(), then changed field by field, so no store and no process take part. The first three
 * tests walk a table in which a case pairs a row with the exact answer expected. The time is
 * handed in as kNow and not read from the clock.
 */
#include "ProjectRow.h"

#include "Timestamp.h"

#include <gtest/gtest.h>

namespace {

// Fixed so that "yesterday" means the same on whatever day the tests run: one day back is noon UTC
// on 13 March 2025.
const QDateTime kNow = QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);

// The id is a constant because the identity test compares against it letter by letter, so two
// records made here share one id. Only the kind and the name vary: the launch target stays a
// .command path even when the kind is a link or a file, which is enough as these tests look at the
// kind alone.
ProjectRecord imlet(LaunchKind kind, const QString &name = QStringLiteral("Notes"))
{
    return ProjectRecord(QUuid::fromString(QStringLiteral("3b2f6c1e-8d4a-4c1b-9e7f-2a5d8c3b1f60")), name,
                         QString(), QStringLiteral("Codex"), QStringLiteral("~/notes"),
                         LaunchAction{kind, QStringLiteral("/home/me/notes/Start.command")}, std::nullopt,
                         std::nullopt, false, QStringLiteral("2025-03-01T09:00:00.000Z"),
                         QStringLiteral("2025-03-01T09:00:00.000Z"));
}

// Describes a process without starting one. The pid and the process group are equal, as for a
// process that leads its own group; of these values only the port turns up in an expected text.
OutsideRun outsideOn(int port)
{
    OutsideRun run;
    run.pid = 4242;
    run.processGroup = 4242;
    run.port = port;
    run.name = QStringLiteral("node");
    return run;
}

// Sets the project and the state and leaves the rest at ProjectRow's defaults. The cases for a
// bare row rely on those defaults meaning no missing folder, no port, no outside copy and no sort
// by last opening.
ProjectRow row(RunState state, const ProjectRecord &record = imlet(LaunchKind::command))
{
    ProjectRow made;
    made.project = record;
    made.state = state;
    return made;
}

// The order of the rules is pinned by rows that meet two of them at once. A live run on port 5173
// whose folder is missing must say "Folder missing" and not "Running · :5173", and a copy outside
// must win over "Never opened".
TEST(ProjectRow, TheStatusLineFollowsTheFirstRuleThatApplies)
{
    ProjectRecord opened = imlet(LaunchKind::command);
    opened.lastOpenedAt = timestampFormatter().string(kNow.addDays(-1));
    ProjectRecord damaged = imlet(LaunchKind::command);
    // Text that cannot be read as a time. It must end in the same line as a record that was never
    // opened, not in an error or an odd date.
    damaged.lastOpenedAt = QStringLiteral("last tuesday");

    struct Case {
        const char *what;
        ProjectRow row;
        // No value means that the row has no status line at all, which is not the same as an empty
        // one.
        std::optional<QString> line;
        // True only for a missing folder and a failed run. A run that is not responding does not
        // warn, so the flag cannot be worked out from whether the news sounds bad.
        bool warns;
    };
    // Takes the row by value, changes that copy and hands it back, so a case can set several
    // fields inside the table's initialiser without touching any other case.
    const auto with = [](ProjectRow r, auto change) {
        change(r);
        return r;
    };
    // Port 51730 is there for its five digits: a number formatted for a locale could come out as
    // 51,730 and would not match.
    const Case cases[] = {
        {"a missing folder, even while running",
         with(row(RunState::live), [](ProjectRow &r) { r.folderMissing = true; r.port = 5173; }),
         QStringLiteral("Folder missing"), true},
        {"a copy running outside, whatever the sort",
         with(row(RunState::stopped), [](ProjectRow &r) { r.outside = outsideOn(3000); r.showsLastOpened = true; }),
         QStringLiteral("Outside Imlet \u00B7 :3000"), false},
        {"stopped shows the name alone", row(RunState::stopped), std::nullopt, false},
        {"stopped, sorted by last opened, never opened",
         with(row(RunState::stopped), [](ProjectRow &r) { r.showsLastOpened = true; }),
         QStringLiteral("Never opened"), false},
        {"stopped, sorted by last opened, opened yesterday",
         with(row(RunState::stopped, opened), [](ProjectRow &r) { r.showsLastOpened = true; }),
         QStringLiteral("Opened yesterday"), false},
        {"an unreadable opening is no opening",
         with(row(RunState::stopped, damaged), [](ProjectRow &r) { r.showsLastOpened = true; }),
         QStringLiteral("Never opened"), false},
        {"the last opening is told only under that sort", row(RunState::stopped, opened), std::nullopt, false},
        {"live with a port, written without grouping",
         with(row(RunState::live), [](ProjectRow &r) { r.port = 51730; }), QStringLiteral("Running \u00B7 :51730"),
         false},
        {"live without a port", row(RunState::live), QStringLiteral("Running"), false},
        {"failed", row(RunState::failed), QStringLiteral("Last run failed"), true},
        {"starting", row(RunState::starting), QStringLiteral("Starting\u2026"), false},
        {"not responding", row(RunState::unhealthy), QStringLiteral("Not responding"), false},
        {"stopping", row(RunState::stopping), QStringLiteral("Stopping\u2026"), false},
    };
    for (const Case &c : cases) {
        // EXPECT failures do not end the loop, so the trace is what tells which case a failure
        // belongs to.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.row.subtitle(kNow), c.line);
        EXPECT_EQ(c.row.subtitleWarns(), c.warns);
    }
}

TEST(ProjectRow, TheDotShowsTheRunOrAFadedCopyOutside)
{
    ProjectRow outside = row(RunState::stopped);
    outside.outside = outsideOn(3000);
    // Both a run of its own and a copy outside. The state is live either way, so the opacity is
    // what shows which of the two won: 1 for its own run, 0.45 for the copy.
    ProjectRow liveWithOutside = row(RunState::live);
    liveWithOutside.outside = outsideOn(3000);

    struct Case {
        const char *what;
        ProjectRow row;
        std::optional<RunState> dot;
        // Compared exactly, without a tolerance, so dotOpacity() has to return this very value and
        // not one reached by rounding arithmetic. It is checked even where no dot shows, and is 1
        // there.
        double opacity;
    };
    const Case cases[] = {
        {"stopped has none", row(RunState::stopped), std::nullopt, 1},
        {"a copy outside shows as live, faded", outside, RunState::live, 0.45},
        {"a run of its own wins over a copy outside", liveWithOutside, RunState::live, 1},
        {"starting", row(RunState::starting), RunState::starting, 1},
        {"failed", row(RunState::failed), RunState::failed, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.row.dotState(), c.dot);
        EXPECT_EQ(c.row.dotOpacity(), c.opacity);
    }
}

TEST(ProjectRow, TheLaunchButtonStartsStopsOrOpens)
{
    using Button = ProjectRow::LaunchButton;
    struct Case {
        const char *what;
        ProjectRow row;
        std::optional<Button> button;
    };
    // Buttons are compared whole, so a change to any one part fails the case. The two texts are
    // the same except after a failed run, where the first tells of the failure and the second
    // stays "Start Notes". The last value is false only while a run is stopping: the stop button
    // stays in view, but a second press must do nothing.
    const Case cases[] = {
        {"nothing to launch, no button", row(RunState::stopped, imlet(LaunchKind::none)), std::nullopt},
        {"a stopped command starts",
         row(RunState::stopped), Button{"play.fill", false, "Start Notes", "Start Notes", true}},
        {"a stopped link opens",
         row(RunState::stopped, imlet(LaunchKind::url)), Button{"arrow.up.right", false, "Open Notes", "Open Notes", true}},
        {"a file opens",
         row(RunState::stopped, imlet(LaunchKind::file)), Button{"arrow.up.right", false, "Open Notes", "Open Notes", true}},
        {"a live run stops", row(RunState::live), Button{"stop.fill", true, "Stop Notes", "Stop Notes", true}},
        {"a starting run stops", row(RunState::starting), Button{"stop.fill", true, "Stop Notes", "Stop Notes", true}},
        {"an unresponsive run stops",
         row(RunState::unhealthy), Button{"stop.fill", true, "Stop Notes", "Stop Notes", true}},
        {"a stopping run shows stop and does nothing",
         row(RunState::stopping), Button{"stop.fill", true, "Stop Notes", "Stop Notes", false}},
        {"a failed run offers to run again",
         row(RunState::failed),
         Button{"play.fill", false, "Last run failed \u2014 run Notes again", "Start Notes", true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.row.launchButton(), c.button);
    }
}

TEST(ProjectRow, TheStarAndTheIdentityFollowTheFavouriteMark)
{
    ProjectRow plain = row(RunState::stopped);
    // Copied before the mark is set, so the two rows differ in nothing else and any change in the
    // texts below comes from the mark.
    ProjectRow favourite = plain;
    favourite.project.isFavorite = true;
    EXPECT_EQ(plain.favoriteHelp(), QStringLiteral("Add to favorites"));
    EXPECT_EQ(favourite.favoriteHelp(), QStringLiteral("Remove from favorites"));
    // The id is written in capitals and without braces, though the record was made from lower-case
    // text, and the mark follows it as "-false" or "-true". Marking a project as favourite
    // therefore gives its row a new identity.
    EXPECT_EQ(plain.identity(), QStringLiteral("3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60-false"));
    EXPECT_EQ(favourite.identity(), QStringLiteral("3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60-true"));
}

} // namespace
