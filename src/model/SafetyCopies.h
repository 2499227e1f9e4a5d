#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// One listed safety copy of the registry.
struct SafetyCopy {
    QString url; // the file
    QDateTime date; // its modification date; the distant past when unreadable
    std::optional<int> count; // imlets in it; absent when it does not read as a registry

    bool operator==(const SafetyCopy &) const = default;
};

// Byte copies of the registry taken before it is rewritten, kept in
// "Safety Copies" beside it, named "projects-yyyyMMdd-HHmmss-SSS.json" in
// local time. The names are for people: local time can run backwards (a
// daylight-saving fall-back, a new time zone), so copies are ordered by their
// modification time, which is set to the moment in the name.
namespace SafetyCopies {

inline constexpr int keep = 10;
inline constexpr qint64 minimumIntervalSeconds = 600;

QString folderFor(const QString &registryPath);

// Copies the registry unless it is missing or, when not forced, the newest
// copy is younger than the minimum interval; then trims to the newest ten,
// never removing the copy just made. Returns the new copy's path, or empty
// when none was made. Failures only skip the copy.
QString makeCopy(const QString &registryPath, bool force, const QDateTime &now = QDateTime::currentDateTime());

// The copies' paths, oldest first.
QStringList copyPaths(const QString &folder);

// The copies, newest first, with their dates and imlet counts.
QList<SafetyCopy> list(const QString &folder);

// A copy's date as people read it: the short local date and time.
QString dateText(const QDateTime &date);

}
