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

// Where a path leads once the symbolic links at its end are followed.
struct LinkTarget {
    QString path;   // the file at the end of the links; the path itself when it is no link
    bool isLink = false;
    QString error;  // set when the links loop or cannot be read
};

// Follows the chain of symbolic links that `path` names, however long (up to
// the system's limit); the file it ends at need not exist. Links in the
// folders along the way are left to the kernel, as a rename would.
LinkTarget followLinks(const QString &path);

// Writes `data` to `path` atomically. The file gets `mode` (0600 unless the
// caller needs another), whatever the umask and whatever mode an older file
// at that path had. Missing parent folders are created 0700.
//
// A path that is a symbolic link stays one: the user chose to keep the file
// elsewhere, so the file the link leads to is replaced, in its own folder,
// and that folder is never created.
Result write(const QString &path, const QByteArray &data, mode_t mode = 0600);

// Creates `path` and every missing parent as folders of mode 0700. Folders
// that already exist keep their mode.
Result makePrivateFolder(const QString &path);

}
