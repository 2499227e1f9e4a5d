#include "PhoneShare.h"

#include "WifiSecurity.h"
#include "support/FreePort.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

// Strangers on the local network flood the share's port while an admitted
// phone keeps using it. The strangers and the phone are real sockets on
// threads of their own, each bound to a loopback address of its own (Linux
// routes all of 127/8 to this computer), so the share sees them as separate
// devices; the imlet is a real server process.

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const QString deviceAddress = QStringLiteral("127.0.0.20");

in_addr_t ipv4(const QString &text)
{
    return inet_addr(text.toLatin1().constData());
}

int boundSocket(const QString &from, int flags = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = ipv4(from);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

sockaddr_in shareAddress(quint16 port)
{
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    remote.sin_port = htons(port);
    return remote;
}

// One whole exchange with blocking calls, for the phone's thread: the
// request, then everything until the share or the imlet closes.
std::optional<QByteArray> exchange(const QString &from, quint16 port, const QByteArray &request)
{
    const int fd = boundSocket(from);
    if (fd < 0)
        return std::nullopt;
    // Far beyond any wait the share should cause; only a stuck one meets it.
    const timeval limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const sockaddr_in remote = shareAddress(port);
    std::optional<QByteArray> answer;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        QByteArray got;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            got.append(buffer, n);
        if (n == 0)
            answer = got;
    }
    ::close(fd);
    return answer;
}

// How the strangers behave.
enum class Flood {
    trickle,         // each opens and sends a head a byte a second, never ending it
    connectAndClose, // each connects and closes at once, one after the other
};

struct Plan {
    const char *name;
    Flood flood;
    int connections;
    QStringList sources;
    // None: the share's own 10 s.
    std::optional<std::chrono::milliseconds> headTimeout;
};

void PrintTo(const Plan &plan, std::ostream *out)
{
    *out << plan.name;
}

struct Strangers {
    int connected = 0;
    int closedByShare = 0;
    int answered = 0;  // got bytes back, which no unfinished head should
    int stillOpen = 0; // when the test gave up on them
    std::chrono::milliseconds longest{0};
};

// Opens every connection at once and sends each a byte of a head that never
// ends every second, until the share has closed them all or `deadline`.
Strangers trickle(const Plan &plan, quint16 port, Clock::duration deadline)
{
    struct Connection {
        int fd = -1;
        bool open = false;
        bool done = false;
        Clock::time_point since;
        int sent = 0;
    };
    static const QByteArray head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + QByteArray(200, 'a');
    Strangers result;
    std::vector<Connection> connections(std::size_t(plan.connections));
    const sockaddr_in remote = shareAddress(port);
    for (std::size_t i = 0; i < connections.size(); ++i) {
        Connection &c = connections[i];
        c.fd = boundSocket(plan.sources[int(i % std::size_t(plan.sources.size()))], SOCK_NONBLOCK);
        if (c.fd < 0 || (::connect(c.fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0
                         && errno != EINPROGRESS))
            c.done = true;
    }
    const Clock::time_point start = Clock::now();
    Clock::time_point nextTick = start;
    const auto closeOne = [&](Connection &c, bool byShare) {
        ::close(c.fd);
        c.done = true;
        if (!byShare)
            return;
        ++result.closedByShare;
        result.longest = std::max(result.longest,
                                  std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c.since));
    };
    std::vector<pollfd> polled;
    std::vector<Connection *> owners;
    while (Clock::now() - start < deadline) {
        polled.clear();
        owners.clear();
        for (Connection &c : connections) {
            if (c.done)
                continue;
            polled.push_back({c.fd, short(c.open ? POLLIN : POLLOUT), 0});
            owners.push_back(&c);
        }
        if (polled.empty())
            break;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        ::poll(polled.data(), polled.size(), int(std::clamp<qint64>(wait.count(), 0, 1000)));
        for (std::size_t i = 0; i < polled.size(); ++i) {
            Connection &c = *owners[i];
            if (!polled[i].revents)
                continue;
            if (!c.open) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                // Reset already: the share took it and turned it away at once.
                if (error != 0 && error != ECONNRESET) {
                    closeOne(c, false);
                    continue;
                }
                c.open = true;
                c.since = Clock::now();
                ++result.connected;
                if (error == ECONNRESET)
                    closeOne(c, true);
                continue;
            }
            char buffer[256];
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0)
                ++result.answered;
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                closeOne(c, true);
        }
        if (Clock::now() >= nextTick) {
            nextTick += 1s;
            for (Connection &c : connections) {
                if (c.done || !c.open)
                    continue;
                const char byte = head.at(c.sent % head.size());
                if (::send(c.fd, &byte, 1, MSG_NOSIGNAL) == 1)
                    ++c.sent;
                else if (errno != EAGAIN)
                    closeOne(c, true);
            }
        }
    }
    for (Connection &c : connections) {
        if (!c.done) {
            ++result.stillOpen;
            ::close(c.fd);
        }
    }
    return result;
}

Strangers connectAndClose(const Plan &plan, quint16 port)
{
    Strangers result;
    const sockaddr_in remote = shareAddress(port);
    for (int i = 0; i < plan.connections; ++i) {
        const int fd = boundSocket(plan.sources[i % plan.sources.size()]);
        if (fd < 0)
            continue;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) == 0)
            ++result.connected;
        ::close(fd);
    }
    return result;
}

// The admitted phone: a request every 100 ms, each on a connection of its
// own, with the time from connecting to the imlet's last byte.
struct PhoneLog {
    std::vector<double> milliseconds;
    std::vector<std::string> failures;
};

void askEvery100ms(const std::atomic<bool> &stop, quint16 port, const QByteArray &request, PhoneLog &log)
{
    while (!stop) {
        const Clock::time_point asked = Clock::now();
        const std::optional<QByteArray> answer = exchange(deviceAddress, port, request);
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        if (!answer)
            log.failures.push_back("no whole answer");
        else if (!answer->startsWith("HTTP/1.0 200 ") || !answer->endsWith("imlet page\n"))
            log.failures.push_back("answered " + answer->left(60).toStdString());
        else
            log.milliseconds.push_back(took);
        std::this_thread::sleep_until(asked + 100ms);
    }
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

// Runs `work` on a thread of its own while this one serves the share.
template<typename Work>
bool offMainThread(Work work)
{
    std::atomic<bool> done = false;
    std::thread thread([&] {
        work();
        done = true;
    });
    const bool finished = waitUntil([&] { return done.load(); }, 120s);
    thread.join();
    return finished;
}

class PhoneFloodTest : public testing::TestWithParam<Plan>
{
protected:
    void SetUp() override
    {
        // Five hundred strangers, their other ends in the share, and the
        // relays: more descriptors than a shell's usual soft limit.
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < 4096 && files.rlim_max > files.rlim_cur) {
            files.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        saved = NetworkSafety::check();
        NetworkSafety::check() = [] { return false; };

        ASSERT_TRUE(folder.isValid());
        QFile page(folder.filePath(QStringLiteral("index.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("imlet page\n");
        page.close();
        imletPort = quint16(freeLoopbackPort());
        imlet.setStandardOutputFile(QProcess::nullDevice());
        imlet.setStandardErrorFile(QProcess::nullDevice());
        imlet.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"),
                                                QString::number(imletPort), QStringLiteral("--bind"),
                                                QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                                folder.path()});
        ASSERT_TRUE(imlet.waitForStarted());
        ASSERT_TRUE(waitUntil([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, imletPort);
            return probe.waitForConnected(200);
        }));
    }

    void TearDown() override
    {
        share.reset();
        imlet.kill();
        imlet.waitForFinished();
        NetworkSafety::check() = saved;
    }

    void open(std::optional<std::chrono::milliseconds> headTimeout)
    {
        PhoneShare::Setup setup;
        setup.address = [] { return LocalAddress{QStringLiteral("127.0.0.1"), QStringLiteral("lo")}; };
        setup.watch = [] { return std::make_unique<NetworkChangeWatch>(QDBusConnection(QStringLiteral("none"))); };
        setup.headTimeout = headTimeout;
        share = std::make_unique<PhoneShare>(QUuid::createUuid(), imletPort, setup);
        share->start();
        ASSERT_TRUE(share->listener());
    }

    NetworkSafety::Check saved;
    QTemporaryDir folder;
    QProcess imlet;
    quint16 imletPort = 0;
    std::unique_ptr<PhoneShare> share;
};

TEST_P(PhoneFloodTest, StrangersNeverCrowdOutAnAdmittedPhone)
{
    const Plan &plan = GetParam();
    open(plan.headTimeout);
    const quint16 port = share->listener()->serverPort();

    // The phone comes first with the key and is let in.
    std::optional<QByteArray> admitted;
    ASSERT_TRUE(offMainThread([&] {
        admitted = exchange(deviceAddress, port,
                            "GET /?imlet_key=" + share->key().toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }));
    ASSERT_TRUE(admitted && admitted->startsWith("HTTP/1.1 302 Found\r\n"));
    const QString cookie = QRegularExpression(QStringLiteral("Set-Cookie: (imlet_[^=]+=[A-Za-z0-9_-]+);"))
                               .match(QString::fromLatin1(*admitted))
                               .captured(1);
    ASSERT_FALSE(cookie.isEmpty());
    const QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie.toLatin1()
                             + "\r\nConnection: close\r\n\r\n";

    // What the share holds, looked at right after each accepted connection.
    int mostInAll = 0;
    int mostFromOne = 0;
    QStringList sources = plan.sources;
    sources.append(deviceAddress);
    QObject::connect(share->listener(), &QTcpServer::newConnection, share.get(), [&] {
        mostInAll = std::max(mostInAll, share->readingHeadCount());
        for (const QString &source : std::as_const(sources))
            mostFromOne = std::max(mostFromOne, share->readingHeadCount(source));
    });

    std::atomic<bool> stop = false;
    PhoneLog phone;
    std::thread asking([&] { askEvery100ms(stop, port, request, phone); });
    const std::chrono::milliseconds timeout = plan.headTimeout.value_or(std::chrono::milliseconds(PhoneShare::headTimeoutMs));
    Strangers strangers;
    const bool flooded = offMainThread([&] {
        strangers = plan.flood == Flood::trickle ? trickle(plan, port, timeout + 20s) : connectAndClose(plan, port);
    });
    stop = true;
    const bool phoneDone = offMainThread([&] { asking.join(); });
    ASSERT_TRUE(flooded);
    ASSERT_TRUE(phoneDone);

    std::printf("[ flood    ] %s: %d of %d connected, longest held %lld ms; at most %d awaiting heads, %d from one "
                "address\n",
                plan.name, strangers.connected, plan.connections, qint64(strangers.longest.count()), mostInAll,
                mostFromOne);
    std::printf("[ phone    ] %zu answers, median %.1f ms, p99 %.1f ms, %zu failures\n", phone.milliseconds.size(),
                percentile(phone.milliseconds, 0.5), percentile(phone.milliseconds, 0.99), phone.failures.size());

    EXPECT_LE(mostInAll, PhoneShare::maxReadingHeads);
    EXPECT_LE(mostFromOne, PhoneShare::maxReadingHeadsPerSource);
    EXPECT_EQ(strangers.connected, plan.connections);
    // Every stranger was let go by the share, unanswered, none left for the
    // test to close.
    EXPECT_EQ(strangers.stillOpen, 0);
    EXPECT_EQ(strangers.answered, 0);
    if (plan.flood == Flood::trickle)
        EXPECT_EQ(strangers.closedByShare, plan.connections);
    EXPECT_FALSE(phone.milliseconds.empty());
    for (const std::string &failure : phone.failures)
        ADD_FAILURE() << "the admitted phone: " << failure;
    EXPECT_TRUE(waitUntil([&] { return share->readingHeadCount() == 0 && share->relayCount() == 0; }));
}

QStringList eightSources()
{
    QStringList sources;
    for (int i = 2; i <= 9; ++i)
        sources.append(QStringLiteral("127.0.0.%1").arg(i));
    return sources;
}

const Plan plans[] = {
    // The share's own ten seconds, as a phone on the network meets them.
    {"five_hundred_trickling_from_one_address", Flood::trickle, 500, {QStringLiteral("127.0.0.2")}, std::nullopt},
    {"five_hundred_trickling_from_eight_addresses", Flood::trickle, 500, eightSources(), 3s},
    {"five_thousand_connecting_and_closing", Flood::connectAndClose, 5000, {QStringLiteral("127.0.0.2")},
     std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Floods, PhoneFloodTest, testing::ValuesIn(plans),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
