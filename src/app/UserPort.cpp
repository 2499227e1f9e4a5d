/*
 * Reads the port one character at a time, so that text of any length is judged without overflow
 * and only ASCII digits count.
 */
#include "UserPort.h"

std::optional<int> userPort(QStringView text)
{
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    if (at == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Past every port already; the digits left cannot bring it back.
        if (value > 65535)
            return std::nullopt;
    }
    // "+8080" gives 8080, while "-8080" and "80" give nothing.
    if (negative || value < 1024)
        return std::nullopt;
    return int(value);
}
