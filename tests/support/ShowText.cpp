/*
 * Walks the text one QChar at a time, handling ESC, CR and LF before the general test for values
 * below 0x20 can catch them.
 */
#include "ShowText.h"

std::string show(const QString &text)
{
    std::string out;
    for (const QChar c : text) {
        if (c.unicode() == 0x1B)
            out += "\\e";
        else if (c == u'\r')
            out += "\\r";
        else if (c == u'\n')
            out += "\\n";
        else if (c.unicode() < 0x20)
            out += "\\x" + std::to_string(c.unicode());
        else
            out += QString(c).toStdString();
    }
    return out;
}
