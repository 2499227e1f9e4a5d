// Saves records into a registry through the store, one locked save after
// another, and reports each save on standard output. Tests run it beside
// their own saves and kill it at random moments.
#include "RegistryStore.h"
#include "Timestamp.h"

#include <QCoreApplication>
#include <QUuid>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: registry-saver REGISTRY COUNT NAME-PREFIX\n");
        return 2;
    }
    const QString registry = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const QString prefix = QString::fromLocal8Bit(argv[3]);

    RegistryStore store(registry);

    store.start();
    for (int i = 0; i < count; ++i) {
        ProjectRecord record(QUuid::createUuid(), QStringLiteral("%1 %2").arg(prefix).arg(i), QStringLiteral("Saved."),
                             QStringLiteral("Other"), QStringLiteral("/tmp"), LaunchAction::none(), std::nullopt,
                             std::nullopt, false, timestampNow(), timestampNow());
        if (!store.save(record)) {
            std::fprintf(stderr, "%s\n", qPrintable(store.errorMessage()));
            return 1;
        }
        std::printf("saved %d\n", i + 1);
        std::fflush(stdout);
    }
    return 0;
}
