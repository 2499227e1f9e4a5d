/*
 * Compares the names in an example settings file with those that the settings files and the
 * environment supply. check() takes the first example file that exists, parses it with names(),
 * parses each settings file the same way but asking for values, and keeps the example's names
 * found in neither place. Names are compared exactly, case included. Report::message() then words
 * the result for the reader.
 */
#include "EnvCheck.h"

#include "SpaceTrim.h"

#include "XdgPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>
#include <QStringDecoder>

#include <functional>

namespace EnvCheck {

const QStringList exampleFiles = {
    QStringLiteral(".env.example"), QStringLiteral(".env.sample"), QStringLiteral(".env.template"),
    QStringLiteral(".env.dist"),
};
const QStringList envFiles = {
    QStringLiteral(".env"), QStringLiteral(".env.local"), QStringLiteral(".env.development"),
    QStringLiteral(".env.development.local"),
};

namespace {

// A CR LF pair counts as two breaks; the empty line between them is skipped by names(), so both
// line-ending styles parse alike.
bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString trimmedOf(const QString &text, const std::function<bool(QChar)> &trims)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trims(text.at(start)))
        ++start;
    while (end > start && trims(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool isName(const QString &name)
{
    if (name.isEmpty())
        return false;
    // By code point, so letters outside the first plane count too.
    for (const char32_t c : name.toUcs4()) {
        if (!QChar::isLetterOrNumber(c) && c != U'_')
            return false;
    }
    return true;
}

// The file's text when it is a plain file (a pipe of that name would never
// answer) and valid UTF-8.
std::optional<QString> readText(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so the error has to be checked or a
    // partly read file would pass as complete.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}

QStringList names(const QString &text, bool requireValue)
{
    QStringList found;
    QSet<QString> seen;
    qsizetype start = 0;
    // Runs one step past the last character, so a final line without a line break is handled too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text.at(i)))
            continue;
        QString line = trimSpacesAndTabs(text.mid(start, i - start));
        start = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        qsizetype nameStart = 0;
        // In `export FOO=1` the equals sign is at 10 and the name starts at 7, so three
        // characters, `FOO`, are taken.
        if (line.startsWith(QLatin1String("export ")))
            nameStart = 7;
        const QString name = trimSpacesAndTabs(line.mid(nameStart, equals - nameStart));
        if (!isName(name))
            continue;
        // This test comes before the duplicate check, so `A=` followed by `A=1` still yields `A`.
        // Quotes are stripped first, which makes `A=""` count as empty.
        if (requireValue) {
            // The value is only tested for emptiness; it is never kept.
            const QString value = trimmedOf(trimSpacesAndTabs(line.mid(equals + 1)),
                                            [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); });
            if (value.isEmpty())
                continue;
        }
        if (!seen.contains(name)) {
            seen.insert(name);
            found << name;
        }
    }
    return found;
}

std::optional<Report> check(const QString &folder, const QMap<QString, QString> &environment)
{
    const QString base = XdgPaths::expandTilde(folder) + QLatin1Char('/');
    QString example;
    // The order of the list decides. Once one of these exists the search ends, even if that file
    // then turns out to be unreadable or lists no names.
    for (const QString &candidate : exampleFiles) {
        if (QFile::exists(base + candidate)) {
            example = candidate;
            break;
        }
    }
    if (example.isEmpty())
        return std::nullopt;
    const auto exampleText = readText(base + example);
    if (!exampleText)
        return std::nullopt;
    const QStringList listed = names(*exampleText, false);
    if (listed.isEmpty())
        return std::nullopt;

    // Kept apart from `set`, because a settings file that is empty or gives no values was still
    // read, and message() must not say there is none.
    bool anyRead = false;
    QSet<QString> set;
    for (const QString &file : envFiles) {
        const auto text = readText(base + file);
        if (!text)
            continue;
        anyRead = true;
        for (const QString &name : names(*text, true))
            set.insert(name);
    }

    QStringList missing;
    for (const QString &name : listed) {
        // A variable of the environment counts by its presence alone, even with an empty value,
        // while a settings file has to give one.
        if (!set.contains(name) && !environment.contains(name))
            missing << name;
    }
    if (missing.isEmpty())
        return std::nullopt;
    return Report{example, !anyRead, missing, int(listed.size())};
}

std::optional<Report> check(const QString &folder)
{
    const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
    QMap<QString, QString> environment;
    for (const QString &key : process.keys())
        environment.insert(key, process.value(key));
    return check(folder, environment);
}

QString Report::message() const
{
    if (noEnvFile) {
        // The example lists more than are missing when the environment sets
        // some of them; the sentence is about the example.
        return QStringLiteral("There's no .env file, but %1 lists %2 setting%3.")
            .arg(example)
            .arg(listed)
            .arg(listed == 1 ? QString() : QStringLiteral("s"));
    }
    // Up to three names are written out. With five missing, the first three are followed by "and 2
    // more".
    const qsizetype n = missing.size();
    QString text = QStringLiteral(".env is missing ") + missing.mid(0, 3).join(QStringLiteral(", "));
    if (n >= 4)
        text += QStringLiteral(" and %1 more").arg(n - 3);
    return text + QStringLiteral(", listed in %1.").arg(example);
}

}
