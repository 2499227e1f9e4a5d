#include "TerminationSignals.h"

#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// The signals come from outside, as a logout, systemd or a terminal sends
// them: to the process, not to a thread of it.
TEST(TerminationSignalsTest, ReportsWhichSignalArrived)
{
    const int numbers[] = {SIGTERM, SIGHUP, SIGINT};
    TerminationSignals termination;
    termination.setQuitsOnSignal(false);
    QSignalSpy received(&termination, &TerminationSignals::received);
    for (int signal : numbers) {
        SCOPED_TRACE(::strsignal(signal));
        received.clear();
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
        EXPECT_EQ(received.takeFirst().at(0).toInt(), signal);
    }
}

// An application that stops its runs before quitting keeps its event loop
// after the signal; one that does not quits at once, as before.
TEST(TerminationSignalsTest, QuitsTheEventLoopUnlessTheApplicationQuitsItself)
{
    struct Row {
        const char *what;
        bool quitsOnSignal;
        int exitCode;
    };
    constexpr int kQuitByTheApplication = 3;
    const Row rows[] = {
        {"quitting on the signal", true, 0},
        {"leaving the quit to the application", false, kQuitByTheApplication},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        TerminationSignals termination;
        termination.setQuitsOnSignal(row.quitsOnSignal);
        // The application's own quit comes a round of events later, so a
        // quit on the signal comes first.
        QObject::connect(&termination, &TerminationSignals::received, &termination, [&termination] {
            QTimer::singleShot(0, &termination, [] { QCoreApplication::exit(kQuitByTheApplication); });
        });
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        QTimer failsafe;
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        failsafe.start(20000);
        EXPECT_EQ(QCoreApplication::exec(), row.exitCode);
    }
}

} // namespace
