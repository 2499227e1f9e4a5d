#pragma once

#include "ProjectRecord.h"

#include <QList>
#include <QString>

#include <optional>

class RegistryStore;

// What one line typed into quick open asks for: a search for imlets, a verb
// with an optional search term after it, or the phrase that stops every
// running imlet; and the at most `limit` imlets it lists.
namespace QuickOpenSearch {

// In the order the parser tries them.
enum class Verb { stop, restart, start, logs };

struct Query {
    std::optional<Verb> verb;
    QString term;
    bool stopAll = false;

    bool operator==(const Query &) const = default;
};

QString rawValue(Verb verb);
// Only on an exact, case-sensitive match of a raw value.
std::optional<Verb> verbFrom(const QString &rawValue);
// The label of the Return hint: "Stop", "Restart", "Start", "Show Output".
QString title(Verb verb);
// The word of "Nothing to …" when the verb finds nothing.
QString emptyWord(Verb verb);

Query parse(const QString &text);

// Searches everything: with a blank query the running imlets in the store's
// order, then the others from the most recently opened; otherwise by score,
// ties by name.
QList<ProjectRecord> plainMatches(const QString &query, const RegistryStore &store, int limit);
// Searches only the verb's candidates; ties keep the store's order.
QList<ProjectRecord> verbMatches(Verb verb, const QString &term, const RegistryStore &store, int limit);
// What the panel lists for the whole line: none for stop-all, else the
// plain or the verb matches.
QList<ProjectRecord> results(const QString &text, const RegistryStore &store, int limit);

} // namespace QuickOpenSearch
