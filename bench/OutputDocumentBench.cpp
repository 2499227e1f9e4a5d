// The output view under a long, chatty run: 100 MB of coloured log lines
// arrive in 16 KiB chunks; the run's full-output buffer trims its head at its
// size limit, and the view's document follows it. The time per chunk at the
// limit must stay flat (the last tenth within 1.5x the first tenth after the
// limit is reached) and no update may hold the main thread for 16 ms. Each
// figure is set beside rendering one chunk into an empty document.

#include "OutputDocumentUpdater.h"
#include "RunOutput.h"
#include "TextBuffer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr qint64 kTotalBytes = qint64(100) * 1000 * 1000;
constexpr qsizetype kChunkBytes = 16 * 1024;

QString colouredChunk(int seed)
{
    QString chunk;
    for (int i = 0; chunk.size() < kChunkBytes; ++i) {
        chunk += QStringLiteral("\x1b[2m2025-03-14 09:26:53.589\x1b[0m \x1b[1;32mINFO\x1b[0m \x1b[36mserver\x1b[0m "
                                "GET /api/items/%1 \x1b[33m200\x1b[0m in %2 ms\n")
                     .arg(seed * 1000 + i)
                     .arg(i % 97);
    }
    // Chunks end wherever the terminal's read ended, often inside a line or
    // a sequence.
    chunk.truncate(kChunkBytes - seed % 7);
    return chunk;
}

void BM_ChunkIntoAnEmptyDocument(benchmark::State &state)
{
    const QString chunk = colouredChunk(1);
    for (auto _ : state) {
        QTextDocument document;
        OutputDocumentUpdater updater(&document);
        updater.update(chunk, true);
        benchmark::DoNotOptimize(document.characterCount());
    }
}
BENCHMARK(BM_ChunkIntoAnEmptyDocument)->Unit(benchmark::kMicrosecond);

void BM_HundredMegabytesAtTheLimit(benchmark::State &state)
{
    for (auto _ : state) {
        QTextDocument document;
        OutputDocumentUpdater updater(&document);
        TextBuffer buffer;
        QList<qint64> atLimit;
        qint64 slowest = 0;
        qint64 sent = 0;
        bool trimmed = false;
        QElapsedTimer timer;
        for (int seed = 0; sent < kTotalBytes; ++seed) {
            const QString chunk = colouredChunk(seed);
            sent += chunk.size();
            buffer.append(chunk);
            trimmed = buffer.trim(RunOutput::kFullOutputMaxBytes, RunOutput::kFullOutputKeepCharacters, true) > 0
                || trimmed;
            timer.start();
            updater.update(buffer.text(), true);
            const qint64 spent = timer.nsecsElapsed();
            slowest = std::max(slowest, spent);
            if (trimmed)
                atLimit.append(spent);
        }
        const qsizetype tenth = std::max<qsizetype>(1, atLimit.size() / 10);
        const auto meanMicroseconds = [&](qsizetype from) {
            qint64 total = 0;
            for (qsizetype i = from; i < from + tenth; ++i)
                total += atLimit[i];
            return double(total) / double(tenth) / 1000.0;
        };
        const double first = meanMicroseconds(0);
        const double last = meanMicroseconds(atLimit.size() - tenth);
        state.counters["first_tenth_us"] = first;
        state.counters["last_tenth_us"] = last;
        state.counters["last_over_first"] = last / first;
        state.counters["slowest_update_ms"] = double(slowest) / 1e6;
        state.counters["chunks"] = double(atLimit.size());
    }
}
BENCHMARK(BM_HundredMegabytesAtTheLimit)->Iterations(1)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
