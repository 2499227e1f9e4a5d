/*
 * Gives CommandEffect::judge a command, the runs listed before it and the runs listed now, and
 * checks the verdict and the run that comes with it. No process, file or clock takes part: each
 * row is a pair of snapshots built by one helper. What the rows pin down is how a new run is told
 * from the one that was there before the command.
 */
#include "CommandEffect.h"

#include <gtest/gtest.h>

namespace {

using Command = HelperArguments::Command;
using Outcome = CommandEffect::Outcome;
using Entry = ImletStatusFile::Run;

// Shared by all entries, so state, process group and start time are what sets them apart.
const QUuid kId = QUuid::fromString(QStringLiteral("3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60"));

// Rows that leave the start time out get the same one, so there a changed group alone marks a new
// run.
Entry run(const char *state, qint64 group, const char *startedAt = "2025-03-14T09:26:53Z")
{
    Entry r;
    r.id = kId;
    r.name = QStringLiteral("tally");
    r.state = QString::fromLatin1(state);
    r.processGroup = group;
    r.startedAt = QDateTime::fromString(QString::fromLatin1(startedAt), Qt::ISODate);
    // The other states keep whatever exit status a fresh entry has.
    if (r.state == QLatin1String("failed"))
        r.exitStatus = 1;
    return r;
}

}

TEST(CommandEffectTest, TellsWhenTheStatusShowsTheCommandsEffect)
{
    struct Row {
        const char *name;
        Command command;
        QList<Entry> before;
        QList<Entry> now;
        Outcome outcome;
        qint64 shownGroup; // of the entry the result carries; 0: none
    };
    // Group or start time makes a run new. A start after a failure in group 10 stays pending while
    // that failure is listed, and fails once group 20 has failed. A restart that reuses group 10
    // is done because 09:30:00 differs from 09:26:53. A stop is pending as long as the outside
    // copy in group 30 is listed, even beside a stopped run.
    const Row rows[] = {
        {"start still starting", Command::start, {}, {run("starting", 10)}, Outcome::pending, 10},
        {"start running", Command::start, {}, {run("running", 10)}, Outcome::done, 10},
        {"start of one already running", Command::start, {run("running", 10)}, {run("running", 10)}, Outcome::done,
         10},
        {"start of a copy running outside", Command::start, {}, {run("outside", 30)}, Outcome::done, 30},
        {"start not yet listed", Command::start, {}, {}, Outcome::pending, 0},
        {"an old failure is not the new start's", Command::start, {run("failed", 10)}, {run("failed", 10)},
         Outcome::pending, 10},
        {"a new failure ends the start", Command::start, {run("failed", 10)}, {run("failed", 20)}, Outcome::failed,
         20},
        {"restart still shows the old run", Command::restart, {run("running", 10)}, {run("running", 10)},
         Outcome::pending, 10},
        {"restart between runs", Command::restart, {run("running", 10)}, {run("stopping", 10)}, Outcome::pending,
         10},
        {"restart with the new run", Command::restart, {run("running", 10)},
         {run("running", 20, "2025-03-14T09:30:00Z")}, Outcome::done, 20},
        {"restart in the same group but started later", Command::restart, {run("running", 10)},
         {run("running", 10, "2025-03-14T09:30:00Z")}, Outcome::done, 10},
        {"restart of a stopped imlet", Command::restart, {run("stopped", 10)}, {run("running", 20)}, Outcome::done,
         20},
        {"stop still stopping", Command::stop, {run("running", 10)}, {run("stopping", 10)}, Outcome::pending, 10},
        {"stop done", Command::stop, {run("running", 10)}, {run("stopped", 10)}, Outcome::done, 10},
        {"stop leaves the entry out", Command::stop, {run("running", 10)}, {}, Outcome::done, 0},
        {"stop with an outside copy still listed", Command::stop, {run("outside", 30)},
         {run("stopped", 10), run("outside", 30)}, Outcome::pending, 30},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CommandEffect::Result result = CommandEffect::judge(row.command, row.before, row.now);
        EXPECT_EQ(result.outcome, row.outcome);
        // No row uses group 0, so 0 can stand for a result without a run.
        EXPECT_EQ(result.run ? result.run->processGroup : 0, row.shownGroup);
    }
}
