#include "AvahiDiscovery.h"

#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything the process writes to its standard error while it lives.
class CapturedStderr
{
public:
    CapturedStderr()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CapturedStderr() { restore(); }

    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

}

TEST(AvahiDiscoveryTest, WithoutADaemonNothingIsPublishedAndResolvesFindNothingSoon)
{
    // The test's system bus leads nowhere, as on a computer without the
    // daemon: no crash, nothing printed, and answers that still come.
    CapturedStderr stderrText;
    {
        AvahiDiscovery discovery;
        discovery.advertise(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("_imlet._tcp"), 47470);
        EXPECT_FALSE(discovery.isAdvertising());
        EXPECT_TRUE(discovery.hostName().isEmpty());

        int answers = 0;
        std::optional<ServiceDiscovery::Found> service {ServiceDiscovery::Found {}};
        std::optional<ServiceDiscovery::Found> host {ServiceDiscovery::Found {}};
        // The time-outs are far longer than the test may wait for, so an
        // answer that came proves it came at once, not at the time-out.
        discovery.resolve(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("_imlet._tcp"), 600000,
                          [&](auto found) {
                              service = found;
                              ++answers;
                          });
        discovery.resolveHost(QStringLiteral("Studio.local"), 600000, [&](auto found) {
            host = found;
            ++answers;
        });
        EXPECT_EQ(answers, 0) << "never from inside the call";
        ASSERT_TRUE(waitUntil([&] { return answers == 2; }));
        EXPECT_EQ(service, std::nullopt);
        EXPECT_EQ(host, std::nullopt);

        discovery.withdraw();
        discovery.advertise(QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("_imlet._tcp"), 47470);
        EXPECT_FALSE(discovery.isAdvertising());
    }
    EXPECT_EQ(stderrText.text(), QByteArray());
}

TEST(AvahiDiscoveryTest, ADiscoveryGoneBeforeItsAnswerCallsNothing)
{
    bool called = false;
    {
        AvahiDiscovery discovery;
        discovery.resolve(QStringLiteral("x"), QStringLiteral("_imlet._tcp"), 1000, [&](auto) { called = true; });
    }
    // The answer was due on the next turn of the event loop; that turn must
    // not call into a discovery that is gone.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
