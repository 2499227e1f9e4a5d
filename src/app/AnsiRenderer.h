#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Turns a run's output into coloured runs of text for the output view. The
// full output keeps only the colour sequences (ESC [ … m); the clean output
// keeps none and is coloured line by line instead.
namespace AnsiRenderer {

// The colour state in force after the text read so far.
struct AnsiStyle {
    // Absent: the default text colour.
    std::optional<QColor> foreground;
    bool bold = false;
    bool dim = false;
    bool operator==(const AnsiStyle &) const = default;
};

// A stretch of visible text drawn one way.
struct OutputRun {
    QString text;
    bool bold = false;
    QColor color;
    bool operator==(const OutputRun &) const = default;
};

QColor defaultTextColor();
QColor errorLineColor();
QColor warningLineColor();
// Colours 30–37.
const std::array<QColor, 8> &basePalette();

// The colour of index `n` of the 256-colour table; any index is safe.
QColor ansi256Color(qint64 n);

// How text in `style` is drawn: its weight and its colour, at 60 % opacity
// when dim.
OutputRun attributes(const AnsiStyle &style);

// The visible runs of `text` with its colour sequences consumed, starting in
// `style` and leaving in it the state after the last sequence. An
// unterminated sequence at the end is dropped.
QList<OutputRun> renderANSI(QStringView text, AnsiStyle &style);

// How many characters at the end of `text` may still become a colour
// sequence when more output arrives: from an unterminated ESC [, or a lone
// ESC as the last character. 0 when the text ends cleanly.
qsizetype pendingSequenceLength(QStringView text);

// How many of the first `count` characters of `text` are visible once its
// colour sequences are consumed. A sequence cut by `count` contributes
// nothing.
qsizetype visibleLength(QStringView text, qsizetype count);

// `position`, or when a colour sequence begins before it and ends after it,
// the index just past that sequence's "m" (the text's end when it never
// ends): the first place from which the text reads cleanly.
qsizetype boundaryFrom(QStringView text, qsizetype position);

// The clean output line by line: error lines red, warning lines amber, the
// others in the default colour.
QList<OutputRun> renderClean(QStringView text);

}
