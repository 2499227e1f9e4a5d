#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reading the few small files detection looks at. A project folder comes
// from anywhere (a clone, a download), so a name that should be a file may be
// a FIFO, a device, a link to either or a huge file: only a regular file of
// at most `limit` bytes is read, and opening never waits for a writer.
namespace ProjectFiles {

inline constexpr qint64 kTextLimit = 2 * 1024 * 1024;

std::optional<QByteArray> read(const QString &path, qint64 limit = kTextLimit);
// The file's text when it is valid UTF-8.
std::optional<QString> readText(const QString &path, qint64 limit = kTextLimit);
// Whether something is at `path`, following links; a dangling link is not.
bool exists(const QString &path);
bool isDirectory(const QString &path);
bool isRegularFile(const QString &path);

} // namespace ProjectFiles
