// The port scanner on a busy desktop: a few hundred idle processes and one
// process group with listeners. Each measurement runs beside its peer in the
// same run: listing every listener against `ss -ltnp`, which does the same
// join of the socket table with every process's descriptors; the ports of one
// group against a plain scan of every process's descriptors.

#include "ProcTable.h"
#include "SocketTable.h"
#include "PortScanner.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int kIdleProcesses = 300;

// Listens on four loopback ports (one of them over IPv4 and IPv6), forks
// three children that share the sockets, and says "ready".
const char kServer[] = R"PY(import os, signal, socket
socks = []
for i in range(4):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    socks.append(s)
s6 = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
s6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
try:
    s6.bind(("::1", socks[0].getsockname()[1]))
    s6.listen(8)
except OSError:
    pass
for i in range(3):
    if os.fork() == 0:
        break
else:
    print("ready", flush=True)
while True:
    signal.pause()
)PY";

// As well as redirecting stdout, this can put the child in a process group of its own. Returns the
// child's pid, or -1 if it could not be started.
pid_t spawn(const std::vector<const char *> &argv, bool ownGroup, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (ownGroup) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own pid, so the pid returned can be
        // used as the group id too.
        posix_spawnattr_setpgroup(&attr, 0);
    }
    std::vector<char *> raw;
    for (const char *a : argv)
        raw.push_back(const_cast<char *>(a));
    raw.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, raw[0], &actions, &attr, raw.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

struct Machine {
    std::vector<pid_t> idle;
    pid_t group = -1;

    bool start()
    {
        // Each idle process leads its own group, so it neither counts towards the server's group
        // nor receives the signal sent to it.
        for (int i = 0; i < kIdleProcesses; ++i) {
            const pid_t pid = spawn({"/bin/sleep", "3600"}, true, -1);
            if (pid > 0)
                idle.push_back(pid);
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // The server's forked children inherit its group, so this one id covers all four
        // processes.
        group = spawn({"/usr/bin/python3", "-c", kServer}, true, fds[1]);
        ::close(fds[1]);
        pollfd p {fds[0], POLLIN, 0};
        char buffer[16] = {};
        // Only the byte count matters, so the buffer needs no terminator. In the script the loop's
        // else branch runs in the parent alone, after its third fork, so "ready" means that the
        // whole group exists.
        const bool ready = group > 0 && ::poll(&p, 1, 20000) == 1 && ::read(fds[0], buffer, sizeof buffer) > 0;
        ::close(fds[0]);
        return ready;
    }

    ~Machine()
    {
        for (const pid_t pid : idle) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // The negative pid signals the whole group. Only the server is a direct child of the
        // bench, so it is the only one waited for; the processes it forked are not ours to reap.
        if (group > 0) {
            ::kill(-group, SIGKILL);
            ::waitpid(group, nullptr, 0);
        }
    }
};

Machine *machine = nullptr;

// The peer of ports(group): every process's descriptors joined with the
// socket table, keeping those of the group.
QList<int> portsByFullScan(pid_t group)
{
    // The inode joins the two sides: the socket table gives it with the port, and a process's
    // descriptors give it with the pid.
    QHash<unsigned long long, int> listening;
    for (const auto &s : SocketTable::tcpSockets(SocketTable::stateBit(SocketTable::TcpState::Listen)))
        listening.insert(s.inode, s.localPort);
    QList<int> ports;
    for (const pid_t pid : ProcTable::allPids()) {
        QList<int> own;
        for (const auto inode : ProcTable::socketInodes(pid)) {
            const auto it = listening.constFind(inode);
            if (it != listening.constEnd())
                own.append(*it);
        }
        // The group is asked for only once a process turns out to hold a listener, which spares
        // the idle ones a getpgid call.
        if (!own.isEmpty() && ::getpgid(pid) == group)
            ports += own;
    }
    // unique drops adjacent repeats only, so the sort has to come first. With the IPv6 listener in
    // place, four processes holding five sockets each give 20 entries, which shrink to 4 ports.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

// One run of ss from spawn to exit, so its process start is part of the measured time.
void runSs()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    const pid_t pid = spawn({"/usr/bin/ss", "-ltnp"}, false, fds[1]);
    ::close(fds[1]);
    char buffer[16384];
    // The output is thrown away but has to be drained, as ss would block on a full pipe. The loop
    // ends when the last write end closes; after a failed spawn that is at once, since the parent
    // has closed its own.
    while (::read(fds[0], buffer, sizeof buffer) > 0) {
    }
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
}

void BM_Listeners_PortScanner(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PortScanner::listeners());
}
BENCHMARK(BM_Listeners_PortScanner)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Listeners_Ss(benchmark::State &state)
{
    for (auto _ : state)
        runSs();
}
BENCHMARK(BM_Listeners_Ss)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PortsOfGroup_PortScanner(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PortScanner::ports(machine->group));
}
// Measured with the same group as the full scan below, so the two figures can be set side by side.
BENCHMARK(BM_PortsOfGroup_PortScanner)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PortsOfGroup_FullScan(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(portsByFullScan(machine->group));
}
BENCHMARK(BM_PortsOfGroup_FullScan)->UseRealTime()->Unit(benchmark::kMicrosecond);

}

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Machine m;
    if (!m.start()) {
        std::fprintf(stderr, "the listening group did not start\n");
        return 1;
    }
    machine = &m;
    const QList<int> ports = PortScanner::ports(m.group);
    // The IPv6 listener repeats the first port, so the group has four ports and not five. The
    // lists are compared in order, so ports() has to return them ascending and without repeats to
    // pass.
    if (ports.size() != 4 || ports != portsByFullScan(m.group)) {
        std::fprintf(stderr, "ports(group) and the full scan disagree\n");
        return 1;
    }
    // The process count is that of the whole machine, not just of the children started here.
    std::fprintf(stderr, "%lld processes, group %d listening on %lld ports\n",
                 (long long)ProcTable::allPids().size(), int(m.group), (long long)ports.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
