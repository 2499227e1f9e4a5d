/*
 * Collects named values and replaces them in text. forProject() fills a mask from the environment
 * and then from the settings files, all through add(), which decides what is kept; apply() then
 * searches a text for the kept values. Values must be added before apply() is called, since it
 * works on those held at that moment.
 */
#include "SecretMask.h"

#include "SpaceTrim.h"
#include "XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Settings files are small; anything much larger is not one, and reading it
// whole would only cost time.
constexpr qint64 largestSettingsFile = 1 << 20;

bool isLineBreak(QChar c)
{
    // 0x0A to 0x0D are line feed, vertical tab, form feed and carriage return. A CR LF pair counts
    // as two breaks, and addSettingsText() skips the empty line between them.
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// What a settings line gives its name: the text after "=", without the
// quotes around it, or for an unquoted value up to a " #" comment.
QString valueOf(const QString &raw)
{
    const QString value = trimSpacesAndTabs(raw);
    if (value.size() >= 2) {
        const QChar quote = value.front();
        if ((quote == QLatin1Char('"') || quote == QLatin1Char('\'')) && value.back() == quote)
            return value.mid(1, value.size() - 2);
    }
    // Only a "#" after a space starts a comment: "abc#def12" is kept whole, while "abcdef12 #
    // test" gives "abcdef12".
    const qsizetype comment = value.indexOf(QLatin1String(" #"));
    return comment < 0 ? value : trimSpacesAndTabs(value.left(comment));
}

}

SecretMask SecretMask::forProject(const QString &folder, const QMap<QString, QString> &environment)
{
    SecretMask mask;
    // The environment goes first, so a value that also stands in a settings file is masked under
    // its environment name.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        mask.add(it.key(), it.value());
    if (folder.isEmpty())
        return mask;
    for (const QString &path : settingsFiles(folder)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The size was checked when the files were listed; this limit also holds if one has grown
        // since.
        const QByteArray bytes = file.read(largestSettingsFile);
        QStringDecoder decoder(QStringDecoder::Utf8);
        mask.addSettingsText(decoder(bytes));
    }
    return mask;
}

QStringList SecretMask::settingsFiles(const QString &folder)
{
    const QDir dir(XdgPaths::expandTilde(folder));
    QStringList files;
    // Names that begin with a dot are hidden files, which entryList() leaves out unless asked.
    const QStringList names =
        dir.entryList({QStringLiteral(".env*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        // A pipe or a device under that name would never end a read.
        const QFileInfo info(dir.filePath(name));
        if (info.isFile() && info.size() <= largestSettingsFile)
            files << info.filePath();
    }
    return files;
}

void SecretMask::addSettingsText(const QString &text)
{
    qsizetype start = 0;
    // Runs one step past the end so that a last line without a line break is handled like the
    // others.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        QString line = trimSpacesAndTabs(text.mid(start, i - start));
        start = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips a line without "=" and one with nothing before it. The first "=" splits, so a
        // value may hold more of them.
        if (equals <= 0)
            continue;
        QString name = trimSpacesAndTabs(line.left(equals));
        if (name.startsWith(QLatin1String("export ")))
            name = trimSpacesAndTabs(name.mid(7));
        add(name, valueOf(line.mid(equals + 1)));
    }
}

void SecretMask::add(const QString &name, const QString &value)
{
    if (value.size() <= longestKept || name.isEmpty())
        return;
    // A value added twice keeps its first name.
    for (const Secret &known : std::as_const(m_secrets)) {
        if (known.value == value)
            return;
    }
    m_secrets << Secret{name, value};
}

QString SecretMask::apply(const QString &text) const
{
    struct Hit {
        qsizetype start;
        qsizetype length;
        const Secret *secret;
    };
    QList<Hit> hits;
    for (const Secret &secret : m_secrets) {
        // Moving on by one character also finds a value that overlaps itself: "abababa" in
        // "ababababa" is found at 0 and at 2, and all nine characters are masked as one.
        for (qsizetype at = text.indexOf(secret.value); at >= 0; at = text.indexOf(secret.value, at + 1))
            hits << Hit{at, secret.value.size(), &secret};
    }
    if (hits.isEmpty())
        return text;
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        // At one start the longer value comes first, so the shorter one falls inside it.
        return a.start != b.start ? a.start < b.start : a.length > b.length;
    });
    QString masked;
    masked.reserve(text.size());
    qsizetype done = 0;
    for (const Hit &hit : std::as_const(hits)) {
        if (hit.start < done) {
            // Overlapping values are masked as one, so no piece of either shows.
            done = std::max(done, hit.start + hit.length);
            continue;
        }
        masked += QStringView(text).mid(done, hit.start - done);
        masked += QStringLiteral("«redacted ") + hit.secret->name + QStringLiteral("»");
        done = hit.start + hit.length;
    }
    masked += QStringView(text).mid(done);
    return masked;
}
