// The port editor's validation line on a busy desktop: 500 idle processes
// beside the imlet. Each keystroke asks who holds the typed port. Measured
// as the editor does it, from the listener scan the store keeps for a
// second, beside the same keystroke that scans every process afresh. The
// cached keystroke has to stay within a frame (16 ms).

#include "PortEditorModel.h"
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
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kIdleProcesses = 500;

struct Machine {
    std::vector<pid_t> idle;

    void start()
    {
        char sleepPath[] = "/bin/sleep";
        char seconds[] = "3600";
        char *argv[] = {sleepPath, seconds, nullptr};
        for (int i = 0; i < kIdleProcesses; ++i) {
            pid_t pid = -1;
            if (posix_spawn(&pid, sleepPath, nullptr, nullptr, argv, environ) == 0)
                idle.push_back(pid);
        }
    }

    ~Machine()
    {
        for (const pid_t pid : idle) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

RegistryStore *store = nullptr;
PortEditorModel *editor = nullptr;

// Ports nobody listens on are the slow case: the scan reads every process
// before it can say nobody holds them.
QString nextKeystroke()
{
    static int round = 0;
    return QString::number(41000 + (round++ % 50));
}

void BM_KeystrokeLine_SharedScan(benchmark::State &state)
{
    for (auto _ : state) {
        editor->setText(nextKeystroke());
        benchmark::DoNotOptimize(editor->lineText());
    }
}
BENCHMARK(BM_KeystrokeLine_SharedScan)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_KeystrokeLine_FreshScan(benchmark::State &state)
{
    for (auto _ : state) {
        store->listenerScan().clear();
        editor->setText(nextKeystroke());
        benchmark::DoNotOptimize(editor->lineText());
    }
}
BENCHMARK(BM_KeystrokeLine_FreshScan)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
    QDir().mkpath(QFile::decodeName(home + "/.runtime"));
    QFile::setPermissions(QFile::decodeName(home + "/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_STATE_HOME", home + "/.local/state");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
    const QByteArray registry = home + "/.local/share/Imlet/projects.json";
    qputenv("IMLET_REGISTRY", registry);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Imlet"));
    QCoreApplication::setOrganizationName(QStringLiteral("Imlet"));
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
    if (!file.open(QIODevice::WriteOnly) || file.write(RegistryCodec::encode(projects)) < 0)
        return 1;
    file.close();

    Machine machine;
    machine.start();
    std::fprintf(stderr, "%zu idle processes started\n", machine.idle.size());

    RegistryStore s(QFile::decodeName(registry));
    s.start();
    PortEditorModel model;
    model.setStore(&s);
    model.setImletId(uuidText(record.id));
    model.appear();
    if (model.title() != QStringLiteral("Port for site")) {
        std::fprintf(stderr, "the registry did not load\n");
        return 1;
    }
    store = &s;
    editor = &model;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
