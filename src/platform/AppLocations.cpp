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

}

QString executableFolder()
{
    return QFileInfo(ownExecutable()).absolutePath();
}

QString applicationPath()
{
    return executableFolder() + QStringLiteral("/imlet-app");
}

QString helperPath()
{
    const QString bin = executableFolder();
    const QString installed = QDir::cleanPath(bin + QStringLiteral("/../libexec/imlet/imlet"));
    if (QFileInfo(installed).isExecutable())
        return installed;
    const QString beside = bin + QStringLiteral("/imlet");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return {};
}

QString dataFolder()
{
    const QString folder = QDir::cleanPath(executableFolder() + QStringLiteral("/../share/imlet"));
    if (QFileInfo(folder).isDir())
        return folder;
    return {};
}

}
