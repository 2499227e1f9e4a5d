/*
 * Turns one typed line into the list of imlets to show. results parses the line and sends it one
 * way: nothing for stop-all, verbMatches when a verb leads, plainMatches otherwise. Nothing is
 * kept between calls; runs and records are read from the store passed in. Both searches drop
 * scores of 0 or less, sort pairs of score and index, and cut to the limit last.
 */
#include "QuickOpenSearch.h"

#include "ImletSearch.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "SpaceTrim.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <array>

namespace {

// parse and verbFrom both walk this list, so a verb missing here would not be recognised in a
// line.
constexpr std::array kVerbs{QuickOpenSearch::Verb::stop, QuickOpenSearch::Verb::restart,
                            QuickOpenSearch::Verb::start, QuickOpenSearch::Verb::logs};

QList<int> portsOf(const RegistryStore &store, const QUuid &id)
{
    const ManagedRun *run = store.run(id);
    return run ? run->listeningPorts() : QList<int>();
}

bool isCandidate(QuickOpenSearch::Verb verb, const ProjectRecord &record, const RegistryStore &store)
{
    switch (verb) {
    case QuickOpenSearch::Verb::stop:
    case QuickOpenSearch::Verb::restart:
        return store.isRunning(record.id);
    case QuickOpenSearch::Verb::start:
        return record.isCommand() && !store.isRunning(record.id);
    case QuickOpenSearch::Verb::logs:
        return record.isCommand();
    }
    return false;
}

// Never opened counts as opened when last updated; an unreadable update
// time as the distant past.
QDateTime recency(const ProjectRecord &record)
{
    if (const std::optional<QDateTime> opened = record.lastOpenedDate())
        return *opened;
    return record.updatedDate();
}

bool isEarlier(const QDateTime &a, const QDateTime &b)
{
    // Two invalid dates come out as equal, since the test of b comes first; the sort needs that
    // consistency. An invalid date is earlier than a valid one and so ends up last among the
    // stopped imlets.
    if (!b.isValid())
        return false;
    if (!a.isValid())
        return true;
    return a < b;
}

struct Scored {
    int score = 0;
    // Counts in the list being searched: the store's projects in plainMatches, the filtered
    // candidates in verbMatches.
    qsizetype index = 0;
};

} // namespace

namespace QuickOpenSearch {

// These words must stay in lower case, as parse compares them with the lowered line.
QString rawValue(Verb verb)
{
    switch (verb) {
    case Verb::stop:
        return QStringLiteral("stop");
    case Verb::restart:
        return QStringLiteral("restart");
    case Verb::start:
        return QStringLiteral("start");
    case Verb::logs:
        return QStringLiteral("logs");
    }
    return QString();
}

std::optional<Verb> verbFrom(const QString &text)
{
    for (const Verb verb : kVerbs) {
        if (rawValue(verb) == text)
            return verb;
    }
    return std::nullopt;
}

QString title(Verb verb)
{
    switch (verb) {
    case Verb::stop:
        return QStringLiteral("Stop");
    case Verb::restart:
        return QStringLiteral("Restart");
    case Verb::start:
        return QStringLiteral("Start");
    case Verb::logs:
        return QStringLiteral("Show Output");
    }
    return QString();
}

QString emptyWord(Verb verb)
{
    return verb == Verb::logs ? QStringLiteral("show") : rawValue(verb);
}

Query parse(const QString &text)
{
    // The lowered copy serves for matching; the term is cut from the trimmed one and keeps its
    // case. "  Stop Web " becomes "Stop Web", matches "stop " and, cut after 5 characters, gives
    // "Web".
    const QString t = trimSpacesAndTabs(text);
    const QString l = t.toLower();
    // Comes before the verbs, or "stop all" would be read as stop with the term "all".
    if (l == QLatin1String("stop all") || l == QLatin1String("stop everything"))
        return {Verb::stop, QString(), true};
    for (const Verb verb : kVerbs) {
        const QString raw = rawValue(verb);
        if (l == raw)
            return {verb, QString(), false};
        // Only the one space after the verb goes; a second one belongs to
        // the term, so "stop  all" searches for " all".
        if (l.startsWith(raw + QLatin1Char(' ')))
            return {verb, t.sliced(raw.size() + 1), false};
    }
    // A verb needs a space or the end of the line after it, so "stopwatch" lands here as a plain
    // search.
    return {std::nullopt, t, false};
}

QList<ProjectRecord> plainMatches(const QString &query, const RegistryStore &store, int limit)
{
    const QList<ProjectRecord> &projects = store.projects();
    const QString q = trimSpacesAndTabs(query).toLower();
    QList<ProjectRecord> found;
    if (limit <= 0)
        return found;

    if (q.isEmpty()) {
        QList<ProjectRecord> stopped;
        for (const ProjectRecord &record : projects) {
            if (store.isRunning(record.id))
                found.append(record);
            else
                stopped.append(record);
        }
        // With a limit of 8, 3 running and 10 stopped imlets, all 13 are gathered and the cut
        // below keeps the 3 and the 5 most recent. When the running ones fill the limit, the dates
        // are not read at all.
        if (found.size() < limit) {
            QList<std::pair<QDateTime, qsizetype>> keyed;
            keyed.reserve(stopped.size());
            for (qsizetype i = 0; i < stopped.size(); ++i)
                keyed.append({recency(stopped.at(i)), i});
            // The arguments are swapped to put the latest first; a stable sort leaves equal times
            // in the store's order.
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return isEarlier(b.first, a.first); });
            for (const auto &entry : std::as_const(keyed))
                found.append(stopped.at(entry.second));
        }
        if (found.size() > limit)
            found.resize(limit);
        return found;
    }

    QList<Scored> scored;
    for (qsizetype i = 0; i < projects.size(); ++i) {
        const ProjectRecord &record = projects.at(i);
        const int score = ImletSearch::score(record, q, portsOf(store, record.id));
        if (score > 0)
            scored.append({score, i});
    }
    // Names are ordered by their code points, case and all, so the order is
    // the same whatever the locale: "Zeta" before "alpha".
    QHash<qsizetype, QList<uint>> names;
    auto nameKey = [&](qsizetype index) -> const QList<uint> & {
        auto it = names.find(index);
        if (it == names.end())
            it = names.insert(index, projects.at(index).name.normalized(QString::NormalizationForm_C).toUcs4());
        return *it;
    };
    std::stable_sort(scored.begin(), scored.end(), [&](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        const QList<uint> &an = nameKey(a.index);
        const QList<uint> &bn = nameKey(b.index);
        return std::lexicographical_compare(an.begin(), an.end(), bn.begin(), bn.end());
    });
    for (qsizetype i = 0; i < scored.size() && i < limit; ++i)
        found.append(projects.at(scored.at(i).index));
    return found;
}

QList<ProjectRecord> verbMatches(Verb verb, const QString &term, const RegistryStore &store, int limit)
{
    QList<ProjectRecord> candidates;
    for (const ProjectRecord &record : store.projects()) {
        if (isCandidate(verb, record, store))
            candidates.append(record);
    }
    QList<ProjectRecord> found;
    if (limit <= 0)
        return found;
    // A bare verb lists its first candidates in the store's order with no scoring; mid copes with
    // a list shorter than the limit.
    if (term.isEmpty())
        return candidates.mid(0, limit);

    QList<Scored> scored;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const ProjectRecord &record = candidates.at(i);
        const int score = ImletSearch::score(record, term, portsOf(store, record.id));
        if (score > 0)
            scored.append({score, i});
    }
    // Stability is what keeps ties in the store's order: scores 5, 9, 5 come out as indexes 1, 0,
    // 2.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });
    for (qsizetype i = 0; i < scored.size() && i < limit; ++i)
        found.append(candidates.at(scored.at(i).index));
    return found;
}

QList<ProjectRecord> results(const QString &text, const RegistryStore &store, int limit)
{
    const Query query = parse(text);
    if (query.stopAll)
        return {};
    // The whole line is passed on, as plainMatches trims and lowers it itself.
    if (!query.verb)
        return plainMatches(text, store, limit);
    return verbMatches(*query.verb, query.term, store, limit);
}

} // namespace QuickOpenSearch
