// The port editor's validation line on a busy desktop: 500 idle processes,
// and a server started after them that listens on four ports. Each
// keystroke asks who holds the typed port. Measured as the editor does it,
// from the listener scan the store keeps for a second; beside it the
// keystroke that finds the scan a second old and looks again, for a held
// and for a free port, and the uncached lookup of the port's holder that a
// keystroke made before. A keystroke has to stay within a frame (16 ms).

#include "BenchHome.h"
#include "PortEditorModel.h"
#include "PortScanner.h"
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves the declaration of this variable to the program. It is passed on below, so the
// children inherit the bench's environment.
extern char **environ;

namespace {

constexpr int kIdleProcesses = 500;

// Listens on four loopback ports and says which.
const char kServer[] = R"PY(import signal, socket
socks = []
for i in range(4):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks), flush=True)
while True:
    signal.pause()
)PY";

// Starts argv[0] without a PATH search, so callers give an absolute path. A negative stdoutFd
// leaves the child on the bench's own stdout; otherwise the descriptor becomes its stdout. Returns
// -1 on failure; on success the caller has to reap the child.
pid_t spawn(const std::vector<const char *> &argv, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made on descriptor 1 does not carry close-on-exec, so it survives into the child
    // while the O_CLOEXEC pipe ends it came from are closed there.
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    std::vector<char *> raw;
    for (const char *a : argv)
        raw.push_back(const_cast<char *>(a));
    // posix_spawn finds the end of the argument list by this null.
    raw.push_back(nullptr);
    pid_t pid = -1;
    // The call returns an error number and may leave pid unspecified, so -1 is set again here.
    if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Owns the child processes. The destructor kills and reaps whatever was started, also when start()
// gave up halfway.
struct Machine {
    std::vector<pid_t> idle;
    pid_t server = -1;
    QList<int> ports;

    bool start()
    {
        // A failed spawn is skipped, so there may be fewer than kIdleProcesses; main prints the
        // number that really run.
        for (int i = 0; i < kIdleProcesses; ++i) {
            const pid_t pid = spawn({"/bin/sleep", "3600"}, -1);
            if (pid > 0)
                idle.push_back(pid);
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // The write end is closed here right after the spawn. If the server then dies early, the
        // pipe reaches its end and the read returns 0 at once, instead of the poll waiting out its
        // 20 seconds.
        server = spawn({"/usr/bin/python3", "-c", kServer}, fds[1]);
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        // Zeroed and read one byte short, so the text stays null-terminated. Four ports of five
        // digits, three spaces and a newline take 24 bytes.
        char buffer[64] = {};
        const bool ready = server > 0 && ::poll(&p, 1, 20000) == 1 && ::read(fds[0], buffer, sizeof buffer - 1) > 0;
        ::close(fds[0]);
        // With nothing read, split gives one empty word, which becomes port 0. The list then has
        // one entry and the check below turns it down.
        for (const QByteArray &word : QByteArray(buffer).trimmed().split(' '))
            ports << word.toInt();
        return ready && ports.size() == 4;
    }

    ~Machine()
    {
        // SIGKILL cannot be ignored, so the blocking waitpid returns soon and leaves no zombie.
        for (const pid_t pid : idle) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (server > 0) {
            ::kill(server, SIGKILL);
            ::waitpid(server, nullptr, 0);
        }
    }
};

// These point at locals of main, which sets them before the benchmarks run and outlives their use.
Machine *machine = nullptr;
RegistryStore *store = nullptr;
PortEditorModel *editor = nullptr;

// Goes round the server's ports, so two calls in a row name different ones. The counter is static
// and carries on from one benchmark to the next.
QString heldPort()
{
    static int round = 0;
    return QString::number(machine->ports.at(round++ % machine->ports.size()));
}

// Cycles through 41000 to 41049. The benchmark shows the free case as long as nothing on the
// machine listens there.
QString freePort()
{
    static int round = 0;
    return QString::number(41000 + (round++ % 50));
}

void BM_KeystrokeOnHeldPort_SharedScan(benchmark::State &state)
{
    for (auto _ : state) {
        editor->setText(heldPort());
        benchmark::DoNotOptimize(editor->lineText());
    }
}
// Real time counts the wall clock, including time spent blocked, which is what a person typing
// waits for.
BENCHMARK(BM_KeystrokeOnHeldPort_SharedScan)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_KeystrokeOnHeldPort_ScanASecondOld(benchmark::State &state)
{
    for (auto _ : state) {
        // Emptying the scan stands in for its second running out, so no iteration has to sleep.
        // The clearing is part of the measured time.
        store->listenerScan().clear();
        editor->setText(heldPort());
        benchmark::DoNotOptimize(editor->lineText());
    }
}
BENCHMARK(BM_KeystrokeOnHeldPort_ScanASecondOld)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_KeystrokeOnFreePort_ScanASecondOld(benchmark::State &state)
{
    for (auto _ : state) {
        store->listenerScan().clear();
        editor->setText(freePort());
        benchmark::DoNotOptimize(editor->lineText());
    }
}
BENCHMARK(BM_KeystrokeOnFreePort_ScanASecondOld)->UseRealTime()->Unit(benchmark::kMicrosecond);

// What each keystroke cost before the shared scan.
void BM_HolderOfHeldPort_Uncached(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PortScanner::holder(heldPort().toInt()));
}
BENCHMARK(BM_HolderOfHeldPort_Uncached)->UseRealTime()->Unit(benchmark::kMicrosecond);

}

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // This has to come before the registry path is read from the environment.
    BenchHome::enter(dir.path());
    const QByteArray home = QFile::encodeName(dir.path()) + "/home";
    const QByteArray registry = qgetenv("IMLET_REGISTRY");

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Imlet"));
    QCoreApplication::setOrganizationName(QStringLiteral("Imlet"));
    // Initialize takes the flags it knows out of argv, so what is left over is a mistake and ends
    // the run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const QString project = QFile::decodeName(home + "/site");
    QDir().mkpath(project);
    ProjectRecord record(QUuid::createUuid(), QStringLiteral("site"), QString(), QStringLiteral("Codex"), project,
                         LaunchAction{LaunchKind::command, project + QStringLiteral("/Start site.command")},
                         std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    ProjectRegistry projects;
    projects.projects.append(record);
    QFile file(QFile::decodeName(registry));
    // The file has to be written and closed before the store starts, because QFile may hold bytes
    // in its buffer until then.
    if (!file.open(QIODevice::WriteOnly) || file.write(RegistryCodec::encode(projects)) < 0)
        return 1;
    file.close();

    // Declared before the store and the model, so it is destroyed after them. The early returns
    // below also end the children through its destructor.
    Machine m;
    if (!m.start()) {
        std::fprintf(stderr, "the listening server did not start\n");
        return 1;
    }
    machine = &m;
    std::fprintf(stderr, "%zu idle processes, a server on %d ports\n", m.idle.size(), int(m.ports.size()));

    RegistryStore s(QFile::decodeName(registry));
    s.start();
    PortEditorModel model;
    model.setStore(&s);
    model.setImletId(uuidText(record.id));
    model.appear();
    // The title contains the record's name, so this shows that the store read the file and the
    // model found the record by its id.
    if (model.title() != QStringLiteral("Port for site")) {
        std::fprintf(stderr, "the registry did not load\n");
        return 1;
    }
    model.setText(QString::number(m.ports.first()));
    // Makes sure the line names the server by its own PID before anything is timed; otherwise the
    // figures could come from a lookup that found nothing.
    if (model.lineText() != QStringLiteral("In use by python3 (PID %1)").arg(m.server)) {
        std::fprintf(stderr, "the server's port reads \"%s\"\n", qPrintable(model.lineText()));
        return 1;
    }
    store = &s;
    editor = &model;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
