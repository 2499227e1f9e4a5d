#include "RegistryCodec.h"

#include <QUuid>

#include <benchmark/benchmark.h>

// Every load, every watcher reload and every locked save reads the whole
// registry, and every save writes it again, so these two set the floor of how
// quickly the list appears and how long a save holds the lock.

namespace {

constexpr int kRecords = 500;
constexpr int kSessionsPerRecord = 6;

QString stamp(int minute)
{
    return QStringLiteral("2025-03-14T%1:%2:53.589Z")
        .arg(minute / 60 % 24, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

ProjectRegistry makeRegistry()
{
    ProjectRegistry registry;
    for (int i = 0; i < kRecords; ++i) {
        const QString name = QStringLiteral("imlet %1").arg(i);
        const QString folder = QStringLiteral("~/Projects/") + name;
        ProjectRecord record(QUuid::createUuid(), name, QStringLiteral("Counts things and keeps a tally."),
                             QStringLiteral("Claude Code"), folder,
                             LaunchAction{LaunchKind::command, folder + QStringLiteral("/Start ") + name + ".command"},
                             std::nullopt, folder + QStringLiteral("/icon.png"), i % 7 == 0, stamp(i), stamp(i + 1));
        record.lastOpenedAt = stamp(i + 2);
        record.preferredPort = 3000 + i;
        record.reach = QStringList{QStringLiteral("api-key"), QStringLiteral("changes-data")};
        record.reachEdited = true;
        QList<SessionEntry> sessions;
        for (int s = 0; s < kSessionsPerRecord; ++s) {
            SessionEntry entry;
            entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            entry.provider = s % 2 ? QStringLiteral("codex") : QStringLiteral("claude");
            entry.sessionID = entry.id;
            entry.cwd = folder;
            entry.addedAt = stamp(s);
            entry.updatedAt = stamp(s + 30);
            entry.summary = QStringLiteral("Added the counter view and its tests.");
            entry.branch = QStringLiteral("main");
            entry.commit = QStringLiteral("4f2a9c1e");
            entry.dirty = s == 0;
            sessions.append(entry);
        }
        record.sessions = sessions;
        registry.projects.append(record);
    }
    return registry;
}

void BM_DecodeRegistry(benchmark::State &state)
{
    const QByteArray bytes = RegistryCodec::encode(makeRegistry());
    for (auto _ : state) {
        RegistryCodec::Decoded decoded = RegistryCodec::decode(bytes);
        if (!decoded) {
            state.SkipWithError(decoded.error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["file_KiB"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_DecodeRegistry)->Unit(benchmark::kMillisecond);

void BM_EncodeRegistry(benchmark::State &state)
{
    const ProjectRegistry registry = makeRegistry();
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray bytes = RegistryCodec::encode(registry);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_EncodeRegistry)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
