/*
 * Answers questions about a project folder by looking at it: which detection rules apply, which AI
 * tool left its files there, how its README begins, its Git branch and its icon. detect() only
 * picks between the folder rules and the file rules. The other functions work from the path or
 * text they are given and share nothing but constant tables, so they can be called in any order.
 * What can't be found comes back as an empty optional or list, or as "Other".
 */
#include "ProjectDetector.h"

#include "SpaceTrim.h"

#include "DetectionText.h"
#include "ProjectFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace ProjectDetector {

namespace {

// The order is the precedence: findIcon() takes the first entry that passes usableIcon(), so
// moving a line changes which icon a project with several gets.
const QStringList kIconFiles = {
    QStringLiteral("public/apple-touch-icon.png"),
    QStringLiteral("apple-touch-icon.png"),
    QStringLiteral("static/apple-touch-icon.png"),
    QStringLiteral("public/icon-512.png"),
    QStringLiteral("public/icon-512x512.png"),
    QStringLiteral("public/android-chrome-512x512.png"),
    QStringLiteral("public/icon-192.png"),
    QStringLiteral("public/android-chrome-192x192.png"),
    QStringLiteral("public/favicon.png"),
    QStringLiteral("favicon.png"),
    QStringLiteral("assets/icon.png"),
    QStringLiteral("icon.png"),
    QStringLiteral("logo.png"),
    QStringLiteral("assets/logo.png"),
    QStringLiteral("public/logo.png"),
    QStringLiteral("images/logo.png"),
};

QString inFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// An icon travels: it is copied into Imlet's own folder and may go to peers
// with a shared imlet. So a link named like an icon may not bring in a file
// from elsewhere, and what does not decode is no icon.
bool usableIcon(const QString &path, const QString &canonicalFolder)
{
    // With an empty folder the prefix tested below would be just "/", which every absolute path
    // starts with.
    if (canonicalFolder.isEmpty())
        return false;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // The added slash keeps a sibling folder out: for /a/app, the file /a/app2/icon.png begins
    // with the folder's path but not with "/a/app/".
    if (resolved.isEmpty() || !resolved.startsWith(canonicalFolder + QLatin1Char('/')))
        return false;
    if (!ProjectFiles::isRegularFile(resolved))
        return false;
    QImageReader reader(resolved);
    return !reader.read().isNull();
}

// A carriage return and line feed together are one break, as a reader sees
// them; a file written on Windows keeps its paragraphs.
QStringList lines(const QString &text)
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool breaks = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!breaks)
            continue;
        result.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // What follows the last break is a line too, so text without a break gives one line and empty
    // text gives one empty line.
    result.append(text.mid(start));
    return result;
}

} // namespace

Detection detect(const QString &path)
{
    // A folder named like "Notes.app" is an application bundle and goes to the file rules; the
    // suffix is compared in lower case, so "Notes.APP" does too.
    if (ProjectFiles::isDirectory(path) && QFileInfo(path).suffix().toLower() != QLatin1String("app"))
        return detectFolder(path);
    return detectFile(path);
}

QStringList listing(const QString &folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), error);
    if (error)
        return {};
    std::vector<std::string> names;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return {};
        names.push_back(it->path().filename().native());
    }
    // Byte order of UTF-8 names is code-point order.
    std::sort(names.begin(), names.end());
    QStringList result;
    result.reserve(qsizetype(names.size()));
    for (const std::string &name : names)
        result.append(QFile::decodeName(QByteArray::fromStdString(name)));
    return result;
}

// Turns a package or folder name into words: "@scope/my-cool_app" keeps its last piece and becomes
// "My Cool App".
QString prettyName(const QString &raw)
{
    const QStringList pieces = raw.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString name = pieces.isEmpty() ? raw : pieces.last();
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words) {
        // Only a word wholly in lower case gets a capital, so "iOS" or "README" keeps its own
        // spelling.
        if (word == word.toLower()) {
            // The first character may be a surrogate pair.
            const qsizetype first = word[0].isHighSurrogate() && word.size() > 1 ? 2 : 1;
            word = word.left(first).toUpper() + word.mid(first);
        }
    }
    const QString joined = words.join(QLatin1Char(' '));
    // A name made only of separators, such as "--", leaves no words and is returned as it came.
    return joined.isEmpty() ? raw : joined;
}

QString source(const QString &folder)
{
    // A folder with traces of both tools counts as Claude Code, because these are tested first.
    if (ProjectFiles::exists(inFolder(folder, QStringLiteral(".claude")))
        || ProjectFiles::exists(inFolder(folder, QStringLiteral("CLAUDE.md"))))
        return QStringLiteral("Claude Code");
    if (ProjectFiles::exists(inFolder(folder, QStringLiteral(".codex")))
        || ProjectFiles::exists(inFolder(folder, QStringLiteral("AGENTS.md"))))
        return QStringLiteral("Codex");
    return QStringLiteral("Other");
}

// Takes the first plain paragraph and joins its lines with spaces: "# Title", an empty line, "A
// **small** tool" and "for notes." give "A small tool for notes."
std::optional<QString> readmeDescription(const QString &text)
{
    static const QStringList breakers = {
        QStringLiteral("#"), QStringLiteral("!["), QStringLiteral("[!["), QStringLiteral("<"),
        QStringLiteral("```"), QStringLiteral("---"), QStringLiteral("|"),
    };
    QStringList paragraph;
    for (const QString &raw : lines(text)) {
        const QString line = trimSpacesAndTabs(raw);
        const bool breaks = line.isEmpty()
            || std::any_of(breakers.begin(), breakers.end(), [&](const QString &b) { return line.startsWith(b); });
        // Before the paragraph starts, headings, badges and blank lines are skipped; once it has
        // started, the first of them ends it.
        if (breaks) {
            if (!paragraph.isEmpty())
                break;
            continue;
        }
        paragraph.append(line);
    }
    QString result = paragraph.join(QLatin1Char(' '));
    result.remove(QStringLiteral("**"));
    if (result.isEmpty())
        return std::nullopt;
    return DetectionText::capped(result, 220, 217);
}

std::optional<QString> gitDirectory(const QString &folder)
{
    const QString dotGit = inFolder(folder, QStringLiteral(".git"));
    if (!ProjectFiles::exists(dotGit))
        return std::nullopt;
    // .git is a folder in an ordinary clone, but a text file with a "gitdir:" line in a linked
    // worktree or a submodule.
    if (ProjectFiles::isDirectory(dotGit))
        return dotGit;
    const auto text = ProjectFiles::readText(dotGit);
    if (!text)
        return std::nullopt;
    for (const QString &line : text->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("gitdir:")))
            continue;
        const QString target = DetectionText::trimPlainSpaces(line.mid(7));
        if (target.startsWith(QLatin1Char('/')))
            return QDir::cleanPath(target);
        // A relative target counts from the project folder: "gitdir: ../main/.git/worktrees/x" in
        // /src/x gives /src/main/.git/worktrees/x.
        return QDir::cleanPath(inFolder(folder, target));
    }
    return std::nullopt;
}

std::optional<QString> gitBranch(const QString &folder)
{
    const auto directory = gitDirectory(folder);
    if (!directory)
        return std::nullopt;
    const auto head = ProjectFiles::readText(inFolder(*directory, QStringLiteral("HEAD")));
    if (!head)
        return std::nullopt;
    const QString text = head->trimmed();
    static const QString prefix = QStringLiteral("ref: refs/heads/");
    // HEAD holding "ref: refs/heads/feature/login" gives "feature/login"; other content, such as a
    // bare commit hash, counts as detached.
    if (text.startsWith(prefix))
        return text.mid(prefix.size());
    return QStringLiteral("detached");
}

std::optional<QString> findIcon(const QString &folder)
{
    return findIcon(folder, listing(folder));
}

// A usable .icns file directly in the folder wins, in the order of `files`, before the fixed list
// is tried. The path returned is the one inside the folder, not a link's target.
std::optional<QString> findIcon(const QString &folder, const QStringList &files)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    for (const QString &name : files) {
        if (name.endsWith(QLatin1String(".icns")) && usableIcon(inFolder(folder, name), canonicalFolder))
            return inFolder(folder, name);
    }
    for (const QString &relative : kIconFiles) {
        const QString path = inFolder(folder, relative);
        if (usableIcon(path, canonicalFolder))
            return path;
    }
    return std::nullopt;
}

} // namespace ProjectDetector
