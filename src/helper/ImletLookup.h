#pragma once

#include "ProjectRecord.h"

#include <QList>
#include <QString>

#include <optional>

// Finds the imlet a person means on the command line: an exact id first (in
// either letter case), else the name compared without regard to letter case.
// Names are not unique in the registry, so a name that fits several imlets
// picks none of them.
struct ImletLookup {
    enum class Outcome { found, unknown, ambiguous };

    Outcome outcome = Outcome::unknown;
    std::optional<ProjectRecord> record;
    // Ambiguous: the imlets of that name. Unknown: the imlets whose names
    // contain the text, as suggestions.
    QList<ProjectRecord> matches;

    static ImletLookup find(const QList<ProjectRecord> &records, const QString &text);

    // The one line the helper prints when nothing was found.
    QString errorLine(const QString &text) const;
};
