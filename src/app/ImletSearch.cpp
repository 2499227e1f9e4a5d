#include "ImletSearch.h"

#include "SpaceTrim.h"

#include <QStringView>
#include <QTextBoundaryFinder>

namespace {

// Lower-cased and in one canonical spelling, so that texts that are
// canonically equivalent compare equal and contain each other.
QString folded(const QString &text)
{
    return text.toLower().normalized(QString::NormalizationForm_C);
}

// A prefix counts only when it ends between two characters as the user sees
// them: "e" does not begin "e\u0301t", whose first character is "é".
bool beginsWith(const QString &text, const QString &prefix)
{
    if (!text.startsWith(prefix))
        return false;
    if (text.size() == prefix.size())
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(prefix.size());
    return finder.isAtBoundary();
}

bool aWordBeginsWith(const QString &name, const QString &q)
{
    const QList<QStringView> words = QStringView(name).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QStringView word : words) {
        if (beginsWith(word.toString(), q))
            return true;
    }
    return false;
}

// An optional sign and ASCII digits only, within a 64-bit integer; a port
// typed as ":5173" has lost its colon already.
std::optional<qint64> portNumber(const QString &text)
{
    qsizetype digitsFrom = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        digitsFrom = 1;
    if (digitsFrom == text.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

bool listensOn(const QString &q, const QList<int> &ports)
{
    const QString p = q.startsWith(QLatin1Char(':')) ? q.sliced(1) : q;
    if (p.isEmpty())
        return false;
    const std::optional<qint64> number = portNumber(p);
    if (!number)
        return false;
    for (const int port : ports) {
        if (port == *number)
            return true;
    }
    return false;
}

} // namespace

namespace ImletSearch {

int score(const ProjectRecord &record, const QString &query, const QList<int> &ports)
{
    const QString q = folded(trimSpacesAndTabs(query));
    if (q.isEmpty())
        return 1;

    const QString n = folded(record.name);
    if (n == q)
        return 100;
    if (beginsWith(n, q))
        return 90;
    if (aWordBeginsWith(n, q))
        return 80;
    if (n.contains(q))
        return 70;
    if (listensOn(q, ports))
        return 65;
    if (const std::optional<SessionEntry> primary = record.primarySession(); primary && primary->branch) {
        if (folded(*primary->branch).contains(q))
            return 50;
    }
    if (folded(record.projectPath).contains(q))
        return 40;
    if (folded(record.launch.target).contains(q))
        return 40;
    if (folded(record.summary).contains(q))
        return 30;
    if (folded(record.source).contains(q))
        return 20;
    return 0;
}

bool matches(const ProjectRecord &record, const QString &query, const QList<int> &ports)
{
    return score(record, query, ports) > 0;
}

} // namespace ImletSearch
