/*
 * Sorts printed lines into errors and warnings by substring search and picks one line to explain a
 * failed run. Exclusions outweigh error words, and an error outweighs a warning, so a line falls
 * into one class at most. The pick works on trimmed, non-blank lines, searched from the end.
 */
#include "OutputHighlight.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// A count of "10 errors" contains "0 error" and so reads as no error at all,
// which is what such a summary line usually means.
const QStringList kExclusions{
    QStringLiteral("0 error"),
    QStringLiteral("no error"),
    QStringLiteral("without error"),
};

// Entries must be lower case, because they are searched for in a lower-cased line.
const QStringList kErrorWords{
    QStringLiteral("error"),     QStringLiteral("exception"),  QStringLiteral("traceback"),
    QStringLiteral("fatal"),     QStringLiteral("panic"),      QStringLiteral("eaddrinuse"),
    QStringLiteral("enoent"),    QStringLiteral("failed"),     QStringLiteral("cannot find"),
    QStringLiteral("segmentation fault"),
};

// These are stems: "deprecat" is found in "deprecated" and in "deprecation".
const QStringList kWarningWords{
    QStringLiteral("warn"),
    QStringLiteral("deprecat"),
};

constexpr qsizetype kReasonLength = 180;

bool containsAny(const QString &text, const QStringList &words)
{
    return std::any_of(words.begin(), words.end(), [&](const QString &word) { return text.contains(word); });
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: // line feed
    case 0x0B: // vertical tab
    case 0x0C: // form feed
    case 0x0D: // carriage return
    case 0x85: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

bool isHorizontalSpace(QChar c)
{
    // The category also covers the no-break space, while a tab is a control character and needs
    // its own test.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isHorizontalSpace(line[start]))
        ++start;
    while (end > start && isHorizontalSpace(line[end - 1]))
        --end;
    return line.mid(start, end - start).toString();
}

QStringList nonBlankLines(const QString &output)
{
    QStringList lines;
    qsizetype start = 0;
    // The loop goes one step past the last character, so that a final line without a break is
    // taken too. "a\r\nb" gives "a", an empty piece between the two breaks, which is dropped, and
    // "b".
    for (qsizetype i = 0; i <= output.size(); ++i) {
        if (i < output.size() && !isLineBreak(output[i]))
            continue;
        const QString line = trimmedHorizontally(QStringView(output).mid(start, i - start));
        if (!line.isEmpty())
            lines << line;
        start = i + 1;
    }
    return lines;
}

// The first `count` user-perceived characters, so that a cut never splits an
// accented letter or an emoji.
QString firstCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype found = 0; found < count; ++found) {
        const qsizetype next = finder.toNextBoundary();
        // No boundary is left, so the text has fewer than count characters and is returned whole.
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace

namespace OutputHighlight {

bool isError(const QString &line)
{
    const QString lower = line.toLower();
    // "Compiled with 0 errors" contains "error", but the exclusion "0 error" keeps it from
    // counting.
    return !containsAny(lower, kExclusions) && containsAny(lower, kErrorWords);
}

bool isWarning(const QString &line)
{
    return !isError(line) && containsAny(line.toLower(), kWarningWords);
}

QString failureReason(const QString &output, std::optional<int> status)
{
    const QStringList lines = nonBlankLines(output);
    if (lines.isEmpty()) {
        return status ? QStringLiteral("It exited with status %1.").arg(*status)
                      : QStringLiteral("It stopped unexpectedly.");
    }
    const auto chosen = std::find_if(lines.rbegin(), lines.rend(), [](const QString &line) { return isError(line); });
    // last() needs a non-empty list, which the early return above ensures.
    return firstCharacters(chosen != lines.rend() ? *chosen : lines.last(), kReasonLength);
}

} // namespace OutputHighlight
