#pragma once

#include <QString>

// Putting a newly built folder in the place of an old one so that a reader of
// the place sees the whole old tree or the whole new one, never a mix.
namespace FolderExchange {

struct Result {
    bool ok = false;
    QString error; // what went wrong, for a message; empty on success
    explicit operator bool() const { return ok; }
};

enum class Method {
    // One renameat2(RENAME_EXCHANGE); file systems without it fall back to
    // `renames`.
    exchange,
    // The old folder is renamed aside, the new one takes its name, and the
    // old one goes back when that fails. A reader may find the place empty
    // for that moment, never half filled.
    renames,
};

// Puts `staging` at `target` (which need not exist) and removes what was
// there before. Both must be in the same folder. On failure `target` is as it
// was and `staging` is left for the caller to remove.
Result replace(const QString &staging, const QString &target, Method method = Method::exchange);

// Removes a tree without following the symbolic links in it.
void removeTree(const QString &path);

}
