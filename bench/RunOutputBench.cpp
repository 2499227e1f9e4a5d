// Output throughput of a run: a child prints coloured log lines through a
// pseudo-terminal. The peer is the bare terminal drained into /dev/null; the
// run must reach at least 80 % of its rate while no single event handler
// holds the main thread for more than 16 ms.
//
// The program is its own child: started with IMLET_BENCH_GENERATE=<MB> it
// writes that many megabytes of coloured lines to its standard output.

#include "PtySpawner.h"
#include "ManagedRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Decimal megabytes: 100 gives kBytes = 100,000,000. The child gets this count through its
// environment and main() multiplies it by the same 1000 * 1000, so both sides mean the same
// amount.
constexpr int kMegabytes = 100;
constexpr qint64 kBytes = qint64(kMegabytes) * 1000 * 1000;

int generate(qint64 bytes)
{
    // Built once, at least 64 KiB of whole lines, so the loop below spends its time writing and
    // not formatting.
    QByteArray block;
    for (int i = 0; block.size() < 64 * 1024; ++i) {
        block += "\x1b[2m2025-03-14 09:26:53.589\x1b[0m \x1b[1;32mINFO\x1b[0m \x1b[36mserver\x1b[0m GET /api/items/"
            + QByteArray::number(i) + " \x1b[33m200\x1b[0m in " + QByteArray::number(i % 97) + " ms\n";
    }
    qint64 left = bytes;
    while (left > 0) {
        // The last pass takes only what is left, so the total is exactly `bytes` even if that cuts
        // a line short.
        const qsizetype size = static_cast<qsizetype>(std::min<qint64>(left, block.size()));
        const char *data = block.constData();
        // A write to a terminal may take fewer bytes than offered, so the rest is offered again
        // from where it stopped.
        qsizetype rest = size;
        while (rest > 0) {
            const ssize_t n = ::write(1, data, rest);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return 1;
            data += n;
            rest -= n;
        }
        left -= size;
    }
    return 0;
}

// Times every event the main thread handles, so the longest stretch for
// which a handler kept the event loop from anything else is known.
class TimingApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // A handler that sends events or runs a loop of its own comes back in here. Its inner
        // events already count in the outer one's time, so only the outermost call is timed.
        if (m_depth > 0)
            return QCoreApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const bool result = QCoreApplication::notify(receiver, event);
        const qint64 ns = timer.nsecsElapsed();
        --m_depth;
        if (ns > m_longestNs) {
            m_longestNs = ns;
            m_longestType = event->type();
        }
        return result;
    }

    // Called before each run, so that an earlier run's longest handler is not taken for this
    // one's.
    void reset()
    {
        m_longestNs = 0;
        m_longestType = QEvent::None;
    }
    double longestMs() const { return double(m_longestNs) / 1e6; }
    QEvent::Type longestType() const { return m_longestType; }

private:
    int m_depth = 0;
    qint64 m_longestNs = 0;
    QEvent::Type m_longestType = QEvent::None;
};

// The cast holds because main() creates a TimingApplication before any benchmark runs.
TimingApplication *application()
{
    return static_cast<TimingApplication *>(QCoreApplication::instance());
}

// The path of this very program; started with IMLET_BENCH_GENERATE set, it takes the generate()
// branch of main().
QByteArray self()
{
    return QFile::encodeName(QCoreApplication::applicationFilePath());
}

// The same two variables that BM_ManagedRunBuffers puts in its map, so both children do equal
// work.
QList<QByteArray> generatorEnvironment()
{
    return {"IMLET_BENCH_GENERATE=" + QByteArray::number(kMegabytes), "PATH=/usr/bin:/bin"};
}

// Carry the figures out of the benchmarks to main(), which prints them at the end. A rate still at
// 0 means its benchmark did not run.
double g_rawRate = 0;
double g_runRate = 0;
double g_longestMs = 0;

void BM_RawTerminalToDevNull(benchmark::State &state)
{
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    qint64 totalNs = 0;
    for (auto _ : state) {
        // The clock covers the child's whole life, from spawning to reaping, as the managed run's
        // clock covers its start and end.
        QElapsedTimer clock;
        clock.start();
        const PtySpawner::Terminal terminal =
            PtySpawner::spawnOnTerminal(self(), {self()}, generatorEnvironment(), QByteArray(), 40, 120);
        if (terminal.failure) {
            state.SkipWithError("spawn failed");
            break;
        }
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(terminal.master, buffer, sizeof buffer);
            if (n > 0) {
                [[maybe_unused]] const ssize_t w = ::write(devNull, buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Nothing to read yet on a non-blocking master: wait without a time limit, since a
            // hang-up wakes poll as well and the next read then reports it.
            if (n < 0 && errno == EAGAIN) {
                pollfd fd {terminal.master, POLLIN, 0};
                ::poll(&fd, 1, -1);
                continue;
            }
            // End of file or another error ends the drain; Linux reports EIO on the master once
            // the child's side is closed.
            break;
        }
        ::close(terminal.master);
        ::waitpid(terminal.pid, nullptr, 0);
        totalNs += clock.nsecsElapsed();
    }
    ::close(devNull);
    state.SetBytesProcessed(state.iterations() * kBytes);
    // Bytes per second from the nominal size: three passes in 1.5 s give 300,000,000 / 1.5 = 200
    // MB/s. Carriage returns added by the terminal are not counted, here or for the managed run.
    g_rawRate = double(state.iterations() * kBytes) / (double(totalNs) / 1e9);
}

void BM_ManagedRunBuffers(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("run.log"));
    QMap<QString, QString> environment;
    environment.insert(QStringLiteral("IMLET_BENCH_GENERATE"), QString::number(kMegabytes));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    qint64 totalNs = 0;
    double longest = 0;
    QEvent::Type longestType = QEvent::None;
    for (auto _ : state) {
        // The temporary QFile closes at the end of the statement, leaving an empty log, so no pass
        // appends to the one before.
        QFile(log).open(QIODevice::WriteOnly | QIODevice::Truncate);
        application()->reset();
        QElapsedTimer clock;
        clock.start();
        ManagedRun::StartResult started = ManagedRun::start(QUuid::createUuid(), QCoreApplication::applicationFilePath(),
                                                            folder.path(), environment, QUrl::fromLocalFile(log));
        if (!started.run) {
            state.SkipWithError("start failed");
            break;
        }
        QEventLoop loop;
        // Connected before isRunning() is asked: a run that has already ended would send no
        // further signal, and exec() would then wait for ever.
        QObject::connect(started.run.get(), &ManagedRun::isRunningChanged, &loop, &QEventLoop::quit);
        if (started.run->isRunning())
            loop.exec();
        totalNs += clock.nsecsElapsed();
        // Keeps the worst handler of all passes, with its event type, because reset() clears the
        // application's own record each time.
        if (application()->longestMs() > longest) {
            longest = application()->longestMs();
            longestType = application()->longestType();
        }
        benchmark::DoNotOptimize(started.run->output().size());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    state.counters["longest_handler_ms"] = longest;
    // Counters hold doubles, so the event type appears as its QEvent::Type number.
    state.counters["longest_handler_event"] = double(longestType);
    g_runRate = double(state.iterations() * kBytes) / (double(totalNs) / 1e9);
    g_longestMs = longest;
}

// The output pipeline alone: the same lines, with the terminal's CR LF line
// ends, handed to a run in reads of the terminal's usual size.
void BM_HandleOutputOnly(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("wait.sh"));
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    // The script prints nothing and merely keeps a run alive, so the only output is what the loop
    // hands over. terminateNow() at the end spares waiting out the sleep.
    file.write("#!/bin/sh\nsleep 600\n");
    // Closed before the start: this flushes the text, and Linux refuses to execute a file still
    // open for writing.
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ManagedRun::StartResult started = ManagedRun::start(QUuid::createUuid(), script, folder.path(),
                                                        {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}}, QUrl());
    QByteArray chunk;
    for (int i = 0; chunk.size() < 64 * 1024; ++i) {
        chunk += "\x1b[2m2025-03-14 09:26:53.589\x1b[0m \x1b[1;32mINFO\x1b[0m \x1b[36mserver\x1b[0m GET /api/items/"
            + QByteArray::number(i) + " \x1b[33m200\x1b[0m in " + QByteArray::number(i % 97) + " ms\r\n";
    }
    // 4096 or 65536, from the Arg() calls below. The chunk's length need not be a multiple of it,
    // so the last slice is cut to fit.
    const qsizetype read = state.range(0);
    for (auto _ : state) {
        for (qint64 done = 0; done < kBytes;) {
            for (qsizetype at = 0; at < chunk.size() && done < kBytes; at += read, done += read)
                started.run->handleOutput(QByteArrayView(chunk).sliced(at, std::min(read, chunk.size() - at)));
        }
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    started.run->terminateNow();
}

// Real time is used because much of the work in the terminal benchmarks happens in a child, whose
// processor time this thread's clock would miss. Iterations are fixed since each pass moves 100
// MB.
BENCHMARK(BM_HandleOutputOnly)->Arg(4096)->Arg(65536)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawTerminalToDevNull)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManagedRunBuffers)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char **argv)
{
    // Comes before Qt and the benchmark library are set up, so the child only writes its lines and
    // exits.
    if (const char *megabytes = std::getenv("IMLET_BENCH_GENERATE"))
        return generate(qint64(std::atoi(megabytes)) * 1000 * 1000);

    TimingApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Needs both rates, so a filter that leaves one benchmark out prints no ratio. With 200 MB/s
    // raw and 160 MB/s managed it shows 80 %. A missed goal does not change the exit status.
    if (g_rawRate > 0 && g_runRate > 0) {
        std::printf("\nraw terminal: %.1f MB/s, run buffers: %.1f MB/s, ratio %.0f %% (goal 80 %%)\n",
                    g_rawRate / 1e6, g_runRate / 1e6, 100.0 * g_runRate / g_rawRate);
        std::printf("longest main-thread handler during the run: %.2f ms (goal at most 16 ms)\n", g_longestMs);
    }
    return 0;
}
