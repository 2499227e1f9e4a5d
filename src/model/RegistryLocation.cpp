#include "RegistryLocation.h"

#include "AtomicFile.h"
#include "XdgPaths.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>

namespace RegistryLocation {

namespace {

bool pathExists(const QString &path)
{
    // A dangling link still occupies the name.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

QString fromVariable(const char *name, bool *present)
{
    *present = qEnvironmentVariableIsSet(name);
    return qEnvironmentVariable(name);
}

}

QString registryFilePath()
{
    bool present = false;
    QString value = fromVariable("IMLET_REGISTRY", &present);
    if (!present)
        value = fromVariable("TILLERBOOK_REGISTRY", &present);
    if (present && !value.isEmpty())
        return QFileInfo(XdgPaths::expandTilde(value)).absoluteFilePath();

    const QString folder = XdgPaths::imletDataFolder();
    migrateRegistryFolder(folder, XdgPaths::formerDataFolder());
    return folder + QStringLiteral("/projects.json");
}

void migrateRegistryFolder(const QString &to, const QString &from)
{
    if (pathExists(to) || !pathExists(from))
        return;
    const QByteArray target = QFile::encodeName(to);
    if (std::rename(QFile::encodeName(from).constData(), target.constData()) != 0)
        return;
    // The former folder may have been made open to others; the data folder
    // is the user's alone, like every folder Imlet makes. A link moved in its
    // place is left as it is.
    struct stat folder;
    if (::lstat(target.constData(), &folder) == 0 && S_ISDIR(folder.st_mode))
        ::chmod(target.constData(), 0700);

    QFile file(to + QStringLiteral("/projects.json"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    QString moved = text;
    moved.replace(from + QLatin1Char('/'), to + QLatin1Char('/'));
    if (moved != text)
        AtomicFile::write(file.fileName(), moved.toUtf8());
}

}
