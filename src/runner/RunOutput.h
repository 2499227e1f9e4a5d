#pragma once

#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

class TextBuffer;

// What a run does with its terminal's output, as pure functions: escape
// sequences, carriage returns, the local addresses a script prints and the
// address to open.
namespace RunOutput {

// `output` is cut back to its last 90000 characters once its UTF-8 form
// passes 120000 bytes; `fullOutput` likewise with 180000 and 240000.
inline constexpr qsizetype kOutputMaxBytes = 120000;
inline constexpr qsizetype kOutputKeepCharacters = 90000;
inline constexpr qsizetype kFullOutputMaxBytes = 240000;
inline constexpr qsizetype kFullOutputKeepCharacters = 180000;

// An escape sequence still unfinished at the end of a read is held back for
// the next one, but not beyond this length: an OSC that never ends must not
// swallow the output after it.
inline constexpr qsizetype kMaxHeldEscape = 4096;

struct Cleaned {
    QString plain; // without any escape sequence
    QString coloured; // keeping colour and style (SGR) sequences only
    // How much of the text was taken; less than all of it when the text ends
    // inside an escape sequence and `complete` was false.
    qsizetype consumed = 0;
};

// Removes every escape sequence ECMA-48 allows: CSI (ESC [ parameters
// intermediates final), OSC (ESC ] … ended by BEL or ESC \) and the other
// escapes (ESC intermediates final, such as ESC ( B, ESC 7, ESC =). With
// `complete` false, a sequence that the text ends in the middle of is left
// unconsumed; with it true, the text is taken as all there is.
Cleaned removeEscapes(QStringView text, bool complete = true);
QString plainText(QStringView text);
QString keepColours(QStringView text);

// How many bytes at the end of `bytes` are the valid start of a UTF-8
// character still missing its last bytes (0 to 3).
qsizetype incompleteUtf8Length(QByteArrayView bytes);

// Applies `text` to `buffer` the way a terminal would: a carriage return
// makes the text after it overwrite the buffer's last line, even when the
// overwriting text comes in a later call; `pending` carries that over.
void appendWithCarriageReturns(QStringView text, TextBuffer &buffer, bool &pending);

// The text to append to the coloured buffer: escape sequences other than
// colour removed, then every overwrite turned into a new line.
QString normalizeFullText(QStringView text, bool &pending);
// The line-end half of normalizeFullText, for text already cleaned.
QString normalizeLineEnds(QStringView text, bool &pending);

// The local web addresses in `text`, in order, with 0.0.0.0, 127.0.0.1 and
// [::1] written as localhost.
QList<QUrl> localURLs(QStringView text);
// The ports of addresses on lines that name "local" before them.
QSet<int> localLinePorts(QStringView text);

// Whether `text` holds "://", which every address does; far cheaper than the
// address pattern, and most output holds none.
bool mayHoldAddress(QStringView text);

// One address found in a text: where its match lies, the address, and
// whether its line names "local" before it.
struct FoundAddress {
    qsizetype start = 0;
    qsizetype end = 0;
    QUrl url;
    bool onLocalLine = false;
};
// Every match of the address pattern in `text` that parses, with the
// matches that begin before `from` left out.
QList<FoundAddress> findAddresses(QStringView text, qsizetype from = 0);

// The address to open: see the run's address update.
std::optional<QUrl> chooseURL(const QList<int> &ports, const QMap<int, QUrl> &printed,
                              const std::optional<QUrl> &latest, bool afterGrace, const QSet<int> &localPorts);

// The key an address is filed under: its port, or 0 without one.
int portKey(const QUrl &url);

}
