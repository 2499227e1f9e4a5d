// Plays the application for tests that kill it: starts one run of the
// script given as the first argument in the folder given as the second,
// prints "group <id>" and then only runs its event loop.
#include "ManagedRun.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: run-standin <script> <folder>\n");
        return 2;
    }
    QMap<QString, QString> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &key : system.keys())
        environment.insert(key, system.value(key));

    ManagedRun::StartResult started = ManagedRun::start(QUuid::createUuid(), QString::fromLocal8Bit(argv[1]),
                                                        QString::fromLocal8Bit(argv[2]), environment, QUrl());
    if (!started.run) {
        std::fprintf(stderr, "%s\n", qPrintable(started.error->description()));
        return 1;
    }
    std::printf("group %d\n", static_cast<int>(started.run->processGroup()));
    std::fflush(stdout);
    return app.exec();
}
