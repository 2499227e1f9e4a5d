/*
 * Splits program output into runs of text with a weight and a colour, either by reading its colour
 * sequences or, for clean output, by judging it line by line. walk() is the one reader of
 * sequences: rendering, counting visible characters and finding clean cut points all go through
 * it, so they agree on where a sequence starts and ends. Parameters become numbers, numbers change
 * an AnsiStyle, and the style becomes a look just before text is added. The style belongs to the
 * caller, so output may arrive in pieces as long as they are rendered in order.
 */
#include "AnsiRenderer.h"

#include "OutputHighlight.h"

#include <algorithm>
#include <limits>

namespace AnsiRenderer {

namespace {

constexpr QChar kEscape(0x1b);

QColor rgb(double red, double green, double blue, double alpha = 1.0)
{
    // Colours come from program output, so any component is possible; the
    // screen only knows 0 to 1.
    const auto unit = [](double value) { return std::clamp(value, 0.0, 1.0); };
    return QColor::fromRgbF(float(unit(red)), float(unit(green)), float(unit(blue)), float(unit(alpha)));
}

QColor grey(double level)
{
    return rgb(level, level, level);
}

// A parameter as a number: an optional sign and decimal digits that fit in
// 64 bits; anything else, including nothing at all, counts as 0.
qint64 parameter(QStringView piece)
{
    if (piece.isEmpty())
        return 0;
    qsizetype i = 0;
    const bool negative = piece[0] == QLatin1Char('-');
    if (piece[0] == QLatin1Char('+') || negative)
        ++i;
    if (i == piece.size())
        return 0;
    quint64 magnitude = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        const quint64 digit = c - u'0';
        // Tested before multiplying, so the number cannot wrap. For a positive number the limit is
        // 9223372036854775807: after 922337203685477580 a 7 still fits, while an 8 makes the
        // result 0.
        if (magnitude > (limit - digit) / 10)
            return 0;
        magnitude = magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic lets the lowest 64-bit value through, whose magnitude has no
    // positive signed counterpart.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// Skips the sub-parameters of an extended colour (38 or 48) at `at`: the
// 5-form takes two numbers after the code, the 2-form four. Returns the
// index of the next code and, for the forms it knows, the colour they name.
qsizetype extendedColour(const QList<qint64> &codes, qsizetype at, std::optional<QColor> *colour)
{
    // Counting what follows keeps a cut-off form from reading past the list. "38;5;196" has two
    // numbers after the code and moves on by three; "38;5" has one, so only the 38 is skipped and
    // the 5 is read as a code of its own.
    const qsizetype following = codes.size() - at - 1;
    if (following >= 2 && codes[at + 1] == 5) {
        *colour = ansi256Color(codes[at + 2]);
        return at + 3;
    }
    if (following >= 4 && codes[at + 1] == 2) {
        *colour = rgb(double(codes[at + 2]) / 255.0, double(codes[at + 3]) / 255.0, double(codes[at + 4]) / 255.0);
        return at + 5;
    }
    return at + 1;
}

// Applies the codes from left to right, so later ones win: "1;0;31" ends as plain red. An empty
// parameter list still splits into one empty piece, which counts as 0 and resets the style.
void apply(QStringView parameters, AnsiStyle &style)
{
    QList<qint64> codes;
    for (QStringView piece : parameters.split(QLatin1Char(';')))
        codes.append(parameter(piece));
    qsizetype at = 0;
    while (at < codes.size()) {
        const qint64 code = codes[at];
        if (code == 38 || code == 48) {
            std::optional<QColor> colour;
            at = extendedColour(codes, at, &colour);
            // Backgrounds are not drawn; their numbers are only skipped, so
            // "48;5;1" does not turn the text bold.
            if (code == 38 && colour)
                style.foreground = colour;
            continue;
        }
        if (code == 0) {
            style = AnsiStyle();
        } else if (code == 1) {
            style.bold = true;
        } else if (code == 2) {
            style.dim = true;
        } else if (code == 22) {
            style.bold = false;
            style.dim = false;
        } else if (code >= 30 && code <= 37) {
            style.foreground = basePalette()[size_t(code - 30)];
        } else if (code == 39) {
            style.foreground.reset();
        } else if (code >= 90 && code <= 97) {
            // 90 to 97 become indices 8 to 15, the lighter versions of the base colours.
            style.foreground = ansi256Color(code - 82);
        }
        ++at;
    }
}

// Joins the text to the last run when weight and colour match, so a sequence that changes nothing
// does not split a run. The text inside `look` is ignored.
void append(QList<OutputRun> &runs, QStringView text, const OutputRun &look)
{
    // walk() also reports empty stretches, such as the one between two adjacent sequences; they
    // must not become runs.
    if (text.isEmpty())
        return;
    if (!runs.isEmpty() && runs.last().bold == look.bold && runs.last().color == look.color) {
        runs.last().text += text;
        return;
    }
    runs.append(OutputRun{text.toString(), look.bold, look.color});
}

// One walk over the text as the renderer reads it: the text between
// sequences goes to `onText` as [from, to), each sequence's parameters to
// `onSequence` with the index just past its "m". Returns where an
// unterminated sequence begins, or -1.
template <typename OnText, typename OnSequence>
qsizetype walk(QStringView text, OnText onText, OnSequence onSequence)
{
    // For "a", ESC, "[1mb" the calls are onText(0, 1), onSequence("1", 5) and onText(5, 6). A
    // callback that returns false ends the walk with -1, the same result as reaching the end.
    qsizetype position = 0;
    for (;;) {
        const qsizetype escape = text.indexOf(u"\x1b[", position);
        if (escape < 0) {
            onText(position, text.size());
            return -1;
        }
        // The text goes out before the sequence's end is looked for, so it is not lost when the
        // sequence turns out to be unterminated.
        if (!onText(position, escape))
            return -1;
        const qsizetype open = escape + 2;
        if (open >= text.size())
            return escape;
        const qsizetype end = text.indexOf(QLatin1Char('m'), open);
        if (end < 0)
            return escape;
        if (!onSequence(text.sliced(open, end - open), end + 1))
            return -1;
        position = end + 1;
    }
}

}

QColor defaultTextColor()
{
    static const QColor colour = grey(0.88);
    return colour;
}

QColor errorLineColor()
{
    static const QColor colour = rgb(1.0, 0.45, 0.42);
    return colour;
}

QColor warningLineColor()
{
    return basePalette()[3];
}

const std::array<QColor, 8> &basePalette()
{
    static const std::array<QColor, 8> palette = {
        grey(0.45),           rgb(1.0, 0.42, 0.42),  rgb(0.37, 0.82, 0.41), rgb(0.96, 0.77, 0.32),
        rgb(0.42, 0.66, 1.0), rgb(0.84, 0.55, 1.0), rgb(0.37, 0.82, 0.82), grey(0.9),
    };
    return palette;
}

QColor ansi256Color(qint64 n)
{
    // Every index past these ends gives the same colour as the end itself,
    // and the arithmetic below stays far from overflowing.
    n = std::clamp<qint64>(n, -1, 257);
    if (n >= 0 && n <= 7)
        return basePalette()[size_t(n)];
    if (n >= 8 && n <= 15) {
        const QColor base = basePalette()[size_t(n - 8)];
        // Goes 35 % of the way to white: 0.42 becomes 0.623, and 1.0 stays 1.0.
        const auto towardsWhite = [](float component) { return 0.65 * component + 0.35; };
        return rgb(towardsWhite(base.redF()), towardsWhite(base.greenF()), towardsWhite(base.blueF()));
    }
    if (n >= 16 && n <= 231) {
        // A cube of six steps per component, red changing slowest. Index 208 gives k = 192 and the
        // steps 5, 2 and 0, which are 255, 135 and 0 out of 255.
        const qint64 k = n - 16;
        const auto level = [](qint64 step) { return step == 0 ? 0.0 : (40.0 * double(step) + 55.0) / 255.0; };
        return rgb(level(k / 36), level((k / 6) % 6), level(k % 6));
    }
    // 232 to 255 run from 8 to 238 out of 255. The clamped ends land here too: -1 falls below 0
    // and becomes black, 257 gives 258 and becomes white.
    return grey((10.0 * double(n - 232) + 8.0) / 255.0);
}

OutputRun attributes(const AnsiStyle &style)
{
    QColor colour = style.foreground.value_or(defaultTextColor());
    // Only this copy turns translucent; the style keeps its opaque foreground, so code 22 can undo
    // the dimming.
    if (style.dim)
        colour.setAlphaF(0.6f);
    return OutputRun{{}, style.bold, colour};
}

QList<OutputRun> renderANSI(QStringView text, AnsiStyle &style)
{
    QList<OutputRun> runs;
    walk(
        text,
        [&](qsizetype from, qsizetype to) {
            append(runs, text.sliced(from, to - from), attributes(style));
            return true;
        },
        [&](QStringView parameters, qsizetype) {
            apply(parameters, style);
            return true;
        });
    return runs;
}

qsizetype pendingSequenceLength(QStringView text)
{
    const qsizetype open = walk(
        text, [](qsizetype, qsizetype) { return true; }, [](QStringView, qsizetype) { return true; });
    if (open >= 0)
        return text.size() - open;
    // walk() looks for ESC and "[" together, so it does not notice a lone ESC at the end.
    return !text.isEmpty() && text.back() == kEscape ? 1 : 0;
}

qsizetype visibleLength(QStringView text, qsizetype count)
{
    count = std::clamp<qsizetype>(count, 0, text.size());
    qsizetype visible = 0;
    walk(
        text,
        [&](qsizetype from, qsizetype to) {
            // With "ab", ESC, "[1mcd" and a count of 7, the stretches add 2 and 1. With a count of
            // 4 the walk stops at the sequence, which ends at 6, and the result is 2.
            visible += std::max<qsizetype>(0, std::min(to, count) - from);
            return to < count;
        },
        [&](QStringView, qsizetype after) { return after < count; });
    return visible;
}

qsizetype boundaryFrom(QStringView text, qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, text.size());
    qsizetype boundary = position;
    const qsizetype open = walk(
        text, [&](qsizetype, qsizetype to) { return to < position; },
        [&](QStringView parameters, qsizetype after) {
            // The sequence began at after - parameters - 3 ("ESC", "[", "m").
            const qsizetype start = after - parameters.size() - 3;
            // With "ab", ESC, "[1mcd" the sequence spans 2 to 6: position 4 moves to 6, while 2
            // and 6 stay where they are.
            if (start < position && after > position)
                boundary = after;
            return after < position;
        });
    if (open >= 0 && open < position)
        return text.size();
    return boundary;
}

QList<OutputRun> renderClean(QStringView text)
{
    QList<OutputRun> runs;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
        // The line feed stays with its line, so the runs joined together give back the whole text.
        const qsizetype end = feed < 0 ? text.size() : feed + 1;
        const QStringView line = text.sliced(start, end - start);
        const QString lineText = line.toString();
        // The error test comes first, so a line that passes both tests is red.
        const QColor colour = OutputHighlight::isError(lineText)     ? errorLineColor()
                              : OutputHighlight::isWarning(lineText) ? warningLineColor()
                                                                     : defaultTextColor();
        append(runs, line, OutputRun{{}, false, colour});
        start = end;
    }
    return runs;
}

}
