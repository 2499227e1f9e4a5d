#pragma once

#include <QString>

// What users other than this one may still do in a folder that counts as
// private. Neither ever lets them add, remove or rename what lies in it.
enum class OthersMay {
    // Look in and list: enough where what matters is that nobody else can
    // plant a script that Imlet then runs.
    read,
    // Nothing at all: where even the names of what lies there are the user's
    // alone, as in the folder for temporary files.
    nothing,
};

// Whether `path` is a folder of this user's that nobody else can change: it
// exists, is a folder itself and not a symbolic link to one (whoever may
// retarget the link decides what lies behind it), belongs to the user this
// process runs as, and gives group and others no more than `others`.
bool isPrivateFolder(const QString &path, OthersMay others);
