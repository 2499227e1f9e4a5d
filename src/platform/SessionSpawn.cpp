/*
 * Builds a C argument vector from the program and its arguments and spawns it with this process's
 * environment. The caller gets only the pid of a child it has to reap.
 */
#include "SessionSpawn.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <csignal>
#include <unistd.h>

#include <vector>

namespace SessionSpawn {

pid_t start(const QString &program, const QStringList &arguments, const posix_spawn_file_actions_t &actions)
{
    QList<QByteArray> texts;
    texts.append(QFile::encodeName(program));
    for (const QString &argument : arguments)
        texts.append(argument.toUtf8());
    std::vector<char *> argv;
    // These pointers lead into the byte arrays, so `texts` must not change from here until the
    // spawn has returned.
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);

    pid_t pid = -1;
    // The error number is the return value, and a failed spawn may leave `pid` unspecified, hence
    // the reset.
    if (::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    return pid;
}

}
