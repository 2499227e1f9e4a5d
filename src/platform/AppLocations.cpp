#include "AppLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace AppLocations {

namespace {

QString ownExecutable()
{
    // Works without an application object too (the helper uses this).
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.symLinkTarget();
    if (!target.isEmpty())
        return target;
    return QCoreApplication::applicationFilePath();
}

// The app runs from <prefix>/bin, the installed helper from
// <prefix>/libexec/imlet; both find the rest from the prefix.
QString prefixOf(const QString &executableFolder)
{
    const QString folder = QDir::cleanPath(executableFolder);
    if (folder.endsWith(QLatin1String("/libexec/imlet")))
        return QDir::cleanPath(folder + QStringLiteral("/../.."));
    return QDir::cleanPath(folder + QStringLiteral("/.."));
}

// Updates install each build in ~/.local/opt/imlet/<build> and point
// "current" at the one to run; paths that outlive this run name "current",
// so the next build takes them over.
QString lastingPrefix(const QString &prefix)
{
    const QFileInfo build(prefix);
    const QString root = QDir::home().filePath(QStringLiteral(".local/opt/imlet"));
    bool numbered = false;
    build.fileName().toLongLong(&numbered);
    if (!numbered || QDir::cleanPath(build.absolutePath()) != QDir::cleanPath(root))
        return prefix;
    const QString current = QDir(root).filePath(QStringLiteral("current"));
    return QFileInfo(current).isSymLink() ? current : prefix;
}

}

QString executableFolder()
{
    return QFileInfo(ownExecutable()).absolutePath();
}

QString applicationPath()
{
    return applicationPath(executableFolder());
}

QString helperPath()
{
    return helperPath(executableFolder());
}

QString sessionHolderPath()
{
    return sessionHolderPath(executableFolder());
}

QString dataFolder()
{
    return dataFolder(executableFolder());
}

QString applicationPath(const QString &executableFolder)
{
    return QDir::cleanPath(lastingPrefix(prefixOf(executableFolder)) + QStringLiteral("/bin/imlet-app"));
}

QString helperPath(const QString &executableFolder)
{
    const QString prefix = lastingPrefix(prefixOf(executableFolder));
    const QFileInfo installed(QDir::cleanPath(prefix + QStringLiteral("/libexec/imlet/imlet")));
    if (installed.isFile() && installed.isExecutable())
        return installed.filePath();
    const QFileInfo beside(QDir::cleanPath(prefix + QStringLiteral("/bin/imlet")));
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    return {};
}

QString sessionHolderPath(const QString &executableFolder)
{
    const QFileInfo holder(QDir::cleanPath(prefixOf(executableFolder) + QStringLiteral("/libexec/imlet/imlet-holder")));
    if (holder.isFile() && holder.isExecutable())
        return holder.filePath();
    return {};
}

QString dataFolder(const QString &executableFolder)
{
    const QString folder = QDir::cleanPath(prefixOf(executableFolder) + QStringLiteral("/share/imlet"));
    if (QFileInfo(folder).isDir())
        return folder;
    return {};
}

}
