// How long the store takes to read a large list of imlets, and to change one
// record of it under the registry's lock.
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 1000;

QString registryPath()
{
    return qEnvironmentVariable("IMLET_REGISTRY");
}

// Records as people make them: a folder, a start script, a few sessions and
// distinct update times, so sorting has work to do.
QByteArray registryOf(int count)
{
    ProjectRegistry registry;
    const QDateTime base(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("imlet %1").arg(i);
        const QString stamp = timestampFormatter().string(base.addSecs((i * 7919) % 86400));
        ProjectRecord record(QUuid::createUuid(), name, QStringLiteral("Counts things for the %1th time.").arg(i),
                             QStringLiteral("Claude Code"), QStringLiteral("~/code/imlet-%1").arg(i),
                             LaunchAction{LaunchKind::command, QStringLiteral("~/code/imlet-%1/Start %2.command").arg(i).arg(name)},
                             std::nullopt, std::nullopt, i % 5 == 0, stamp, stamp);
        QList<SessionEntry> sessions;
        for (int s = 0; s < 3; ++s) {
            SessionEntry entry;
            entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            entry.provider = QStringLiteral("claude");
            entry.sessionID = entry.id;
            entry.addedAt = stamp;
            entry.updatedAt = stamp;
            entry.summary = QStringLiteral("Session %1 of %2").arg(s).arg(name);
            sessions << entry;
        }
        record.sessions = sessions;
        record.preferredPort = 3000 + i;
        registry.projects.append(record);
    }
    return RegistryCodec::encode(registry);
}

void writeRegistry(const QByteArray &bytes)
{
    QFile file(registryPath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

void BM_LoadThousandRecords(benchmark::State &state)
{
    const QByteArray bytes = registryOf(kRecords);
    writeRegistry(bytes);
    RegistryStore store(registryPath());
    store.start();
    if (store.projects().size() != kRecords)
        state.SkipWithError("the registry did not load");
    for (auto _ : state) {
        store.load();
        benchmark::DoNotOptimize(store.projects().constData());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}
BENCHMARK(BM_LoadThousandRecords)->Unit(benchmark::kMillisecond);

void BM_LockedSaveOfOneRecordAmongThousand(benchmark::State &state)
{
    writeRegistry(registryOf(kRecords));
    QDir(QFileInfo(registryPath()).absolutePath() + QStringLiteral("/Safety Copies")).removeRecursively();
    RegistryStore store(registryPath());
    store.start();
    ProjectRecord record = store.projects().at(kRecords / 2);
    int round = 0;
    for (auto _ : state) {
        record.summary = QStringLiteral("Changed %1 times.").arg(++round);
        if (!store.save(record)) {
            state.SkipWithError(qPrintable(store.errorMessage()));
            break;
        }
    }
}
BENCHMARK(BM_LockedSaveOfOneRecordAmongThousand)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    // The store reads its places from the environment, so it runs in a home
    // of its own and never touches the real registry.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QByteArray home = QFile::encodeName(dir.path()) + "/home";
    QDir().mkpath(QFile::decodeName(home + "/.local/share/Imlet"));
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
    qputenv("IMLET_REGISTRY", home + "/.local/share/Imlet/projects.json");
    qunsetenv("TILLERBOOK_REGISTRY");
    QDir().mkpath(QFile::decodeName(home + "/.runtime"));
    QFile::setPermissions(QFile::decodeName(home + "/.runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Imlet"));
    QCoreApplication::setOrganizationName(QStringLiteral("Imlet"));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
