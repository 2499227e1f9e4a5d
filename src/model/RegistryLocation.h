#pragma once

#include <QString>

namespace RegistryLocation {

// The registry file: IMLET_REGISTRY when set, else TILLERBOOK_REGISTRY, else
// projects.json in Imlet's data folder (moving the folder of the former name
// there first). An empty variable means the default; "~" is expanded and a
// relative path is taken from the working folder.
QString registryFilePath();

// Moves the former data folder to the new place when only the former one
// exists, and points the paths inside the moved registry that led into the
// former folder at the new one. Failures leave things as they were.
void migrateRegistryFolder(const QString &to, const QString &from);

}
