#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Files Imlet writes are replaced whole: the bytes go to a new file in the
// same folder, reach the disk, and then take the old name in one rename, so a
// reader sees either the old content or the new, never a torn mix.
namespace AtomicFile {

struct Result {
    bool ok = false;
    QString error; // what went wrong, for a message; empty on success
    explicit operator bool() const { return ok; }
};

// Writes `data` to `path` atomically. The file gets `mode` (0600 unless the
// caller needs another), whatever the umask and whatever mode an older file
// at that path had. Missing parent folders are created 0700.
Result write(const QString &path, const QByteArray &data, mode_t mode = 0600);

// Creates `path` and every missing parent as folders of mode 0700. Folders
// that already exist keep their mode.
Result makePrivateFolder(const QString &path);

}
