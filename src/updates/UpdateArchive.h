#pragma once

#include <QString>

#include <functional>

// Unpacks a downloaded update (a tarball, compressed or not) into a folder
// that must not exist yet. An entry with an absolute path or a ".." step, a
// link whose target leaves the folder, a hard link, or any special file
// fails the whole unpacking, and the half-made folder is removed: a bad
// archive leaves nothing behind.
namespace UpdateArchive {

// Empty on success, else what went wrong. `progress` gets fractions 0…1.
QString extract(const QString &archivePath, const QString &destination,
                const std::function<void(double)> &progress = {});

// Whether the relative `path` stays inside its folder, and so does a link
// at it pointing to `linkTarget` (when given).
bool staysInside(const QString &path, const QString &linkTarget = {});

}
