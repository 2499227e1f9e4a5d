#pragma once

// The store reads its places from the environment, so a benchmark runs in a
// home of its own under `root` and never touches the real registry.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace BenchHome {

inline void enter(const QString &root)
{
    const QByteArray home = QFile::encodeName(root) + "/home";
    QDir().mkpath(QFile::decodeName(home + "/.local/share/Imlet"));
    QDir().mkpath(QFile::decodeName(home + "/.runtime"));
    QFile::setPermissions(QFile::decodeName(home + "/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
    qputenv("IMLET_REGISTRY", home + "/.local/share/Imlet/projects.json");
    qunsetenv("TILLERBOOK_REGISTRY");
}

}
