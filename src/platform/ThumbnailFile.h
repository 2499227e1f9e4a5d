#pragma once

#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// Opening the files that pictures are made from. A document path may name a
// FIFO, a device or a link to one, which a plain open would wait on or read
// without end; only a regular file is ever read.
namespace ThumbnailFile {

// The file at `path`, links followed, open for reading when it is a regular
// file; null otherwise. Never waits for a writer.
std::unique_ptr<QFile> openRegular(const QString &path);

// The modification time in whole seconds since the epoch of the file at
// `path`, links followed; nothing when it cannot be read.
std::optional<qint64> modifiedSeconds(const QString &path);

}
