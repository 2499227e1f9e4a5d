/*
 * Opens the file anew for each line and closes it on return, so no line stays buffered between
 * calls.
 */
#include "TestLog.h"

#include <QFile>

bool appendTestLogLine(const QString &path, const QString &line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write((line + QLatin1Char('\n')).toUtf8()) >= 0;
}
