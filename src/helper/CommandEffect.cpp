/*
 * Compares an imlet's entries from before a command with its entries now and says whether the
 * effect is pending, done or failed. Nothing is kept between calls, so the caller can pass the
 * same earlier list with each new snapshot until the outcome settles.
 */
#include "CommandEffect.h"

#include "StatusWord.h"

namespace CommandEffect {

namespace {

using Run = ImletStatusFile::Run;

// The same run of the same imlet: a restart gives a new group and start time.
bool sameRun(const Run &a, const Run &b)
{
    return a.state == b.state && a.processGroup == b.processGroup && a.startedAt == b.startedAt;
}

bool listedBefore(const Run &run, const QList<Run> &before)
{
    for (const Run &old : before) {
        if (sameRun(run, old))
            return true;
    }
    return false;
}

std::optional<Run> newFailure(const QList<Run> &before, const QList<Run> &now)
{
    // A failure that was already listed before the command is passed over, or the last crash would
    // be reported as the result of this start.
    for (const Run &run : now) {
        if (run.state == StatusWord::kFailed && !listedBefore(run, before))
            return run;
    }
    return std::nullopt;
}

}

Result judge(HelperArguments::Command command, const QList<Run> &before, const QList<Run> &now)
{
    using Command = HelperArguments::Command;
    switch (command) {
    case Command::start:
    case Command::restart:
        // An imlet that is already up satisfies start at once, while restart needs an entry that
        // differs from those before.
        for (const Run &run : now) {
            if (StatusWord::isUp(run.state) && (command == Command::start || !listedBefore(run, before)))
                return {Outcome::done, run};
        }
        if (const std::optional<Run> failed = newFailure(before, now))
            return {Outcome::failed, failed};
        return {Outcome::pending, now.isEmpty() ? std::nullopt : std::optional<Run>(now.first())};
    case Command::stop:
        // One active entry is enough to keep a stop pending, even beside ended ones.
        for (const Run &run : now) {
            if (run.isActive())
                return {Outcome::pending, run};
        }
        return {Outcome::done, now.isEmpty() ? std::nullopt : std::optional<Run>(now.first())};
    default:
        return {Outcome::done, std::nullopt};
    }
}

}
