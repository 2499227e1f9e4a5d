/*
 * Holds one group of a key file as an ordered list of key and value pairs and turns it into bytes
 * and back. Values stay plain in memory: toBytes() escapes them through escapeValue(), and parse()
 * undoes that through unescapeValue(), with read() adding a size limit in front. A command line
 * takes two passes, first execValue() to quote its arguments, then the ordinary value escaping
 * when the entry is written.
 */
#include "DesktopEntry.h"

#include <QFile>

#include <algorithm>

namespace {

const QString kGroup = QStringLiteral("Desktop Entry");

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

// ASCII only, where QChar::isLetterOrNumber() would also let in letters such as "é".
bool isKeyCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

// The characters that make an Exec argument need its double quotes.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

}

bool DesktopEntry::setValue(const QString &key, const QString &value)
{
    // all_of() is true for an empty range, so the empty key needs its own test. The value needs
    // none, since toBytes() escapes it.
    if (key.isEmpty() || !std::all_of(key.begin(), key.end(), isKeyCharacter))
        return false;
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return true;
        }
    }
    m_entries.append({key, value});
    return true;
}

std::optional<QString> DesktopEntry::value(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return std::nullopt;
}

QStringList DesktopEntry::keys() const
{
    QStringList names;
    for (const auto &entry : m_entries)
        names << entry.first;
    return names;
}

QByteArray DesktopEntry::toBytes() const
{
    QString text = QLatin1Char('[') + kGroup + QStringLiteral("]\n");
    for (const auto &entry : m_entries)
        text += entry.first + QLatin1Char('=') + escapeValue(entry.second) + QLatin1Char('\n');
    return text.toUtf8();
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray &bytes)
{
    DesktopEntry entry;
    bool found = false;
    bool inGroup = false;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A second group of that name is not part of the entry.
            inGroup = !found && line.mid(1, line.size() - 2) == kGroup;
            // Stays true once the group was seen, so a group without keys still gives an entry
            // rather than nothing.
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        // Only the first "=" separates: "Exec=env A=1" gives the key "Exec" and the value "env
        // A=1".
        const qsizetype equals = raw.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = raw.left(equals).trimmed();
        // Cut from the raw line, because the trimmed one has also lost the blanks that end the
        // value.
        QString value = raw.mid(equals + 1);
        qsizetype start = 0;
        while (start < value.size() && (value[start] == u' ' || value[start] == u'\t'))
            ++start;
        value = value.mid(start);
        if (key.isEmpty())
            continue;
        // A repeated key keeps its first place but takes the last value. Keys are not held to the
        // rule of setValue() here, so one such as "Name[de]" is kept.
        bool replaced = false;
        for (auto &existing : entry.m_entries) {
            if (existing.first == key) {
                existing.second = unescapeValue(value);
                replaced = true;
            }
        }
        if (!replaced)
            entry.m_entries.append({key, unescapeValue(value)});
    }
    if (!found)
        return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than allowed tells a file that is too large from one of exactly `limit` bytes,
    // without reading the rest.
    const QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return parse(bytes);
}

QString DesktopEntry::escapeValue(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        // The test looks at the output, not at the position in the text, so a space that follows
        // only dropped characters still counts as the first.
        case u' ':
            // Readers drop the blanks after "=", so only the first one needs
            // its escape.
            escaped += escaped.isEmpty() ? QStringLiteral("\\s") : QStringLiteral(" ");
            break;
        default:
            if (!isControl(c))
                escaped += c;
            break;
        }
    }
    return escaped;
}

QString DesktopEntry::unescapeValue(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == text.size()) {
            plain += c;
            continue;
        }
        // Both characters are consumed in one step, so an escaped backslash cannot begin another
        // escape: the three characters "\\n" give a backslash and an "n", not a line break.
        const QChar next = text[++i];
        switch (next.unicode()) {
        case u's':
            plain += QLatin1Char(' ');
            break;
        case u'n':
            plain += QLatin1Char('\n');
            break;
        case u't':
            plain += QLatin1Char('\t');
            break;
        case u'r':
            plain += QLatin1Char('\r');
            break;
        case u'\\':
            plain += QLatin1Char('\\');
            break;
        default:
            // Escapes of list values ("\;") belong to the reader of that
            // value, so they stay as they are.
            plain += c;
            plain += next;
            break;
        }
    }
    return plain;
}

std::optional<QString> DesktopEntry::execValue(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &argument : arguments) {
        if (std::any_of(argument.begin(), argument.end(), isControl))
            return std::nullopt;
        QString part;
        // Without quotes an empty argument would vanish between the joining spaces.
        if (argument.isEmpty() || std::any_of(argument.begin(), argument.end(), isReserved)) {
            part = QLatin1Char('"');
            for (const QChar c : argument) {
                // Inside the quotes one backslash becomes two here, and escapeValue() doubles them
                // again, so the file holds four.
                if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                    part += QLatin1Char('\\');
                part += c;
            }
            part += QLatin1Char('"');
        } else {
            part = argument;
        }
        // "%" alone asks for no quotes: the argument 50% comes out as 50%%.
        parts << part.replace(QLatin1Char('%'), QStringLiteral("%%"));
    }
    return parts.join(QLatin1Char(' '));
}
