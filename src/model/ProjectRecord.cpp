/*
 * Works out from a record's stored fields what is shown for it, and checks those fields for
 * problems. Sessions take one path: allSessions orders the list, primarySession picks the first
 * entry that is not a web chat, and otherSessions and sessionActionTitle build on that choice.
 * These results are not cached, so each call reflects the fields as they are then. The problem
 * check also asks the file system, so its answer can change while the record does not.
 */
#include "ProjectRecord.h"

#include "SpaceTrim.h"

#include "Timestamp.h"
#include "UuidText.h"
#include "WebAddress.h"
#include "XdgPaths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <algorithm>
#include <vector>

// Composing first makes an accented letter compare equal whether it was stored as one code point
// or two. UTF-32 gives true code point order, which UTF-16 units do not for characters above
// U+FFFF.
QList<uint> textOrderKey(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

std::optional<std::pair<qint64, int>> instantOrderKey(const QString &text)
{
    // The groups are the date and time, the fraction, "Z", and the sign, hours and minutes of an
    // offset. A text without a zone does not match, since it names no definite instant.
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2})(?:\\.([0-9]{1,9}))?(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int offset = 0;
    if (m.captured(3).isEmpty()) {
        // The offset is in seconds east of UTC: "+05:30" gives (5 * 60 + 30) * 60 = 19800.
        offset = (m.captured(5).toInt() * 60 + m.captured(6).toInt()) * 60;
        if (m.captured(4) == QLatin1String("-"))
            offset = -offset;
    }
    // The pattern checks digits only, so a month 13 or an hour 25 gets this far and is refused as
    // an invalid date.
    const QDateTime named(QDate::fromString(m.captured(1).left(10), QStringLiteral("yyyy-MM-dd")),
                          QTime::fromString(m.captured(1).mid(11), QStringLiteral("HH:mm:ss")), QTimeZone(offset));
    if (!named.isValid())
        return std::nullopt;
    // Padding on the right turns the fraction into nanoseconds: "5" becomes 500000000 and "05"
    // becomes 50000000. Nine digits still fit in an int.
    const QString fraction = m.captured(2).leftJustified(9, QLatin1Char('0'));
    return std::pair<qint64, int>(named.toSecsSinceEpoch(), fraction.toInt());
}

ProjectRecord::ProjectRecord(QUuid id, QString name, QString summary, QString source, QString projectPath,
                             LaunchAction launch, std::optional<SessionReference> session,
                             std::optional<QString> iconPath, bool isFavorite, QString createdAt, QString updatedAt)
    : id(id)
    , name(std::move(name))
    , summary(std::move(summary))
    , source(std::move(source))
    , projectPath(std::move(projectPath))
    , launch(std::move(launch))
    , session(std::move(session))
    , iconPath(std::move(iconPath))
    , isFavorite(isFavorite)
    , createdAt(std::move(createdAt))
    , updatedAt(std::move(updatedAt))
{
}

ImletCategory ProjectRecord::category() const
{
    switch (launch.kind) {
    case LaunchKind::file: return ImletCategory::document;
    case LaunchKind::url: return ImletCategory::link;
    case LaunchKind::command:
    case LaunchKind::folder:
    case LaunchKind::none: return ImletCategory::app;
    }
    Q_UNREACHABLE();
}

QString ProjectRecord::primaryActionTitle() const
{
    return isCommand() ? QStringLiteral("Start") : QStringLiteral("Open");
}

QString ProjectRecord::primaryActionSymbol() const
{
    return isCommand() ? QStringLiteral("play.fill") : QStringLiteral("arrow.up.right");
}

QString ProjectRecord::initial() const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Cuts at a grapheme boundary, so a letter with combining marks or an emoji of several code
    // points stays whole. Upper-casing can lengthen the result: "ß" becomes "SS".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    const QString first = end > 0 ? trimmed.left(end) : trimmed.left(1);
    return first.toUpper();
}

double ProjectRecord::hue() const
{
    // A base-31 hash that wraps at 16 bits, so the same id gives the same colour on each run. For
    // the text "ab" it would be 97 * 31 + 98 = 3105, then 3105 % 360 = 225 and a hue of 0.625. The
    // result stays below 1. It depends on the exact spelling uuidText returns, letter case
    // included.
    quint16 h = 0;
    for (const char32_t scalar : uuidText(id).toUcs4())
        h = quint16(h * 31u + scalar);
    return double(h % 360) / 360.0;
}

QList<SessionEntry> ProjectRecord::allSessions() const
{
    if (sessions && !sessions->isEmpty()) {
        // Other programs write these dates, not all in one form: newest
        // first by the instant they name; those that name none come last, in
        // text order.
        struct Keyed {
            std::optional<std::pair<qint64, int>> instant;
            QList<uint> text;
            const SessionEntry *entry;
        };
        // The keys are worked out once per entry rather than at each comparison. The pointers
        // refer into the stored list, which must stay unchanged until the entries are copied out
        // below.
        std::vector<Keyed> keyed;
        keyed.reserve(sessions->size());
        for (const SessionEntry &entry : *sessions)
            keyed.push_back({instantOrderKey(entry.updatedAt), textOrderKey(entry.updatedAt), &entry});
        // The sort is stable, so entries with equal keys keep their stored order.
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
            // Seconds are compared first, then nanoseconds. "10:00:00+02:00" is 08:00 UTC and so
            // comes after "09:00:00Z" of the same day, though its text is greater.
            if (a.instant && b.instant)
                return *a.instant > *b.instant;
            if (a.instant || b.instant)
                return a.instant.has_value();
            return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end());
        });
        QList<SessionEntry> ordered;
        ordered.reserve(qsizetype(keyed.size()));
        for (const Keyed &k : keyed)
            ordered.append(*k.entry);
        return ordered;
    }
    // Without a list, the single linked session stands in as one entry, borrowing the record's
    // folder and update time because the reference supplies only an id and a provider here.
    if (session) {
        SessionEntry entry;
        entry.id = session->sessionID;
        entry.sessionID = session->sessionID;
        entry.provider = rawValue(session->provider);
        entry.cwd = projectPath;
        entry.addedAt = updatedAt;
        entry.updatedAt = updatedAt;
        return {entry};
    }
    return {};
}

std::optional<SessionEntry> ProjectRecord::primarySession() const
{
    // Takes the newest entry that qualifies, given the order of allSessions. There is no primary
    // when the list is empty or holds web chats alone.
    for (const SessionEntry &entry : allSessions()) {
        if (!entry.isWebChat())
            return entry;
    }
    return std::nullopt;
}

QList<SessionEntry> ProjectRecord::otherSessions() const
{
    const QList<SessionEntry> all = allSessions();
    const auto primary = primarySession();
    if (!primary)
        return all;
    QList<SessionEntry> others;
    for (const SessionEntry &entry : all) {
        // Compares ids, not positions, so a second entry with the primary's id is left out as
        // well.
        if (entry.id != primary->id)
            others.append(entry);
    }
    return others;
}

QString ProjectRecord::sessionActionTitle() const
{
    const auto primary = primarySession();
    if (primary && primary->provider == QLatin1String("codex"))
        return QStringLiteral("Continue in Codex");
    if (primary && primary->provider == QLatin1String("claude"))
        return QStringLiteral("Continue in Claude Code");
    return QStringLiteral("Open Session");
}

std::optional<QDateTime> ProjectRecord::lastOpenedDate() const
{
    if (!lastOpenedAt)
        return std::nullopt;
    return timestampFormatter().date(*lastOpenedAt);
}

QDateTime ProjectRecord::updatedDate() const
{
    // A date that cannot be read becomes distantPast, so callers get a date in either case.
    return timestampFormatter().date(updatedAt).value_or(distantPast());
}

std::set<SharedReach> ProjectRecord::reachSet() const
{
    std::set<SharedReach> result;
    for (const QString &text : reach.value_or(QStringList())) {
        // Texts that name no known reach are skipped here but stay in the stored list, and
        // duplicates collapse in the set.
        if (const auto r = sharedReachFromRaw(text))
            result.insert(*r);
    }
    return result;
}

void ProjectRecord::setReach(SharedReach r, bool on)
{
    const QString raw = rawValue(r);
    QStringList list = reach.value_or(QStringList());
    // Removing first leaves the value in the list at most once, at the end when switched on. Other
    // texts, unknown ones included, keep their order.
    list.removeAll(raw);
    if (on)
        list.append(raw);
    reach = list;
    // Set on every call, even when the list ends up as it was.
    reachEdited = true;
}

namespace {

// The form under which two names count as the same name whatever their
// letter case: canonically decomposed, then fully case-folded. QString's own
// folding maps one character to one, so the lower-case, full upper-case and
// folded forms in turn are what makes "Straße", "STRASSE" and "strasse" meet.
QString caselessKey(const QString &text)
{
    // "Straße" goes through "straße" and "STRASSE" to "strasse". The last decomposition is needed
    // because case mapping can change which code points stand in the text.
    return text.normalized(QString::NormalizationForm_D)
        .toLower()
        .toUpper()
        .toCaseFolded()
        .normalized(QString::NormalizationForm_D);
}

// The extension as a path's last component shows it: "notes.command" has
// "command", while ".command" alone is a hidden name without one.
QString pathExtension(const QString &path)
{
    QString last = path;
    while (last.endsWith(QLatin1Char('/')) && last.size() > 1)
        last.chop(1);
    last = last.mid(last.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0). Trailing slashes are already gone, so
    // "/a/run.command/" still gives "command".
    if (dot <= 0)
        return {};
    return last.mid(dot + 1);
}

bool isFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool isNonFolderFile(const QString &path)
{
    // QFileInfo follows symbolic links, so a link to a folder is refused here and a broken link
    // counts as missing.
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

}

// Returns messages for the user, empty when nothing was found. The caller must leave this record's
// own name out of otherNames, or it would be reported as a duplicate of itself.
QStringList ProjectRecord::problems(const QStringList &otherNames) const
{
    QStringList messages;

    const QString trimmedName = name.trimmed();
    if (trimmedName.isEmpty()) {
        messages << QStringLiteral("Add a name.");
    } else {
        const QString nameKey = caselessKey(trimmedName);
        for (const QString &other : otherNames) {
            if (caselessKey(trimSpacesAndTabs(other)) == nameKey) {
                messages << QStringLiteral("Another imlet is already called “%1”.").arg(trimmedName);
                // One message is enough, however many names match.
                break;
            }
        }
    }

    const QString folder = XdgPaths::expandTilde(projectPath.trimmed());
    // Only a web address may do without a project folder, but a folder that is given must exist
    // for that kind too.
    if (!folder.isEmpty()) {
        if (!isFolder(folder))
            messages << QStringLiteral("The project folder doesn't exist.");
    } else if (launch.kind != LaunchKind::url) {
        messages << QStringLiteral("Choose the project folder.");
    }

    // Trimming and "~" expansion serve the checks alone; the stored target is not changed.
    const QString target = launch.target.trimmed();
    const QString expanded = XdgPaths::expandTilde(target);
    switch (launch.kind) {
    case LaunchKind::command:
        // Each chain stops at its first failure, so an empty target is not also reported as a
        // missing file.
        if (target.isEmpty())
            messages << QStringLiteral("Choose the start script.");
        else if (pathExtension(expanded).toLower() != QLatin1String("command"))
            messages << QStringLiteral("Start scripts must be .command files.");
        else if (!isNonFolderFile(expanded))
            messages << QStringLiteral("The start script doesn't exist.");
        break;
    case LaunchKind::file:
        if (target.isEmpty())
            messages << QStringLiteral("Choose the file to open.");
        else if (!isNonFolderFile(expanded))
            messages << QStringLiteral("The file to open doesn't exist.");
        break;
    case LaunchKind::url:
        // Checks the trimmed text without "~" expansion, which is meant for paths.
        if (!isWebAddress(target))
            messages << QStringLiteral("Web addresses need to start with http:// or https://.");
        break;
    case LaunchKind::folder:
        if (target.isEmpty())
            messages << QStringLiteral("Choose the folder to open.");
        else if (!isFolder(expanded))
            messages << QStringLiteral("The folder to open doesn't exist.");
        break;
    case LaunchKind::none:
        break;
    }

    // No linked session is fine; only one whose id does not parse is reported. Entries in the
    // sessions list are not checked.
    if (session && !parseUuid(session->sessionID))
        messages << QStringLiteral("The session ID must be a valid UUID, or set Source session to Not linked.");

    return messages;
}
