/*
 * Turns the arguments into a null-terminated argv and hands it to posix_spawnp, which searches
 * PATH and passes environ on to the child.
 */
#include "Spawn.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <spawn.h>
#include <vector>

extern char **environ;

pid_t spawn(const QStringList &arguments, bool newSession)
{
    if (arguments.isEmpty())
        return -1;
    QList<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.append(QFile::encodeName(argument));
    // These pointers refer into the arrays in bytes, so bytes must stay alive and unchanged until
    // the spawn call returns.
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (newSession)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}
