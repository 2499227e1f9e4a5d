// The sharing transport between two computers on one machine, each a
// share-standin process: A shares X, whose port is a sink of this process;
// B opens X and this process talks to B's forwarder as a browser would.
//
// 1. Throughput: 256 MiB each way through forwarder, TLS, server and bridge,
//    beside two socat hops over the same sink in the same run. Goal: at
//    least 0.6 of the socat figure each way.
// 2. Floods on A's server: 2000 idle connections from one source, then 2000
//    from four sources. A never holds more than 48 connections, nor more
//    than 16 unproven from one source; B, elsewhere, repeating "list", is
//    answered throughout the first flood (median and p99 printed) and again
//    within 10 s of the second.
#include "BenchSockets.h"

#include <QByteArray>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using namespace BenchSockets;

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kBytes = 256ull << 20;
constexpr size_t kChunk = 256 << 10;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- sockets --------------------------------------------------------------

int freePort()
{
    const int fd = listenOn("127.0.0.1");
    const int port = portOf(fd);
    ::close(fd);
    return port;
}

// The imlet behind X: each connection names a direction and a byte count;
// "U" reads that many bytes and answers one, "D" sends that many.
class Sink
{
public:
    Sink()
        : m_fd(listenOn("127.0.0.1"))
    {
        serveEach(m_fd, serve);
    }
    int port() const { return portOf(m_fd); }

private:
    static void serve(int fd)
    {
        char header[9];
        std::uint64_t bytes = 0;
        if (readAll(fd, header, sizeof header)) {
            std::memcpy(&bytes, header + 1, sizeof bytes);
            std::vector<char> buffer(kChunk, 'x');
            bool ok = true;
            for (std::uint64_t left = bytes; ok && left > 0;) {
                const size_t n = size_t(std::min<std::uint64_t>(left, kChunk));
                ok = header[0] == 'U' ? readAll(fd, buffer.data(), n) : writeAll(fd, buffer.data(), n);
                left -= n;
            }
            if (ok && header[0] == 'U')
                writeAll(fd, "k", 1);
        }
        ::close(fd);
    }

    int m_fd;
};

// Seconds for `bytes` in direction `mode` through whatever listens on
// `port`; nothing when the transfer broke off.
std::optional<double> transfer(int port, char mode, std::uint64_t bytes)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return std::nullopt;
    char header[9] = {mode};
    std::memcpy(header + 1, &bytes, sizeof bytes);
    std::vector<char> buffer(kChunk, 'y');
    const Clock::time_point start = Clock::now();
    bool ok = writeAll(fd, header, sizeof header);
    for (std::uint64_t left = bytes; ok && left > 0;) {
        const size_t n = size_t(std::min<std::uint64_t>(left, kChunk));
        ok = mode == 'U' ? writeAll(fd, buffer.data(), n) : readAll(fd, buffer.data(), n);
        left -= n;
    }
    char ack = 0;
    if (ok && mode == 'U')
        ok = readAll(fd, &ack, 1);
    const double seconds = secondsSince(start);
    ::close(fd);
    return ok ? std::optional<double>(seconds) : std::nullopt;
}

// ---- processes ------------------------------------------------------------

class Process
{
public:
    Process() = default;
    Process(const Process &) = delete;
    ~Process() { end(); }

    bool start(const std::vector<std::string> &arguments, const std::vector<std::string> &environment)
    {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char *> argv;
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (const std::string &e : environment)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        const int error = ::posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        return error == 0;
    }

    // The next line it prints, within `limit`.
    std::optional<std::string> line(std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const Clock::time_point end = Clock::now() + limit;
        for (;;) {
            const size_t newline = m_buffer.find('\n');
            if (newline != std::string::npos) {
                std::string text = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                return text;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p{m_out, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
                return std::nullopt;
            char chunk[65536];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, size_t(n));
        }
    }

    QJsonObject ask(const std::string &command)
    {
        const std::string text = command + '\n';
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(m_in, text.data() + done, text.size() - done);
            if (n <= 0)
                return {};
            done += size_t(n);
        }
        const std::optional<std::string> answer = line();
        return answer ? QJsonDocument::fromJson(QByteArray::fromStdString(*answer)).object() : QJsonObject();
    }

    void end()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        ::close(m_in);
        ::close(m_out);
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};

std::string text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// One computer: a stand-in in a home of its own, both finding each other on
// 127.0.0.1 and through files in `discovery`.
bool startComputer(Process &p, const QString &home, const QString &discovery, const std::string &name,
                   const std::vector<std::string> &extra = {})
{
    QDir().mkpath(home);
    const std::string h = home.toStdString();
    std::vector<std::string> environment = {
        "HOME=" + h,
        "XDG_CONFIG_HOME=" + h + "/.config",
        "XDG_DATA_HOME=" + h + "/.local/share",
        "XDG_STATE_HOME=" + h + "/.local/state",
        "XDG_CACHE_HOME=" + h + "/.cache",
        "IMLET_SHARING_ADDRESSES=127.0.0.1",
        "IMLET_DISCOVERY_FOLDER=" + discovery.toStdString(),
        // Neither reaches the desktop's session bus or keyring.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + h + "/no-session-bus",
        "QT_QPA_PLATFORM=offscreen",
    };
    if (const char *path = std::getenv("PATH"))
        environment.push_back(std::string("PATH=") + path);
    std::vector<std::string> arguments = {IMLET_SHARE_STANDIN, "--name", name, "--port", "0"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    if (!p.start(arguments, environment))
        return false;
    const std::optional<std::string> ready = p.line();
    if (!ready || ready->find("\"ready\":true") == std::string::npos) {
        std::fprintf(stderr, "%s did not start: %s\n", name.c_str(), ready ? ready->c_str() : "(nothing)");
        return false;
    }
    return true;
}

// A pairs with B, shares X, and B opens it: the forwarder's port.
std::optional<int> pairAndOpen(Process &a, Process &b, std::string &idA)
{
    a.ask("ask-first off");
    const QJsonObject invite = a.ask("invite");
    const QJsonObject joined = b.ask("join " + invite.value(QStringLiteral("invite")).toString().toStdString());
    if (joined.value(QStringLiteral("state")).toString() != QLatin1String("connected")) {
        std::fprintf(stderr, "B could not join A: %s\n", text(joined).c_str());
        return std::nullopt;
    }
    idA = a.ask("id").value(QStringLiteral("id")).toString().toStdString();
    const std::string idB = b.ask("id").value(QStringLiteral("id")).toString().toStdString();
    a.ask("share " + idB + " open");
    const QJsonObject listed = b.ask("list " + idA);
    const QJsonObject opened = b.ask("open " + idA);
    if (!opened.contains(QStringLiteral("port"))) {
        std::fprintf(stderr, "B could not open X: %s %s\n", text(listed).c_str(), text(opened).c_str());
        return std::nullopt;
    }
    return opened.value(QStringLiteral("port")).toInt();
}

// ---- 1: throughput --------------------------------------------------------

struct Figures {
    double up = 0;
    double down = 0;
};

// The best MiB/s of two runs each way.
std::optional<Figures> throughput(int port)
{
    Figures best;
    for (int run = 0; run < 2; ++run) {
        const std::optional<double> up = transfer(port, 'U', kBytes);
        const std::optional<double> down = transfer(port, 'D', kBytes);
        if (!up || !down)
            return std::nullopt;
        best.up = std::max(best.up, double(kBytes >> 20) / *up);
        best.down = std::max(best.down, double(kBytes >> 20) / *down);
    }
    return best;
}

bool benchThroughput(int forwarder, int sink)
{
    // Two hops, each its own process, as forwarder and server are.
    const int front = freePort();
    const int middle = freePort();
    Process hop1;
    Process hop2;
    const auto hop = [](int from, int to) {
        return std::vector<std::string>{"socat", "TCP-LISTEN:" + std::to_string(from) + ",bind=127.0.0.1,reuseaddr,fork",
                                        "TCP:127.0.0.1:" + std::to_string(to)};
    };
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e)
        environment.emplace_back(*e);
    if (!hop2.start(hop(middle, sink), environment) || !hop1.start(hop(front, middle), environment)) {
        std::fprintf(stderr, "socat did not start\n");
        return false;
    }
    for (int tries = 0; tries < 200; ++tries) {
        const int probe = connectTo(front);
        if (probe >= 0) {
            ::close(probe);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }

    const std::optional<Figures> tunnel = throughput(forwarder);
    const std::optional<Figures> socat = throughput(front);
    if (!tunnel || !socat) {
        std::fprintf(stderr, "a transfer broke off (tunnel %s, socat %s)\n", tunnel ? "ok" : "broken",
                     socat ? "ok" : "broken");
        return false;
    }
    std::printf("256 MiB to the imlet:   tunnel %8.1f MiB/s, two socat hops %8.1f MiB/s, ratio %.2f (goal >= 0.6) %s\n",
                tunnel->up, socat->up, tunnel->up / socat->up, tunnel->up / socat->up >= 0.6 ? "met" : "MISSED");
    std::printf("256 MiB from the imlet: tunnel %8.1f MiB/s, two socat hops %8.1f MiB/s, ratio %.2f (goal >= 0.6) %s\n",
                tunnel->down, socat->down, tunnel->down / socat->down,
                tunnel->down / socat->down >= 0.6 ? "met" : "MISSED");
    return true;
}

// ---- 2: floods ------------------------------------------------------------

// Connections opened at once from the given sources, `count` in all, and
// held without a byte sent.
std::vector<int> flood(int port, const std::vector<const char *> &sources, int count)
{
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        const int fd = connectTo(port, sources[size_t(i) % sources.size()], false);
        if (fd >= 0)
            fds.push_back(fd);
    }
    return fds;
}

// How many of them the server has closed so far.
int closedByServer(const std::vector<int> &fds)
{
    int closed = 0;
    for (int fd : fds) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLIN))) {
            char byte;
            const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            closed += n == 0 || (n < 0 && errno != EAGAIN);
        }
    }
    return closed;
}

void closeAll(std::vector<int> &fds)
{
    for (int fd : fds)
        ::close(fd);
    fds.clear();
}

// Asks A for its open connections until stopped, keeping the largest count.
class Sampler
{
public:
    explicit Sampler(Process &a)
        : m_thread([this, &a] {
            while (!m_stop) {
                const QJsonObject stats = a.ask("stats");
                const int open = stats.value(QStringLiteral("open")).toInt(-1);
                m_largest = std::max(m_largest.load(), open);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        })
    {
    }
    ~Sampler() { stop(); }
    int stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_largest;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_largest{0};
    std::thread m_thread;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

bool benchFloods(Process &a, Process &b, const std::string &idA, int serverPort)
{
    const std::string list = "list " + idA;
    const auto answered = [](const QJsonObject &answer) { return answer.contains(QStringLiteral("items")); };

    // First flood: one source holds what it may; B, another source, is
    // answered all along.
    {
        Sampler sampler(a);
        std::vector<int> fds = flood(serverPort, {"127.0.0.2"}, 2000);
        std::vector<double> latencies;
        int unanswered = 0;
        const Clock::time_point start = Clock::now();
        while (secondsSince(start) < 12) {
            const Clock::time_point asked = Clock::now();
            if (answered(b.ask(list)))
                latencies.push_back(secondsSince(asked) * 1000);
            else
                ++unanswered;
        }
        const int closed = closedByServer(fds);
        const int largest = sampler.stop();
        std::printf("flood of %zu idle connections from 127.0.0.2: largest open count %d (goal <= 16 + B's 1) %s; "
                    "%d closed by the server\n",
                    fds.size(), largest, largest <= 17 ? "met" : "MISSED", closed);
        std::printf("  B's \"list\" during it: %zu answered, %d not (goal: none); median %.1f ms, p99 %.1f ms\n",
                    latencies.size(), unanswered, percentile(latencies, 0.5), percentile(latencies, 0.99));
        closeAll(fds);
    }

    // Let the server let go of the first flood before the second.
    const Clock::time_point calm = Clock::now();
    while (a.ask("stats").value(QStringLiteral("open")).toInt(-1) > 0 && secondsSince(calm) < 30)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // Second flood: four sources fill every slot; the unproven ones are cut
    // after their time to prove, and B gets in again.
    {
        Sampler sampler(a);
        const Clock::time_point start = Clock::now();
        std::vector<int> fds = flood(serverPort, {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, 2000);
        const double made = secondsSince(start);
        std::optional<double> back;
        int refusals = 0;
        while (!back && secondsSince(start) < 40) {
            if (answered(b.ask(list)))
                back = secondsSince(start);
            else
                ++refusals;
        }
        const int closed = closedByServer(fds);
        const int largest = sampler.stop();
        std::printf("flood of %zu idle connections from 127.0.0.2-5 (made in %.2f s): largest open count %d "
                    "(goal <= 48) %s; %d closed by the server\n",
                    fds.size(), made, largest, largest <= 48 ? "met" : "MISSED", closed);
        // The flood holds every slot until its time to prove runs out; B
        // must be back as soon as it does (one second for B's next try).
        if (back)
            std::printf("  B answered again %.1f s after the flood began, after %d unanswered tries (goal <= 11 s) %s\n",
                        *back, refusals, *back <= 11 ? "met" : "MISSED");
        else
            std::printf("  B was not answered within 40 s: MISSED\n");
        closeAll(fds);
    }
    return true;
}

} // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    // Two floods of 2000 sockets, held at once.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 8192));
    ::setrlimit(RLIMIT_NOFILE, &files);

    QTemporaryDir folder;
    const QString discovery = folder.filePath(QStringLiteral("discovery"));
    QDir().mkpath(discovery);
    Sink sink;
    Process a;
    Process b;
    if (!startComputer(a, folder.filePath(QStringLiteral("A")), discovery, "A",
                       {"--imlet-port", std::to_string(sink.port())})
        || !startComputer(b, folder.filePath(QStringLiteral("B")), discovery, "B"))
        return 1;
    std::string idA;
    const std::optional<int> forwarder = pairAndOpen(a, b, idA);
    if (!forwarder)
        return 1;
    const int serverPort = a.ask("id").value(QStringLiteral("port")).toInt();

    if (!benchThroughput(*forwarder, sink.port()))
        return 1;
    if (!benchFloods(a, b, idA, serverPort))
        return 1;
    a.ask("quit");
    b.ask("quit");
    return 0;
}
