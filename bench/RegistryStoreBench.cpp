// How long the store takes to read a large list of imlets, and to change one
// record of it under the registry's lock, beside what the bare file work of
// the same bytes costs: reading them, writing them to a temporary file that
// reaches the disk, and renaming it into place. Each figure's multiple of
// that baseline is printed at the end.
#include "BenchHome.h"
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <unistd.h>

namespace {

QString registryPath()
{
    return qEnvironmentVariable("IMLET_REGISTRY");
}

// Records as people make them: a folder, a start script, a few sessions and
// distinct update times, so sorting has work to do. `summaryMark` changes
// every record's text without changing its id.
ProjectRegistry registryOf(int count, const QString &summaryMark = QString())
{
    ProjectRegistry registry;
    const QDateTime base(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("imlet %1").arg(i);
        const QString stamp = timestampFormatter().string(base.addSecs((i * 7919) % 86400));
        const QUuid id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
        ProjectRecord record(id, name, QStringLiteral("Counts things for the %1th time.").arg(i) + summaryMark,
                             QStringLiteral("Claude Code"), QStringLiteral("~/code/imlet-%1").arg(i),
                             LaunchAction{LaunchKind::command, QStringLiteral("~/code/imlet-%1/Start %2.command").arg(i).arg(name)},
                             std::nullopt, std::nullopt, i % 5 == 0, stamp, stamp);
        QList<SessionEntry> sessions;
        for (int s = 0; s < 3; ++s) {
            SessionEntry entry;
            entry.id = QStringLiteral("5E55%1-0000-4000-8000-%2").arg(s, 4, 10, QLatin1Char('0')).arg(i, 12, 10, QLatin1Char('0'));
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
    return registry;
}

void writeRegistry(const QByteArray &bytes)
{
    QFile file(registryPath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// The floor: the same bytes read, written to a temporary file, flushed to
// the disk and renamed into place, with nothing decoded or encoded.
void BM_Baseline_ReadWriteFsyncRename(benchmark::State &state)
{
    const QByteArray bytes = RegistryCodec::encode(registryOf(int(state.range(0))));
    writeRegistry(bytes);
    const QByteArray source = QFile::encodeName(registryPath());
    const QByteArray folder = QFile::encodeName(QFileInfo(registryPath()).absolutePath());
    const QByteArray temp = folder + "/baseline.json.tmp";
    const QByteArray target = folder + "/baseline.json";
    for (auto _ : state) {
        QFile in(QString::fromLocal8Bit(source));
        in.open(QIODevice::ReadOnly);
        const QByteArray read = in.readAll();
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, read.constData(), size_t(read.size())) != read.size() || ::fsync(fd) != 0) {
            state.SkipWithError("the baseline could not write");
            break;
        }
        ::close(fd);
        ::rename(temp.constData(), target.constData());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
    state.counters["file_KiB"] = double(bytes.size()) / 1024.0;
}
BENCHMARK(BM_Baseline_ReadWriteFsyncRename)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

// A load that decodes every record: two files whose every record differs
// take turns, so nothing read before helps.
void BM_LoadThousandRecords(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QByteArray files[2] = {RegistryCodec::encode(registryOf(count)),
                                 RegistryCodec::encode(registryOf(count, QStringLiteral(" Again.")))};
    writeRegistry(files[0]);
    RegistryStore store(registryPath());
    store.start();
    if (store.projects().size() != count)
        state.SkipWithError("the registry did not load");
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writeRegistry(files[++turn % 2]);
        state.ResumeTiming();
        store.load();
        benchmark::DoNotOptimize(store.projects().constData());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * files[0].size());
}
BENCHMARK(BM_LoadThousandRecords)->Arg(1000)->Unit(benchmark::kMillisecond);

// The watcher's reload after another program changed one record.
void BM_ReloadAfterOneRecordChanged(benchmark::State &state)
{
    const int count = int(state.range(0));
    ProjectRegistry registry = registryOf(count);
    const QByteArray before = RegistryCodec::encode(registry);
    registry.projects[count / 2].isFavorite = !registry.projects[count / 2].isFavorite;
    const QByteArray files[2] = {before, RegistryCodec::encode(registry)};
    writeRegistry(files[0]);
    RegistryStore store(registryPath());
    store.start();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writeRegistry(files[++turn % 2]);
        state.ResumeTiming();
        store.load();
        benchmark::DoNotOptimize(store.projects().constData());
    }
}
BENCHMARK(BM_ReloadAfterOneRecordChanged)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LockedSaveOfOneRecord(benchmark::State &state)
{
    const int count = int(state.range(0));
    writeRegistry(RegistryCodec::encode(registryOf(count)));
    QDir(QFileInfo(registryPath()).absolutePath() + QStringLiteral("/Safety Copies")).removeRecursively();
    RegistryStore store(registryPath());
    store.start();
    ProjectRecord record = store.projects().at(count / 2);
    int round = 0;
    for (auto _ : state) {
        record.summary = QStringLiteral("Changed %1 times.").arg(++round);
        if (!store.save(record)) {
            state.SkipWithError(qPrintable(store.errorMessage()));
            break;
        }
    }
}
BENCHMARK(BM_LockedSaveOfOneRecord)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

// Prints each figure beside the baseline of the same size once all have run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char *size : {"1000", "100"}) {
            const auto base = m_times.find(std::string("BM_Baseline_ReadWriteFsyncRename/") + size);
            if (base == m_times.end())
                continue;
            for (const auto &[name, time] : m_times) {
                if (name.find("Baseline") == std::string::npos && name.size() > std::strlen(size)
                    && name.compare(name.size() - std::strlen(size), std::string::npos, size) == 0
                    && name[name.size() - std::strlen(size) - 1] == '/')
                    std::printf("%-40s %8.2f ms  %5.2fx the baseline (%.2f ms)\n", name.c_str(), time,
                                time / base->second, base->second);
            }
        }
    }

private:
    std::map<std::string, double> m_times;
};

}

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    BenchHome::enter(dir.path());

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Imlet"));
    QCoreApplication::setOrganizationName(QStringLiteral("Imlet"));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
