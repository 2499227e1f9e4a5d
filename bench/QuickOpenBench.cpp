// How long quick open takes to answer one keystroke over a thousand imlets:
// the line parsed, every imlet scored and sorted, and the rows made, for
// each prefix of lines a user types. The slowest keystroke must stay within
// one frame (16 ms).
#include "BenchHome.h"
#include "QuickOpenModel.h"
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kRecords = 1000;
constexpr int kKeystrokes = 200;
constexpr double kFrameMs = 16.0;

// Apart from the random ids, the registry is the same on every run. A quarter of the records open
// a URL and the others a command file, so the typed lines find both kinds.
QByteArray registryOf(int count)
{
    ProjectRegistry registry;
    const QDateTime base(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("imlet %1").arg(i);
        // Spreads the times over one day from 09:00: record 1 gets 11:11:59, and record 11 wraps
        // round to 09:11:49. The step shares no factor with 86400, so no two of the records have
        // the same stamp.
        const QString stamp = timestampFormatter().string(base.addSecs((i * 7919) % 86400));
        ProjectRecord record(QUuid::createUuid(), name, QStringLiteral("Counts things for the %1th time.").arg(i),
                             QStringLiteral("Claude Code"), QStringLiteral("~/code/imlet-%1").arg(i),
                             LaunchAction{i % 4 == 0 ? LaunchKind::url : LaunchKind::command,
                                          i % 4 == 0 ? QStringLiteral("https://example.com/%1").arg(i)
                                                     : QStringLiteral("~/code/imlet-%1/Start %2.command").arg(i).arg(name)},
                             std::nullopt, std::nullopt, i % 5 == 0, stamp, stamp);
        // A third of the records have been opened, 334 of 1000; the others keep the field unset,
        // so both cases are sorted.
        if (i % 3 == 0)
            record.lastOpenedAt = timestampFormatter().string(base.addSecs((i * 104729) % 86400));
        registry.projects.append(record);
    }
    return RegistryCodec::encode(registry);
}

// Every prefix of lines as they are typed, 200 keystrokes in all: names,
// verbs with and without terms, ports, paths, and a line that finds nothing.
QStringList keystrokes()
{
    const QStringList lines = {
        QStringLiteral("imlet 742"),        QStringLiteral("stop imlet"),     QStringLiteral("restart 3005"),
        QStringLiteral("logs counts"),      QStringLiteral("claude"),         QStringLiteral("start imlet 9"),
        QStringLiteral("~/code/imlet-99"),  QStringLiteral("zzz nothing here"), QStringLiteral("stop all"),
        QStringLiteral("things for the 5"), QStringLiteral(":8080"),          QStringLiteral("example.com/12"),
        QStringLiteral("e"),                QStringLiteral("Start Counts Things"),
    };
    QStringList typed;
    // One pass over the lines gives 169 keystrokes, counting the clearing after each line. The
    // second pass supplies the other 31 and stops inside the third line, at "restart 30", so the
    // size checks are needed in the inner steps too.
    while (typed.size() < kKeystrokes) {
        for (const QString &line : lines) {
            for (qsizetype n = 1; n <= line.size() && typed.size() < kKeystrokes; ++n)
                typed << line.left(n);
            // Clearing the line is a keystroke too.
            if (typed.size() < kKeystrokes)
                typed << QString();
        }
    }
    return typed;
}

// Times each keystroke with its own timer, since the library would report only the sum of a whole
// round.
void BM_SlowestKeystrokeOverThousandImlets(benchmark::State &state)
{
    QFile file(qEnvironmentVariable("IMLET_REGISTRY"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(registryOf(kRecords));
    file.close();
    RegistryStore store(qEnvironmentVariable("IMLET_REGISTRY"));
    store.start();
    // Without this check an empty or partly read registry would give very good times.
    if (store.projects().size() != kRecords) {
        state.SkipWithError("the registry did not load");
        return;
    }
    QuickOpenModel model;
    model.setStore(&store);
    model.show();
    const QStringList typed = keystrokes();

    double slowest = 0;
    double total = 0;
    qint64 rounds = 0;
    // One iteration is all 200 keystrokes, so the time the library prints is for the round and the
    // counters hold the figures per keystroke.
    for (auto _ : state) {
        for (const QString &line : typed) {
            QElapsedTimer timer;
            timer.start();
            model.setQuery(line);
            // Rows and label are read inside the timed part, so their cost counts whether it falls
            // in setQuery or in the getters.
            benchmark::DoNotOptimize(model.rows());
            benchmark::DoNotOptimize(model.returnLabel());
            const double ms = timer.nsecsElapsed() / 1e6;
            slowest = std::max(slowest, ms);
            total += ms;
        }
        ++rounds;
    }
    state.counters["slowest_ms"] = slowest;
    // No rounds would mean a division by zero, so the mean is then 0.
    state.counters["mean_ms"] = rounds ? total / double(rounds * typed.size()) : 0;
    // A single keystroke over the limit among the 1000 timed marks the run as failed; the mean
    // could hide it.
    if (slowest > kFrameMs)
        state.SkipWithError(qPrintable(QStringLiteral("slowest keystroke took %1 ms").arg(slowest)));
}
// The fixed count keeps the number of samples behind the slowest value the same in every run.
BENCHMARK(BM_SlowestKeystrokeOverThousandImlets)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    BenchHome::enter(dir.path());
    // Qt reads this when the application object is made, so it has to be set earlier. A platform
    // chosen by the caller is kept, and otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Imlet"));
    QCoreApplication::setOrganizationName(QStringLiteral("Imlet"));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
