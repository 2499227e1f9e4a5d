// A phone share's relay against one socat hop: 256 MiB from the imlet to an
// admitted phone, and 256 MiB the other way, through the share on
// 127.0.0.1 (its front end and relay on this process's main thread, as in
// the app), beside `socat TCP-LISTEN → imlet` over the same imlet in the
// same run. Median of five of each. Goal: the relay at least 0.8 of socat.
// socat copies in blocks of 64 KiB here, the relay's read size, rather than
// its default 8 KiB, so that the relay is measured against socat at its
// best.
// Without socat the relay's figures are printed alone.
#include "PhoneShare.h"
#include "WifiSecurity.h"
#include "BenchSockets.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

using namespace BenchSockets;

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kBytes = 256ull << 20;
constexpr size_t kChunk = 256 << 10;
constexpr int kRuns = 5;


// Everything up to and including the blank line after a head.
std::string readHead(int fd)
{
    std::string head;
    char c;
    while (head.size() < 16384 && ::recv(fd, &c, 1, 0) == 1) {
        head += c;
        if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0)
            break;
    }
    return head;
}

// The imlet: each connection's first head asks "GET /down" (it sends
// kBytes) or "PUT /up" (it reads kBytes and answers one byte).
class Imlet
{
public:
    Imlet()
        : m_fd(listenOn("127.0.0.1"))
    {
        serveEach(m_fd, serve);
    }
    int port() const { return portOf(m_fd); }

private:
    static void serve(int fd)
    {
        const std::string head = readHead(fd);
        std::vector<char> buffer(kChunk, 'x');
        bool ok = true;
        const bool up = head.rfind("PUT /up", 0) == 0;
        if (up || head.rfind("GET /down", 0) == 0) {
            for (std::uint64_t left = kBytes; ok && left > 0;) {
                const size_t n = size_t(std::min<std::uint64_t>(left, kChunk));
                ok = up ? readAll(fd, buffer.data(), n) : writeAll(fd, buffer.data(), n);
                left -= n;
            }
            if (ok && up)
                writeAll(fd, "k", 1);
        }
        ::close(fd);
    }

    int m_fd;
};

// MiB/s of one transfer through whatever listens on `port`, its first head
// carrying `cookie`; nothing when it broke off.
std::optional<double> transfer(int port, bool up, const std::string &cookie)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return std::nullopt;
    const std::string head = std::string(up ? "PUT /up" : "GET /down") + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: "
                           + cookie + "\r\n\r\n";
    std::vector<char> buffer(kChunk, 'y');
    const Clock::time_point start = Clock::now();
    bool ok = writeAll(fd, head.data(), head.size());
    for (std::uint64_t left = kBytes; ok && left > 0;) {
        const size_t n = size_t(std::min<std::uint64_t>(left, kChunk));
        ok = up ? writeAll(fd, buffer.data(), n) : readAll(fd, buffer.data(), n);
        left -= n;
    }
    char k = 0;
    if (ok && up)
        ok = readAll(fd, &k, 1) && k == 'k';
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return double(kBytes >> 20) / seconds;
}

// Runs `work` on a thread of its own while this thread's event loop runs
// the share.
template<typename Result>
Result offTheLoop(const std::function<Result()> &work)
{
    QEventLoop loop;
    Result result{};
    std::thread thread([&] {
        result = work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    thread.join();
    return result;
}

// The admitted phone's cookie pair: the first phone with the key gets in.
std::string admit(int port, const QString &key)
{
    return offTheLoop<std::string>([port, key] {
        const int fd = connectTo(port);
        if (fd < 0)
            return std::string();
        const std::string request = "GET /?imlet_key=" + key.toStdString() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        writeAll(fd, request.data(), request.size());
        const std::string head = readHead(fd);
        ::close(fd);
        static const QRegularExpression setCookie(QStringLiteral("Set-Cookie: (imlet_[^=]+=[A-Za-z0-9_-]{22});"));
        return setCookie.match(QString::fromStdString(head)).captured(1).toStdString();
    });
}

std::optional<double> median(std::vector<double> figures)
{
    if (figures.size() < size_t(kRuns))
        return std::nullopt;
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

struct Figures {
    std::optional<double> down;
    std::optional<double> up;
};

// Five rounds, each one transfer each way through the relay and then
// through socat (when `hop` is set), so that both see the same machine.
std::pair<Figures, Figures> measure(int relay, std::optional<int> hop, const std::string &cookie)
{
    std::vector<double> relayDown, relayUp, socatDown, socatUp;
    for (int run = 0; run < kRuns; ++run) {
        for (const bool upwards : {false, true}) {
            if (auto figure = offTheLoop<std::optional<double>>([&] { return transfer(relay, upwards, cookie); }))
                (upwards ? relayUp : relayDown).push_back(*figure);
            if (!hop)
                continue;
            if (auto figure = offTheLoop<std::optional<double>>([&] { return transfer(*hop, upwards, cookie); }))
                (upwards ? socatUp : socatDown).push_back(*figure);
        }
    }
    return {{median(relayDown), median(relayUp)}, {median(socatDown), median(socatUp)}};
}

bool listening(int port)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void report(const char *what, std::optional<double> relay, std::optional<double> socat)
{
    if (!relay) {
        std::printf("256 MiB %s: the relay's transfers broke off\n", what);
        return;
    }
    if (!socat) {
        std::printf("256 MiB %s: relay %8.1f MiB/s (no socat figure)\n", what, *relay);
        return;
    }
    const double ratio = *relay / *socat;
    std::printf("256 MiB %s: relay %8.1f MiB/s, one socat hop %8.1f MiB/s, ratio %.2f (goal >= 0.8) %s\n", what,
                *relay, *socat, ratio, ratio >= 0.8 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NetworkSafety::check() = [] { return false; };
    Imlet imlet;

    PhoneShare::Setup setup;
    setup.address = [] { return LocalAddress{QStringLiteral("127.0.0.1"), QStringLiteral("lo")}; };
    setup.watch = [] { return std::make_unique<NetworkChangeWatch>(QDBusConnection(QStringLiteral("none"))); };
    PhoneShare share(QUuid::createUuid(), quint16(imlet.port()), setup);
    share.start();
    if (!share.listener()) {
        std::fprintf(stderr, "the share did not listen\n");
        return 1;
    }
    const int sharePort = share.listener()->serverPort();
    const std::string cookie = admit(sharePort, share.key());
    if (cookie.empty()) {
        std::fprintf(stderr, "the phone was not let in\n");
        return 1;
    }

    QProcess socat;
    std::optional<int> hop;
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) {
        std::printf("socat is not installed: only the relay's figures follow\n");
    } else {
        const int fd = listenOn("127.0.0.1");
        const int port = portOf(fd);
        ::close(fd);
        socat.start(QStringLiteral("socat"),
                    {QStringLiteral("-b65536"), QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port),
                     QStringLiteral("TCP:127.0.0.1:%1").arg(imlet.port())});
        for (int i = 0; i < 200 && !listening(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (listening(port))
            hop = port;
        else
            std::fprintf(stderr, "socat did not start\n");
    }
    const auto [viaRelay, viaSocat] = measure(sharePort, hop, cookie);
    socat.kill();
    socat.waitForFinished(5000);
    share.stop();

    report("to the phone  ", viaRelay.down, viaSocat.down);
    report("from the phone", viaRelay.up, viaSocat.up);
    return viaRelay.down && viaRelay.up ? 0 : 1;
}
