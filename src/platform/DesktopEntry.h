#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The [Desktop Entry] group of a freedesktop key file, as Imlet writes and
// reads its app-menu launchers. Values are escaped on the way out, so no text
// from the registry can start a line, a key or a group of its own in the file.
class DesktopEntry
{
public:
    // Sets `key` to `value` (kept unescaped here). A key set again keeps its
    // place. A key outside the letters, digits and "-" a key file allows is
    // refused with false.
    bool setValue(const QString &key, const QString &value);
    std::optional<QString> value(const QString &key) const;
    QStringList keys() const;

    // The whole file, UTF-8, one "Key=escaped value" line per key.
    QByteArray toBytes() const;

    // The [Desktop Entry] group of a key file, values unescaped; nothing when
    // the file has no such group.
    static std::optional<DesktopEntry> parse(const QByteArray &bytes);
    // Reads at most `limit` bytes of a file; nothing when it cannot be read,
    // is larger, or has no [Desktop Entry] group.
    static std::optional<DesktopEntry> read(const QString &path, qint64 limit = 256 * 1024);

    // The escaping of a string value: "\n", "\t", "\r" and "\\" for those
    // characters, "\s" for a space that begins the value; every other control
    // character is dropped.
    static QString escapeValue(const QString &text);
    static QString unescapeValue(const QString &text);

    // The Exec value (before value escaping) that runs `arguments`: each one
    // in double quotes when it holds a character the Exec rules reserve, and
    // every "%" doubled so that none reads as a field code. Nothing when an
    // argument holds a control character, which an Exec line cannot carry
    // faithfully.
    static std::optional<QString> execValue(const QStringList &arguments);

private:
    QList<QPair<QString, QString>> m_entries;
};
