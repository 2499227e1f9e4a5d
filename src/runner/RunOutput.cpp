/*
 * Turns raw script output into text that can be shown and searched, and picks local web addresses
 * out of it. Output may come in chunks that split a character, an escape sequence or a CR LF pair,
 * so state passes between calls: incompleteUtf8Length and the consumed count of removeEscapes tell
 * what is unfinished, and the pending flag remembers a carriage return. Line ends are handled in
 * one of two ways, overwriting as a terminal does or turning into line feeds. chooseURL then
 * weighs the addresses found against a list of ports.
 */
#include "RunOutput.h"

#include "TextBuffer.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr char16_t kEscape = 0x1B;
constexpr char16_t kBell = 0x07;

bool within(char16_t c, char16_t low, char16_t high)
{
    return c >= low && c <= high;
}

// The length of the escape sequence that begins with the ESC at `pos`, read
// the way the alternation CSI | OSC | other escape would match it; 0 when no
// sequence begins there (the ESC stays as text), -1 when the text ends before
// that can be told and more may follow.
qsizetype sequenceLength(QStringView text, qsizetype pos, bool complete, bool &isColour)
{
    const qsizetype n = text.size();
    const qsizetype introducer = pos + 1;
    // `complete` means that no more text follows, so a lone ESC at the end is kept as text instead
    // of being waited for.
    if (introducer == n)
        return complete ? 0 : -1;
    const char16_t kind = text[introducer].unicode();

    if (kind == u'[') {
        // A control sequence is parameters, then intermediates, then one final character. ESC
        // [1;31m is seven characters long and a colour; ESC [?25l is six long and is not, because
        // of both the ? and the final l.
        qsizetype j = introducer + 1;
        bool onlyColourParameters = true;
        while (j < n && within(text[j].unicode(), 0x30, 0x3F)) {
            const char16_t c = text[j].unicode();
            onlyColourParameters = onlyColourParameters && (within(c, u'0', u'9') || c == u';' || c == u':');
            ++j;
        }
        const qsizetype parametersEnd = j;
        while (j < n && within(text[j].unicode(), 0x20, 0x2F))
            ++j;
        if (j == n) {
            if (!complete)
                return -1;
        } else if (within(text[j].unicode(), 0x40, 0x7E)) {
            isColour = text[j] == u'm' && parametersEnd == j && onlyColourParameters;
            return j + 1 - pos;
        }
        // Not a control sequence after all: "ESC [" is then an escape of
        // the third kind, with "[" as its final character.
        return 2;
    }

    if (kind == u']') {
        // The body runs to BEL or to ESC followed by a backslash. When neither ends it, 2 is
        // returned: just the ESC and the ] are dropped, and the body stays as text.
        qsizetype j = introducer + 1;
        while (j < n && text[j] != QChar(kBell) && text[j] != QChar(kEscape))
            ++j;
        // An ESC as the last character may be the first half of the two-character ending, so it
        // counts as unfinished too. This also keeps text[j + 1] below in range.
        if (j == n || (text[j] == QChar(kEscape) && j + 1 == n)) {
            if (!complete)
                return -1;
            return 2;
        }
        if (text[j] == QChar(kBell))
            return j + 1 - pos;
        if (text[j + 1] == u'\\')
            return j + 2 - pos;
        return 2;
    }

    // Other escapes are optional intermediates and a final character: ESC (B is three long. With
    // any other character in the final place the ESC is kept as text.
    qsizetype j = introducer;
    while (j < n && within(text[j].unicode(), 0x20, 0x2F))
        ++j;
    if (j == n)
        return complete ? 0 : -1;
    return within(text[j].unicode(), 0x30, 0x7E) ? j + 1 - pos : 0;
}

const QRegularExpression &addressPattern()
{
    // Built on first use and shared after that. A port needs two digits, so text that ends in
    // localhost:5 matches without a port until the rest arrives; PrintedAddresses therefore reads
    // an address at the end of a chunk again.
    static const QRegularExpression pattern = [] {
        QRegularExpression re(
            QStringLiteral(R"(https?://(?:localhost|127\.0\.0\.1|0\.0\.0\.0|\[::1\])(?::\d{2,5})?(?:/[^\s'"<>)\]]*)?)"),
            QRegularExpression::UseUnicodePropertiesOption);
        re.optimize();
        return re;
    }();
    return pattern;
}

// The word must stand alone: "Local:" matches, "localhost" does not.
const QRegularExpression &localWordPattern()
{
    static const QRegularExpression pattern = [] {
        QRegularExpression re(QStringLiteral(R"(\blocal\b)"), QRegularExpression::CaseInsensitiveOption
                                                                  | QRegularExpression::UseUnicodePropertiesOption);
        re.optimize();
        return re;
    }();
    return pattern;
}

std::optional<QUrl> addressFromMatch(QStringView matched)
{
    // The path part can swallow a sentence's punctuation, so localhost:3000/app. loses its dot.
    // The three numeric hosts become localhost so that one server is not filed under several
    // spellings. QUrl turns down what the pattern lets through, such as port 99999.
    QString text = matched.toString();
    while (!text.isEmpty() && QStringView(u".,;:").contains(text.back()))
        text.chop(1);
    text.replace(QLatin1String("0.0.0.0"), QLatin1String("localhost"));
    text.replace(QLatin1String("127.0.0.1"), QLatin1String("localhost"));
    text.replace(QLatin1String("[::1]"), QLatin1String("localhost"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

}

namespace RunOutput {

bool mayHoldAddress(QStringView text)
{
    // A cheap test that spares most text the regular expression. A :// cut off by the end of the
    // text gives false, which is why PrintedAddresses also tests the join between two reads.
    for (qsizetype colon = text.indexOf(u':'); colon >= 0; colon = text.indexOf(u':', colon + 1)) {
        if (colon + 2 < text.size() && text[colon + 1] == u'/' && text[colon + 2] == u'/')
            return true;
    }
    return false;
}

Cleaned removeEscapes(QStringView text, bool complete)
{
    Cleaned result;
    const qsizetype n = text.size();
    qsizetype escape = text.indexOf(QChar(kEscape));
    if (escape < 0) {
        // The common case: both forms share one copy.
        result.plain = text.toString();
        result.coloured = result.plain;
        result.consumed = n;
        return result;
    }
    // Neither form can grow longer than the input, so both are sized once, filled through p and c,
    // and cut to length at the end.
    result.plain.resize(n);
    result.coloured.resize(n);
    char16_t *plain = reinterpret_cast<char16_t *>(result.plain.data());
    char16_t *coloured = reinterpret_cast<char16_t *>(result.coloured.data());
    const char16_t *in = text.utf16();
    qsizetype p = 0;
    qsizetype c = 0;
    std::copy(in, in + escape, plain);
    std::copy(in, in + escape, coloured);
    p = c = escape;
    qsizetype i = escape;
    result.consumed = n;
    while (i < n) {
        const char16_t ch = in[i];
        if (ch != kEscape) {
            plain[p++] = ch;
            coloured[c++] = ch;
            ++i;
            continue;
        }
        bool isColour = false;
        // An unfinished sequence is held back up to kMaxHeldEscape characters. Beyond that it is
        // read as if the text were complete, so an ESC ] that is never closed cannot hold up the
        // output for good.
        const bool canWait = !complete && n - i <= kMaxHeldEscape;
        const qsizetype length = sequenceLength(text, i, !canWait, isColour);
        if (length < 0) {
            // Nothing from this ESC on has been written to either form, so the same characters can
            // be read again in front of the next chunk.
            result.consumed = i;
            break;
        }
        if (length == 0) {
            plain[p++] = ch;
            coloured[c++] = ch;
            ++i;
            continue;
        }
        // For ESC [31m, "red", ESC [0m the plain form is "red" and the coloured one equals the
        // input. ESC [2K is left out of both.
        if (isColour) {
            std::copy(in + i, in + i + length, coloured + c);
            c += length;
        }
        i += length;
    }
    result.plain.resize(p);
    result.coloured.resize(c);
    return result;
}

QString plainText(QStringView text)
{
    return removeEscapes(text, true).plain;
}

QString keepColours(QStringView text)
{
    return removeEscapes(text, true).coloured;
}

qsizetype incompleteUtf8Length(QByteArrayView bytes)
{
    // Walks back to the lead byte of the last character and compares the bytes it needs with those
    // present. E2 82 needs three and has two, so 2 is returned; once AC follows, the result is 0.
    // ASCII at the end gives 0 at once.
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[n - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte; look further back for its lead
        qsizetype needed = 0;
        if (byte >= 0xC2 && byte <= 0xDF)
            needed = 2;
        else if (byte >= 0xE0 && byte <= 0xEF)
            needed = 3;
        else if (byte >= 0xF0 && byte <= 0xF4)
            needed = 4;
        if (back >= needed)
            return 0; // complete, or not a lead byte at all
        if (back >= 2) {
            // The second byte of some leads is narrower than 80..BF; outside
            // it the bytes are invalid already and are not worth waiting for.
            const auto second = static_cast<unsigned char>(bytes[n - back + 1]);
            // The narrower ranges follow from UTF-8 itself: E0 and F0 would otherwise allow
            // overlong forms, ED surrogates, and F4 values above U+10FFFF.
            unsigned char low = 0x80;
            unsigned char high = 0xBF;
            if (byte == 0xE0)
                low = 0xA0;
            else if (byte == 0xED)
                high = 0x9F;
            else if (byte == 0xF0)
                low = 0x90;
            else if (byte == 0xF4)
                high = 0x8F;
            if (second < low || second > high)
                return 0;
        }
        return back;
    }
    // Reached for empty input, or when only continuation bytes were found and no lead explains
    // them.
    return 0;
}

// A carriage return erases nothing by itself: it sets `pending`, and the next character other than
// a line feed clears the line. So "10%", CR, "20%" leaves "20%", a CR at the end of a chunk leaves
// the progress line in view, and a CR LF split between two chunks is still one line end.
void appendWithCarriageReturns(QStringView text, TextBuffer &buffer, bool &pending)
{
    // The chunk is put together on its own and added in one go; only an
    // overwrite before its first line feed reaches back into the buffer.
    const qsizetype n = text.size();
    QString added;
    added.resize(n);
    char16_t *out = reinterpret_cast<char16_t *>(added.data());
    const char16_t *in = text.utf16();
    qsizetype size = 0;
    const auto overwriteLastLine = [&] {
        const qsizetype lineFeed = QStringView(out, size).lastIndexOf(u'\n');
        if (lineFeed >= 0) {
            size = lineFeed + 1;
        } else {
            // With no line feed in the chunk so far, the line began in the buffer, and both parts
            // of it go. If the buffer has none either, -1 + 1 empties it.
            size = 0;
            buffer.truncate(buffer.text().lastIndexOf(u'\n') + 1);
        }
    };
    qsizetype i = 0;
    while (i < n) {
        qsizetype cr = text.indexOf(u'\r', i);
        if (cr < 0)
            cr = n;
        if (cr > i) {
            if (pending && in[i] != u'\n')
                overwriteLastLine();
            pending = false;
            std::copy(in + i, in + cr, out + size);
            size += cr - i;
        }
        if (cr == n)
            break;
        if (cr + 1 < n && in[cr + 1] == u'\n') {
            out[size++] = u'\n';
            pending = false;
            i = cr + 2;
        } else {
            pending = true;
            i = cr + 1;
        }
    }
    buffer.append(QStringView(out, size));
}

QString normalizeLineEnds(QStringView text, bool &pending)
{
    // `pending` stays as it was, because an empty chunk does not tell what follows the carriage
    // return.
    if (text.isEmpty())
        return {};
    // A pending carriage return goes in front, and a final one is taken off
    // as the new pending one.
    const bool lead = pending;
    QStringView body = text;
    pending = body.endsWith(u'\r');
    if (pending)
        body.chop(1);
    if (!lead && !body.contains(u'\r'))
        return body.toString();

    // In one pass what three replacements in a row do: CR LF → LF, then
    // LF CR → LF, then every CR left → LF. `previous` is the last character
    // the first replacement would have produced.
    const qsizetype n = body.size();
    const char16_t *in = body.utf16();
    QString result;
    // One more than the body, for the line feed that a pending carriage return puts in front.
    result.resize(n + 1);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype size = 0;
    char16_t previous = 0;
    qsizetype i = 0;
    if (lead) {
        out[size++] = u'\n';
        if (n > 0 && in[0] == u'\n') {
            previous = u'\n';
            i = 1;
        } else {
            previous = u'\r';
        }
    }
    while (i < n) {
        qsizetype cr = body.indexOf(u'\r', i);
        if (cr < 0)
            cr = n;
        if (cr > i) {
            std::copy(in + i, in + cr, out + size);
            size += cr - i;
            previous = in[cr - 1];
        }
        if (cr == n)
            break;
        if (cr + 1 < n && in[cr + 1] == u'\n') {
            out[size++] = u'\n';
            previous = u'\n';
            i = cr + 2;
            continue;
        }
        // LF CR is one line end, so a CR right after a line feed adds nothing. Setting `previous`
        // to CR afterwards makes a further CR count again: LF CR CR gives two line feeds.
        if (previous != u'\n')
            out[size++] = u'\n';
        previous = u'\r';
        i = cr + 1;
    }
    result.resize(size);
    return result;
}

QString normalizeFullText(QStringView text, bool &pending)
{
    // Escapes go first, so that a CR and an LF with a cursor sequence between them meet and become
    // one line end.
    return normalizeLineEnds(keepColours(text), pending);
}

QList<FoundAddress> findAddresses(QStringView text, qsizetype from)
{
    QList<FoundAddress> found;
    if (!mayHoldAddress(text))
        return found;
    const QRegularExpression &pattern = addressPattern();
    const QRegularExpression &localWord = localWordPattern();
    if (!pattern.isValid() || !localWord.isValid())
        return found;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        // Earlier matches are skipped here rather than cut from the text, so a "local" that stands
        // before `from` on the same line still counts.
        if (start < from)
            continue;
        const std::optional<QUrl> url = addressFromMatch(match.capturedView());
        if (!url)
            continue;
        // lastIndexOf counts a negative start from the end of the text, so an address at position
        // 0 needs its own case.
        const qsizetype lineStart = start == 0 ? 0 : text.lastIndexOf(u'\n', start - 1) + 1;
        FoundAddress address;
        address.start = start;
        // The end of the raw match, including punctuation that addressFromMatch took off the URL.
        address.end = match.capturedEnd();
        address.url = *url;
        address.onLocalLine = localWord.match(text.sliced(lineStart, start - lineStart)).hasMatch();
        found.append(address);
    }
    return found;
}

QList<QUrl> localURLs(QStringView text)
{
    QList<QUrl> urls;
    for (const FoundAddress &address : findAddresses(text))
        urls.append(address.url);
    return urls;
}

QSet<int> localLinePorts(QStringView text)
{
    QSet<int> ports;
    for (const FoundAddress &address : findAddresses(text)) {
        if (address.onLocalLine && address.url.port() >= 0)
            ports.insert(address.url.port());
    }
    return ports;
}

std::optional<QUrl> chooseURL(const QList<int> &ports, const QMap<int, QUrl> &printed,
                              const std::optional<QUrl> &latest, bool afterGrace, const QSet<int> &localPorts)
{
    // Without a port to go by, the latest printed address is accepted only when afterGrace is set.
    if (ports.isEmpty())
        return afterGrace ? latest : std::nullopt;
    // The caller's port order decides between equals. With 3000 and 5173 both printed and 5173 on
    // a local line, 5173 wins; without a local line it is 3000; with neither printed, an address
    // for 3000 is made up.
    for (const int port : ports) {
        if (localPorts.contains(port)) {
            if (const auto it = printed.constFind(port); it != printed.constEnd())
                return *it;
        }
    }
    for (const int port : ports) {
        if (const auto it = printed.constFind(port); it != printed.constEnd())
            return *it;
    }
    return QUrl(QStringLiteral("http://localhost:%1/").arg(ports.first()));
}

int portKey(const QUrl &url)
{
    // QUrl gives -1 for an address without a port, so plain localhost is filed under 0, not under
    // 80.
    return std::max(url.port(), 0);
}

}
