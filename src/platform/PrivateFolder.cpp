#include "PrivateFolder.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool isPrivateFolder(const QString &path, OthersMay others)
{
    // A trailing slash would make lstat follow a link at the end.
    QString exact = path;
    while (exact.size() > 1 && exact.endsWith(QLatin1Char('/')))
        exact.chop(1);
    struct stat st {};
    if (exact.isEmpty() || ::lstat(QFile::encodeName(exact).constData(), &st) != 0)
        return false;
    // The effective user: the one whose files this process makes and whose
    // rights the kernel checks.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const mode_t closed = others == OthersMay::read ? mode_t(S_IWGRP | S_IWOTH) : mode_t(S_IRWXG | S_IRWXO);
    return (st.st_mode & closed) == 0;
}
