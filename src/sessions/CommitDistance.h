#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// How far an imlet's work tree is from the commit a session ended at.
struct CommitDistance {
    enum class Kind { commitsSince, upToDate, otherBranch, missing };

    Kind kind = Kind::upToDate;
    // The commits HEAD is ahead, above 0; for commitsSince only.
    int count = 0;

    static CommitDistance commitsSince(int count) { return {Kind::commitsSince, count}; }
    static CommitDistance upToDate() { return {Kind::upToDate, 0}; }
    static CommitDistance otherBranch() { return {Kind::otherBranch, 0}; }
    static CommitDistance missing() { return {Kind::missing, 0}; }

    bool operator==(const CommitDistance &) const = default;

    // The commit as stored, when it names one: 4 to 64 hexadecimal digits.
    // The registry is written by other programs, and git reads any other
    // text (an "--output=<file>", say) as an option, so nothing else ever
    // reaches git, a script or a button.
    static std::optional<QString> usableCommit(const std::optional<QString> &stored);

    // A git that hangs must not keep its caller waiting for ever.
    static constexpr std::chrono::milliseconds gitLimit{10000};

    // Asks git, in `folder`, where HEAD stands against `commit`, one command
    // at a time, each started only when the one before did not decide, and
    // calls `done` on `context`'s thread with the answer: nothing when the
    // commit is no commit, the folder is in no repository or git cannot be
    // run or outlives `limit`. Nothing is started for a commit that is no
    // commit; `done` then comes from the event loop all the same. Without
    // `context` (gone) `done` is never called, and a git still running is
    // ended. Runs on the event loop; the caller never blocks.
    static void measure(const QString &folder, const std::optional<QString> &commit, QObject *context,
                        std::function<void(std::optional<CommitDistance>)> done,
                        std::chrono::milliseconds limit = gitLimit);
};
