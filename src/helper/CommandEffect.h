#pragma once

#include "HelperArguments.h"
#include "ImletStatusFile.h"

#include <QList>

#include <optional>

// Whether the status file shows that a command took effect, judged from an
// imlet's entries before the command was sent and now. An ended run stays
// listed, so a "failed" entry counts only when it is a new one, and a
// restart only when the running entry is not the one that ran before.
namespace CommandEffect {

enum class Outcome { pending, done, failed };

struct Result {
    Outcome outcome = Outcome::pending;
    // The entry that shows the outcome, when there is one.
    std::optional<ImletStatusFile::Run> run;
};

Result judge(HelperArguments::Command command, const QList<ImletStatusFile::Run> &before,
             const QList<ImletStatusFile::Run> &now);

}
