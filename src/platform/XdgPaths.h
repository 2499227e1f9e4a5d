#pragma once

#include <QString>

// The folders of the freedesktop base-directory layout, read from the
// environment on every call so that a test can point them elsewhere.
namespace XdgPaths {

QString home();
QString dataHome();    // $XDG_DATA_HOME, else ~/.local/share
QString configHome();  // $XDG_CONFIG_HOME, else ~/.config
QString stateHome();   // $XDG_STATE_HOME, else ~/.local/state
QString cacheHome();   // $XDG_CACHE_HOME, else ~/.cache
QString runtimeDir();  // $XDG_RUNTIME_DIR when set and private, else empty

// Imlet's own folders.
QString imletDataFolder();   // <data home>/Imlet
QString formerDataFolder();  // <data home>/Tillerbook, the folder of the former name
QString imletConfigFolder(); // <config home>/Imlet
QString imletLogsFolder();   // <state home>/Imlet/Logs

// Replaces a leading "~" or "~user" by that home folder; other paths are
// returned unchanged.
QString expandTilde(const QString &path);

}
