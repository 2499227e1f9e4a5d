/*
 * Keeps a limited set of dated copies of the registry in a folder beside it and lists them for
 * restoring. The file's modification time serves as the copy's date throughout: makeCopy() sets
 * it, the interval check and the pruning go by it, and list() shows it. entries() supplies them
 * all with the same order, oldest first.
 */
#include "SafetyCopies.h"

#include "RegistryCodec.h"
#include "RegistryFile.h"
#include "Timestamp.h"
#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace SafetyCopies {

namespace {

struct Entry {
    QString path;
    qint64 modifiedNs;
};

QList<Entry> entries(const QString &folder)
{
    QList<Entry> result;
    // QDir::System brings in special files and dangling links as well, so a name found here need
    // not be a readable file.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1String("projects-")) || !name.endsWith(QLatin1String(".json")))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        struct stat st {};
        // A failed stat gives 0, which sorts first and is treated elsewhere as an unknown time.
        const qint64 ns = ::stat(QFile::encodeName(path).constData(), &st) == 0
            ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
            : 0;
        result.append({path, ns});
    }
    // Names are sorted already, so equal times keep name order.
    std::stable_sort(result.begin(), result.end(),
                     [](const Entry &a, const Entry &b) { return a.modifiedNs < b.modifiedNs; });
    return result;
}

void setModificationTime(const QString &path, const QDateTime &when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = ms / 1000;
    // The rest below a second becomes nanoseconds: 1500 ms is 1 s and 500000000 ns.
    times[0].tv_nsec = (ms % 1000) * 1000000;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

}

QString folderFor(const QString &registryPath)
{
    return QFileInfo(registryPath).absolutePath() + QStringLiteral("/Safety Copies");
}

QStringList copyPaths(const QString &folder)
{
    QStringList paths;
    for (const Entry &e : entries(folder))
        paths << e.path;
    return paths;
}

// Returns the path of the new copy, or an empty string when none was made, be it through a failure
// or because the last copy is recent enough. `force` skips only the check of age.
QString makeCopy(const QString &registryPath, bool force, const QDateTime &now)
{
    // Read the way the registry is read, so a FIFO at its place cannot freeze
    // a restore, which copies the registry first.
    const RegistryFile::ReadResult registry = RegistryFile::read(registryPath);
    // A missing or unreadable registry makes no copy, so it cannot push out an older good one.
    if (!registry.exists || !registry.error.isEmpty())
        return {};
    const QString folder = folderFor(registryPath);
    AtomicFile::makePrivateFolder(folder);

    if (!force) {
        const QList<Entry> existing = entries(folder);
        // The last entry is the newest. If its time is unknown its age cannot be judged, and a
        // copy is made.
        if (!existing.isEmpty() && existing.last().modifiedNs > 0) {
            // Nanoseconds are brought to milliseconds to match `now`. A newest copy dated after
            // `now` gives a negative age, which also counts as recent.
            const qint64 ageMs = now.toMSecsSinceEpoch() - existing.last().modifiedNs / 1000000;
            if (ageMs < minimumIntervalSeconds * 1000)
                return {};
        }
    }

    // Milliseconds in the name let several forced copies be made within one second, as in
    // projects-20300102-030405-678.json.
    const QString name = QStringLiteral("projects-")
        + QLocale::c().toString(now.toLocalTime(), QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QStringLiteral(".json");
    const QString path = folder + QLatin1Char('/') + name;
    // An existing copy of the same name is left as it is rather than overwritten.
    if (QFileInfo::exists(path))
        return {};
    if (!AtomicFile::write(path, registry.bytes))
        return {};
    // Dates the copy by the `now` passed in, not by the moment of writing, so later age checks
    // follow the caller's clock.
    setModificationTime(path, now);

    // Listed again so that the new copy is counted. With two files more than `keep`, the two
    // oldest others go.
    const QList<Entry> all = entries(folder);
    qsizetype excess = all.size() - keep;
    for (const Entry &e : all) {
        if (excess <= 0)
            break;
        // The new copy can sort before others when `now` lies earlier than their times; it must
        // survive, since its path is returned.
        if (e.path == path)
            continue;
        QFile::remove(e.path);
        --excess;
    }
    return path;
}

QList<SafetyCopy> list(const QString &folder)
{
    QList<SafetyCopy> copies;
    const QList<Entry> all = entries(folder);
    // Walked backwards to put the newest copy first.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        SafetyCopy copy;
        copy.url = it->path;
        copy.date = it->modifiedNs > 0 ? QDateTime::fromMSecsSinceEpoch(it->modifiedNs / 1000000) : distantPast();
        // The listing takes FIFOs too; reading one must not wait for a writer.
        const RegistryFile::ReadResult file = RegistryFile::read(it->path);
        // A copy that cannot be read or decoded is still listed; its count just keeps the initial
        // value.
        if (file.error.isEmpty()) {
            const auto decoded = RegistryCodec::decode(file.bytes);
            if (decoded)
                copy.count = int(decoded.registry->projects.size());
        }
        copies.append(copy);
    }
    return copies;
}

QString dateText(const QDateTime &date)
{
    // The locale's short date and time, without the seconds some locales
    // put in their short time.
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Takes the separator along with the seconds: "h:mm:ss AP" becomes "h:mm AP", and "HH.mm.ss"
    // becomes "HH.mm".
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    time.remove(seconds);
    return locale.toString(date.toLocalTime(), locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time);
}

}
