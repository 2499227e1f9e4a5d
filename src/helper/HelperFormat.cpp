/*
 * Builds the texts and JSON the helper prints, from registry rows and status file entries, without
 * printing or keeping anything itself. Text for people passes names through shown(), and in tables
 * through shownName(), before table() measures the columns, so widths count what appears on the
 * screen. The JSON functions take the values as they are, for programs to read.
 */
#include "HelperFormat.h"

#include "StatusWord.h"
#include "UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace HelperFormat {

namespace {

// Marks that change the order in which a terminal shows what follows them.
bool isReordering(char16_t code)
{
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
}

QString portsText(const QList<qint64> &ports)
{
    QStringList texts;
    for (qint64 port : ports)
        texts.append(QString::number(port));
    return texts.join(QLatin1Char(','));
}

// appRunning stands beside the list so that a reader can tell an empty list with the application
// there from one without it.
QByteArray document(bool appRunning, const char *listKey, const QJsonArray &list)
{
    const QJsonObject object{
        {QStringLiteral("appRunning"), appRunning},
        {QLatin1String(listKey), list},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

}

QString shown(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Covers the control characters below the space, DEL and the range up to 0x9F. A line
        // break becomes "\x0A", so a name can't spread over two table rows.
        if (code < 0x20 || (code >= 0x7f && code < 0xa0))
            result += QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else if (isReordering(code))
            result += QStringLiteral("\\u") + QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

QString shownName(const QString &text, qsizetype limit)
{
    // The limit applies to the escaped text: one escape character in a name takes the four places
    // of "\x1B".
    const QString whole = shown(text);
    if (whole.size() <= limit)
        return whole;
    // Whole characters of the name, each as it is shown, so neither a
    // character nor an escape is ever split; one place is left for the mark.
    QString cut;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder returns -1 at the end of the text, but the break comes first: the pieces add up
    // to the whole, which is longer than the limit. With a limit of 48, a name of 50 plain letters
    // keeps 47 and the mark takes the last place.
    for (qsizetype end = boundaries.toNextBoundary(); end > 0; end = boundaries.toNextBoundary()) {
        const QString piece = shown(text.mid(start, end - start));
        if (cut.size() + piece.size() > limit - 1)
            break;
        cut += piece;
        start = end;
    }
    return cut + QChar(0x2026);
}

QString table(const QList<QStringList> &rows)
{
    // Each column is as wide as its longest cell, and rows may differ in length. With "NAME" above
    // "tally" the width is 5, so "NAME" gets one space of padding and then the two between
    // columns.
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], row.at(i).size());
        }
    }
    QString text;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            // The last cell stays unpadded, so lines don't end in blanks.
            if (i + 1 < row.size())
                line += row.at(i).leftJustified(widths.at(i)) + QStringLiteral("  ");
            else
                line += row.at(i);
        }
        text += line + QLatin1Char('\n');
    }
    return text;
}

QString listTable(const QList<ListRow> &rows)
{
    QList<QStringList> cells{{QStringLiteral("NAME"), QStringLiteral("ID"), QStringLiteral("KIND"),
                              QStringLiteral("STATE")}};
    for (const ListRow &row : rows)
        cells.append({shownName(row.name), uuidText(row.id), row.kind, row.state});
    return table(cells);
}

QString statusTable(const QList<ImletStatusFile::Run> &runs)
{
    QList<QStringList> cells{{QStringLiteral("NAME"), QStringLiteral("STATE"), QStringLiteral("PORTS"),
                              QStringLiteral("ADDRESS"), QStringLiteral("GROUP")}};
    for (const ImletStatusFile::Run &run : runs) {
        // An empty cell would read as a gap in the row, so missing ports and a missing address are
        // shown as "-".
        const QString ports = portsText(run.ports);
        cells.append({shownName(run.name), shown(run.state), ports.isEmpty() ? QStringLiteral("-") : ports,
                      run.url ? shown(*run.url) : QStringLiteral("-"), QString::number(run.processGroup)});
    }
    return table(cells);
}

QByteArray listJson(bool appRunning, const QList<ListRow> &rows)
{
    QJsonArray list;
    for (const ListRow &row : rows) {
        // The name goes in whole, neither cut nor passed through shown(), so a program reads it
        // exactly as registered.
        list.append(QJsonObject{
            {QStringLiteral("id"), uuidText(row.id)},
            {QStringLiteral("name"), row.name},
            {QStringLiteral("kind"), row.kind},
            {QStringLiteral("state"), row.state},
        });
    }
    return document(appRunning, "imlets", list);
}

QByteArray statusJson(bool appRunning, const QList<ImletStatusFile::Run> &runs)
{
    QJsonArray list;
    for (const ImletStatusFile::Run &run : runs)
        list.append(run.toJson());
    return document(appRunning, "runs", list);
}

QString stateLine(const QString &name, const std::optional<ImletStatusFile::Run> &run)
{
    // An imlet without an entry has nothing running, which is shown as stopped.
    if (!run)
        return shown(name) + QStringLiteral(": ") + StatusWord::kStopped;
    QStringList parts;
    QString state = shown(run->state);
    if (run->exitStatus)
        state += QStringLiteral(" (exit status %1)").arg(*run->exitStatus);
    parts.append(state);
    // Address, ports and process group are left out for a run that has ended, where they no longer
    // lead to anything.
    if (run->isActive()) {
        if (run->url)
            parts.append(shown(*run->url));
        if (!run->ports.isEmpty())
            parts.append((run->ports.size() == 1 ? QStringLiteral("port ") : QStringLiteral("ports "))
                         + portsText(run->ports));
        parts.append(QStringLiteral("process group %1").arg(run->processGroup));
    }
    return shown(name) + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

QString seconds(qint64 milliseconds)
{
    // Six significant digits drop trailing zeros: 15000 gives "15" and 2500 gives "2.5". The
    // longest wait the arguments allow, 86400 seconds, still fits without an exponent.
    const QString number = QString::number(double(milliseconds) / 1000.0, 'g', 6);
    return number + (milliseconds == 1000 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}

}
