#pragma once

#include "ProjectRegistry.h"
#include "RegistryCodec.h"

#include <QByteArray>
#include <QString>

class FileLock;

#include <chrono>
#include <functional>
#include <optional>

// What identifies one version of a file on disk: its modification time to
// the nanosecond, its inode and its size. An atomic replace gives a new
// inode, so a change within one timestamp tick is still noticed.
struct FileStamp {
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    qint64 size = 0;

    bool operator==(const FileStamp &) const = default;
};

// The registry file as every program that shares it must treat it: read
// without a lock (writers replace it atomically), changed only under an
// exclusive flock on the lock file beside it, re-read inside the lock.
namespace RegistryFile {

// How long a save waits for another program to let go of the lock.
inline constexpr std::chrono::seconds lockWait{5};

// The largest registry that is read. Five hundred imlets with a long session
// history each come to a few MiB, so this leaves room for years of growth;
// decoding takes several times the file's size in memory, so a file past it
// is a wrong file (a log, a disk image named by IMLET_REGISTRY) or a runaway
// writer, and is refused instead of being read into memory.
inline constexpr qint64 maximumSize = qint64(64) * 1024 * 1024;

// "projects.json" → "projects.lock"; a name without an extension gets ".lock".
QString lockFilePath(const QString &registryPath);

// Why the registry's lock was not taken, for the user: the file error, or
// that another program held it for the whole wait, named when the kernel
// says who it is. Every change of the registry says it in these words.
QString lockFailure(const FileLock &lock, const QString &registryPath, std::chrono::milliseconds wait);

std::optional<FileStamp> stamp(const QString &path);

struct ReadResult {
    bool exists = false;
    QByteArray bytes;
    std::optional<FileStamp> stamp; // of the very file the bytes came from
    QString error;                  // set when the file exists but could not be read
};
// Reads the registry without ever waiting: only a regular file of at most
// `maximumSize` bytes is read, so a FIFO, a device or a folder at its place
// gives an error instead of a frozen window. A symbolic link is followed, and
// the checks apply to the file it leads to; a link that leads nowhere is an
// error, not a missing registry.
ReadResult read(const QString &path);

struct UpdateOptions {
    // Fail instead of starting from the empty registry when there is no file.
    bool requireFile = false;
    // Runs inside the lock just before the write (the app makes its safety
    // copy there).
    std::function<void()> beforeWrite;
    std::chrono::milliseconds wait = lockWait;
    // The codec's memory of this file, when the caller keeps one.
    RegistryCodec::RecordCache *cache = nullptr;
};

struct Update {
    bool ok = false;
    QString error; // a sentence for the user; empty on success
    ProjectRegistry written;
    // The stamp of the file as written, taken before the lock was released,
    // so a change another program makes right after is never mistaken for
    // our own.
    std::optional<FileStamp> stamp;
};

// The read-change-write cycle under the lock: waits at most `options.wait`
// for the lock, reads and decodes the file (a missing file reads as the empty
// registry unless `requireFile`), applies `mutate` to the records, and writes
// the document back atomically with the version it read.
Update lockedUpdate(const QString &registryPath, const std::function<void(QList<ProjectRecord> &)> &mutate,
                    const UpdateOptions &options = {});

}
