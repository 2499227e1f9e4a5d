/*
 * Resolves the text typed on a command line to one record in up to four passes over the list: by
 * id, by exact name, by name ignoring case, then by names that merely contain the text. The first
 * three can settle on found or ambiguous; the last only gathers suggestions and leaves the outcome
 * unknown. errorLine then builds the printed sentence from that outcome and its matches.
 */
#include "ImletLookup.h"

#include "HelperFormat.h"
#include "UuidText.h"

#include <QStringList>

ImletLookup ImletLookup::find(const QList<ProjectRecord> &records, const QString &text)
{
    ImletLookup lookup;
    // Text that parses as an id but fits no record falls through to the name passes, so an imlet
    // whose name looks like an id can still be found.
    if (const std::optional<QUuid> id = parseUuid(text)) {
        for (const ProjectRecord &record : records) {
            if (record.id == *id) {
                lookup.outcome = Outcome::found;
                lookup.record = record;
                return lookup;
            }
        }
    }

    // A name as it is written wins over names that differ only in case:
    // "imlet start Notes" beside "notes" means the one the user typed.
    QList<ProjectRecord> named;
    for (const ProjectRecord &record : records) {
        if (record.name == text)
            named.append(record);
    }
    // With "Notes" and "notes" on record, "notes" finds the second alone, while "NOTES" reaches
    // this pass, fits both and is ambiguous.
    if (named.isEmpty()) {
        for (const ProjectRecord &record : records) {
            if (record.name.compare(text, Qt::CaseInsensitive) == 0)
                named.append(record);
        }
    }
    if (named.size() == 1) {
        lookup.outcome = Outcome::found;
        lookup.record = named.first();
        return lookup;
    }
    if (named.size() > 1) {
        lookup.outcome = Outcome::ambiguous;
        lookup.matches = named;
        return lookup;
    }

    // Each name contains the empty string, so without this test empty text would suggest the whole
    // list.
    if (!text.isEmpty()) {
        for (const ProjectRecord &record : records) {
            if (record.name.contains(text, Qt::CaseInsensitive))
                lookup.matches.append(record);
        }
    }
    return lookup;
}

QString ImletLookup::errorLine(const QString &text) const
{
    QStringList listed;
    for (const ProjectRecord &record : matches)
        listed.append(QStringLiteral("%1 (%2)").arg(HelperFormat::shown(record.name), uuidText(record.id)));
    const QString asked = HelperFormat::shown(text);

    switch (outcome) {
    case Outcome::found:
        return {};
    case Outcome::ambiguous:
        return QStringLiteral("\"%1\" names %2 imlets: %3. Give the id instead.")
            .arg(asked)
            .arg(matches.size())
            .arg(listed.join(QStringLiteral(", ")));
    case Outcome::unknown:
        if (listed.isEmpty())
            return QStringLiteral("no imlet is named \"%1\" or has that id. \"imlet list\" shows them all.").arg(asked);
        return QStringLiteral("no imlet is named \"%1\" or has that id. Did you mean %2?")
            .arg(asked, listed.join(QStringLiteral(", ")));
    }
    Q_UNREACHABLE();
}
