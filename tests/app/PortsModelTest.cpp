/*
 * Runs a ports page model against real loopback servers and against scripted scan results, and
 * checks the rows, texts and actions of its two sections. A test gets data in by calling refresh
 * (mostly through the fixture's scanned helper) or setActive; the scan runs off the test thread
 * and its end arrives as scanFinished, so results are waited for, not read at once. Rows are
 * looked up by port, and their ids are what stop, askQuit, add, open and copyAddress take. Timers
 * come from a manual clock, so rescans on a timer happen only when a test advances it.
 */
#include "PortsModel.h"

#include "CommandBus.h"
#include "ManagedRun.h"
#include "ProcTable.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/ManualClock.h"
#include "support/MessageCatcher.h"
#include "support/RecordingClipboard.h"
#include "support/RecordingOpener.h"
#include "support/WaitFor.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Makes a scan result without a process behind it. The pid doubles as the process group, and the
// start ticks follow from it (pid 30 gives 1030), so the same pid stays the same process over two
// scans and another pid is another one.
PortsModel::Scanned listener(int port, pid_t pid, std::optional<QString> folder = {}, const QString &name = "node")
{
    return {PortScanner::Listener{port, pid, pid, name, std::move(folder)}, 1000 + unsigned(pid)};
}

// Returns a copy, so the row stays readable after a rescan has changed the section. If several
// rows share the port, the first one wins.
std::optional<PortRowsModel::Row> rowOn(const PortRowsModel *section, int port)
{
    for (const PortRowsModel::Row &row : section->rows()) {
        if (row.listener.port == port)
            return row;
    }
    return std::nullopt;
}

// Reads through index and data as a view would, not from the stored rows. A port without a row
// yields a text naming that port, so a failed comparison shows which row was missing rather than
// an empty value.
QVariant cell(const PortRowsModel *section, int port, PortRowsModel::Role role)
{
    for (int i = 0; i < section->rowCount(); ++i) {
        const QModelIndex index = section->index(i);
        if (section->data(index, PortRowsModel::PortRole).toInt() == port)
            return section->data(index, role);
    }
    return QStringLiteral("<no row on %1>").arg(port);
}

QString idOn(const PortRowsModel *section, int port)
{
    return cell(section, port, PortRowsModel::IdRole).toString();
}

// A killed child stays in the process table as a zombie until its parent reaps it, so state Z
// counts as ended too; waiting for the entry to vanish could wait on the parent instead.
bool ended(pid_t pid)
{
    const auto stat = ProcTable::stat(pid);
    return !stat || stat->state == 'Z';
}

// Every model the page draws is checked for consistency while a test runs,
// and any complaint fails the test.
class PortsModelFixture : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        // The sandbox comes first, then the model. The manual timers are handed over before any
        // test can activate the page or quit a process, so no real timer ever runs. In Warning
        // mode the testers log a complaint instead of aborting, and TearDown turns the log into a
        // failure.
        ListenerSandbox::SetUp();
        model = std::make_unique<PortsModel>();
        model->setTimerMaker(clock.timers());
        for (PortRowsModel *section : {model->imletPorts(), model->otherPorts()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                section, QAbstractItemModelTester::FailureReportingMode::Warning));
    }
    void TearDown() override
    {
        // Testers point at the sections, so they go before the model that hands those out. The
        // messages are read only after both are gone, which also covers complaints made during
        // destruction, and the sandbox goes last because the model may still hold the address of
        // its store.
        testers.clear();
        model.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        ListenerSandbox::TearDown();
    }

    // Scans once and waits until the result is shown.
    bool scanned()
    {
        // The spy exists before refresh, so the signal can't slip by. Its argument is true when
        // the result was shown and false when it was dropped, hence the look at the value and not
        // just at the count.
        QSignalSpy finished(model.get(), &PortsModel::scanFinished);
        model->refresh();
        return waitUntil([&] { return !finished.isEmpty() && finished.last().first().toBool(); });
    }

    // Members are destroyed in reverse order: testers, model, clock, catcher. Keep the clock above
    // the model, which uses timers made from it.
    MessageCatcher catcher;
    ManualClock clock;
    std::unique_ptr<PortsModel> model;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(PortsModelFixture, ListsImletPortsApartFromEveryOtherListener)
{
    const int foreignPort = freeLoopbackPort();
    const pid_t foreign = listen(foreignPort, QStringLiteral("work/site"));
    ASSERT_GT(foreign, 1);

    // The start script's children serve, in the run's group: one on the
    // imlet's port, one on a second port.
    const int imletPort = freeLoopbackPort();
    const int secondPort = freeLoopbackPort();
    // Both servers run in the background and the closing wait keeps the script alive as leader of
    // the group. Without it the script would exit at once while its children still serve.
    const ProjectRecord record = bashImlet(
        QStringLiteral("site"),
        "python3 -m http.server \"$PORT\" --bind 127.0.0.1 >/dev/null 2>&1 &\n"
        "python3 -m http.server " + QByteArray::number(secondPort) + " --bind 127.0.0.1 >/dev/null 2>&1 &\nwait\n",
        imletPort);
    RegistryStore &s = storeWith({record});
    s.open(record, true);
    ASSERT_FALSE(s.portConflict());
    ASSERT_TRUE(waitUntil([&] {
        const ManagedRun *run = s.run(record.id);
        // The run reports its ports in ascending order, so the expected list is sorted as well:
        // ports 40002 and 40001 must read as 40001, 40002. Waiting for both keeps the single scan
        // below from coming too early.
        return run && run->listeningPorts() == QList<int>{std::min(imletPort, secondPort), std::max(imletPort, secondPort)};
    }));
    const pid_t group = s.run(record.id)->processGroup();

    model->setStore(&s);
    ASSERT_TRUE(scanned());
    const PortRowsModel *imlets = model->imletPorts();
    const PortRowsModel *others = model->otherPorts();

    for (const int port : {imletPort, secondPort}) {
        const auto row = rowOn(imlets, port);
        ASSERT_TRUE(row) << "a child of the start script counts as the imlet's: " << port;
        EXPECT_EQ(row->listener.processGroup, group);
        EXPECT_NE(row->listener.pid, group) << "the child listens, not the script";
        EXPECT_EQ(cell(imlets, port, PortRowsModel::StartedByRole), "site");
        EXPECT_EQ(cell(imlets, port, PortRowsModel::ImletIDRole), uuidText(record.id));
        EXPECT_EQ(cell(imlets, port, PortRowsModel::ShowTooltipRole), "Show site");
        EXPECT_EQ(cell(imlets, port, PortRowsModel::ProcessTextRole),
                  QStringLiteral("python3 · %1").arg(row->listener.pid));
        EXPECT_EQ(cell(imlets, port, PortRowsModel::FolderTextRole), "~/projects/site");
        EXPECT_EQ(cell(imlets, port, PortRowsModel::CanStopRole), true);
        EXPECT_EQ(cell(imlets, port, PortRowsModel::CanQuitRole), false);
        EXPECT_EQ(cell(imlets, port, PortRowsModel::CanAddRole), false);
        EXPECT_FALSE(rowOn(others, port));
    }
    EXPECT_EQ(imlets->countText(), "2");

    ASSERT_TRUE(rowOn(others, foreignPort));
    EXPECT_FALSE(rowOn(imlets, foreignPort));
    EXPECT_EQ(cell(others, foreignPort, PortRowsModel::PortTextRole), QStringLiteral(":%1").arg(foreignPort));
    EXPECT_EQ(cell(others, foreignPort, PortRowsModel::StartedByRole), "Not from Imlet");
    EXPECT_EQ(cell(others, foreignPort, PortRowsModel::ProcessTextRole), QStringLiteral("python3 · %1").arg(foreign));
    EXPECT_EQ(cell(others, foreignPort, PortRowsModel::FolderTextRole), "~/work/site");
    EXPECT_EQ(cell(others, foreignPort, PortRowsModel::CanQuitRole), true);
    EXPECT_EQ(cell(others, foreignPort, PortRowsModel::CanAddRole), true);
    EXPECT_EQ(cell(others, foreignPort, PortRowsModel::CanStopRole), false);

    // Stop ends the run; once it has ended, what the last scan saw of it
    // counts as any other process's until the next scan.
    model->stop(idOn(imlets, imletPort));
    ASSERT_TRUE(waitUntil([&] { return !s.isRunning(record.id); }));
    // No scan has run since the stop. The row changes sections because the run ended, not because
    // the port was looked at again.
    EXPECT_FALSE(rowOn(imlets, imletPort));
    EXPECT_TRUE(rowOn(others, imletPort));
    ASSERT_TRUE(scanned());
    EXPECT_FALSE(rowOn(others, imletPort));
    EXPECT_FALSE(rowOn(others, secondPort));
    EXPECT_TRUE(rowOn(others, foreignPort));
}

TEST_F(PortsModelFixture, QuitEndsTheOneProcessItNames)
{
    const int port = freeLoopbackPort();
    const pid_t pid = listen(port, QStringLiteral("work/site"));
    ASSERT_GT(pid, 1);
    ASSERT_TRUE(scanned());
    const PortRowsModel *others = model->otherPorts();
    ASSERT_TRUE(rowOn(others, port));

    EXPECT_EQ(model->quitTitle(), "");
    model->askQuit(idOn(others, port));
    ASSERT_TRUE(model->hasQuitTarget());
    EXPECT_EQ(model->quitTitle(), QStringLiteral("Quit python3 on port %1?").arg(port));
    EXPECT_EQ(model->quitMessage(), QStringLiteral("Imlet didn't start this (python3, PID %1). Quitting it frees the "
                                                   "port; anything unsaved in it is lost.")
                                        .arg(pid));
    model->cancelQuit();
    EXPECT_FALSE(model->hasQuitTarget());
    EXPECT_FALSE(ended(pid)) << "a cancelled question signals nothing";

    model->askQuit(idOn(others, port));
    // Created after the first scan, so it counts only the rescan that follows the quit.
    QSignalSpy finished(model.get(), &PortsModel::scanFinished);
    model->confirmQuit();
    EXPECT_FALSE(model->hasQuitTarget());
    EXPECT_TRUE(waitUntil([&] { return ended(pid); }));
    // The process is already gone, but the manual clock has not moved, so the delayed rescan can't
    // have started and the old row must still be there.
    EXPECT_TRUE(rowOn(others, port)) << "the row waits for the rescan";
    clock.advance(PortsModel::rescanAfterQuit);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    EXPECT_FALSE(rowOn(others, port));
}

// Between the scan and the click on "Quit Process" the process may have
// ended and its pid gone to another process. The witness is a server that
// writes down each signal it gets; standard signals pending together are
// taken lowest first, so once it has written down the SIGWINCH the test
// sends after the quit, a SIGTERM sent before would be written down too.
TEST_F(PortsModelFixture, QuitLeavesAPidThatNowNamesAnotherProcessAlone)
{
    // The handlers are installed before the server binds its port, so once a scan finds the port,
    // both signals are sure to be noted. Each note closes the file again, which gets the line
    // written before os._exit skips the usual flushing.
    writeFile(QStringLiteral("witness.py"), R"(import os, signal, http.server
log = os.environ["HOME"] + "/signals.log"
def note(name):
    with open(log, "a") as f:
        f.write(name + "\n")
def term(*_):
    note("TERM")
    os._exit(0)
signal.signal(signal.SIGTERM, term)
signal.signal(signal.SIGWINCH, lambda *_: note("WINCH"))
http.server.HTTPServer(("127.0.0.1", int(os.environ["PORT"])), http.server.SimpleHTTPRequestHandler).serve_forever()
)");
    const int port = freeLoopbackPort();
    // With exec, python takes over the shell's process, so the pid returned here is the one that
    // listens and gets the signals.
    const pid_t pid = listenWith("exec python3 \"$1/witness.py\"\n", port, QStringLiteral("work/site"));
    ASSERT_GT(pid, 1);
    ASSERT_TRUE(scanned());
    const auto row = rowOn(model->otherPorts(), port);
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->startTicks);
    // Pid and start ticks together identify a process: a reused pid comes with a different start
    // time.
    EXPECT_EQ(row->startTicks, ProcTable::stat(pid)->startTicks);

    const unsigned long long scannedTicks = *row->startTicks;
    // Plays a reused pid: if the scan saw 5000 ticks, the check before the signal now reads 5001,
    // and confirmQuit must send nothing.
    model->startTicksOf = [scannedTicks](pid_t) { return scannedTicks + 1; };
    model->askQuit(idOn(model->otherPorts(), port));
    model->confirmQuit();
    ::kill(pid, SIGWINCH);
    // Waits for either word, so a wrongly sent SIGTERM ends the wait and shows up in the
    // comparison below instead of as a timeout.
    ASSERT_TRUE(waitUntil([&] {
        const QByteArray log = readFile(path("signals.log"));
        return log.contains("WINCH") || log.contains("TERM");
    }));
    EXPECT_EQ(readFile(path("signals.log")), "WINCH\n");
    EXPECT_FALSE(ended(pid));

    // The same process, still the one scanned, is quit.
    model->startTicksOf = [scannedTicks](pid_t) { return scannedTicks; };
    // The question has to be asked again because confirmQuit clears its target. The row is still
    // listed under the same id, since the clock was not advanced and no rescan has replaced it.
    model->askQuit(idOn(model->otherPorts(), port));
    model->confirmQuit();
    EXPECT_TRUE(waitUntil([&] { return readFile(path("signals.log")).contains("TERM"); }));
    EXPECT_TRUE(waitUntil([&] { return ended(pid); }));
}

TEST_F(PortsModelFixture, AResultOlderThanTheOneShownIsDropped)
{
    QSemaphore releaseFirst;
    // Atomic because scans run on other threads and, in this test, two of them overlap.
    std::atomic<int> calls{0};
    model->setScan([&]() -> QList<PortsModel::Scanned> {
        // fetch_add returns the count before adding, so the first scan sees 0 and blocks on the
        // semaphore, while the second sees 1 and returns right away.
        if (calls.fetch_add(1) == 0) {
            releaseFirst.acquire();
            return {listener(1111, 11)};
        }
        return {listener(2222, 22)};
    });
    QSignalSpy finished(model.get(), &PortsModel::scanFinished);
    model->refresh();
    // The second refresh must wait until the first scan has entered the function; otherwise it
    // would be open which of the two takes the blocking branch.
    ASSERT_TRUE(waitUntil([&] { return calls.load() == 1; }));
    model->refresh();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.at(0).first().toBool());
    EXPECT_TRUE(rowOn(model->otherPorts(), 2222));

    releaseFirst.release();
    // A dropped result still emits scanFinished, with false, so a caller can tell that the scan is
    // over although the rows stayed as they were.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    EXPECT_FALSE(finished.at(1).first().toBool()) << "the scan that began first knows less";
    EXPECT_TRUE(rowOn(model->otherPorts(), 2222));
    EXPECT_FALSE(rowOn(model->otherPorts(), 1111));
}

TEST_F(PortsModelFixture, ScansEveryThreeSecondsWhileActive)
{
    std::atomic<int> calls{0};
    model->setScan([&]() -> QList<PortsModel::Scanned> {
        ++calls;
        return {};
    });
    QSignalSpy finished(model.get(), &PortsModel::scanFinished);
    model->setActive(true);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; })) << "once when it comes on screen";
    // 2999 and 1 add up to exactly one interval of 3000 ms.
    clock.advance(2999ms);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    clock.advance(3000ms);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 3; }));

    model->setActive(false);
    // Three whole intervals, so a timer left running would have had its chance to scan.
    clock.advance(9000ms);
    // A scan of our own as a marker: anything the timer started while the
    // page was away would have begun before it.
    model->setScan([&]() -> QList<PortsModel::Scanned> {
        ++calls;
        return {listener(4444, 44)};
    });
    model->refresh();
    ASSERT_TRUE(waitUntil([&] { return rowOn(model->otherPorts(), 4444).has_value(); }));
    // One scan on activation, two from the timer and the marker make 4; both scan functions add to
    // the same counter.
    EXPECT_EQ(calls.load(), 4) << "no scan while the page is not shown";
}

TEST_F(PortsModelFixture, EmptySectionsSayWhyBeforeAndAfterTheFirstScan)
{
    model->setScan([] { return QList<PortsModel::Scanned>(); });
    for (const PortRowsModel *section : {model->imletPorts(), model->otherPorts()}) {
        // Until a scan has finished, an empty section must not claim that nothing is listening.
        // The count stays blank, not 0, both before and after.
        EXPECT_EQ(section->emptyText(), "Looking…");
        EXPECT_EQ(section->countText(), "");
    }
    EXPECT_FALSE(model->loaded());
    ASSERT_TRUE(scanned());
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(model->imletPorts()->title(), "Started by Imlet");
    EXPECT_EQ(model->imletPorts()->emptyText(), "Nothing is running in Imlet.");
    EXPECT_EQ(model->otherPorts()->title(), "Other processes");
    EXPECT_EQ(model->otherPorts()->emptyText(), "Nothing else is listening on this computer.");
    EXPECT_EQ(model->otherPorts()->countText(), "");
}

TEST_F(PortsModelFixture, RowActionsReachTheDesktopAndTheWindow)
{
    RecordingOpener opener;
    RecordingClipboard clipboard;
    QSignalSpy adds(&CommandBus::shared(), &CommandBus::addWithURL);
    const QString site = QDir::homePath() + "/work/site";
    // The folder is captured by value, so the scan thread reads its own copy.
    model->setScan([site] {
        return QList<PortsModel::Scanned>{listener(5173, 51, site), listener(8000, 80, std::nullopt),
                                          listener(8001, 81, QStringLiteral("/")),
                                          listener(8002, 82, QStringLiteral("/srv/site"))};
    });
    ASSERT_TRUE(scanned());
    const PortRowsModel *others = model->otherPorts();

    struct Row {
        const char *what;
        int port;
        QString folderText;
        bool canAdd;
    };
    const Row rows[] = {
        {"a folder in the home folder reads with ~", 5173, "~/work/site", true},
        {"no folder known: a dash, nothing to add", 8000, "—", false},
        {"the root folder is no project", 8001, "/", false},
        {"a folder elsewhere stays whole", 8002, "/srv/site", true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(cell(others, row.port, PortRowsModel::FolderTextRole), row.folderText) << row.what;
        EXPECT_EQ(cell(others, row.port, PortRowsModel::CanAddRole), row.canAdd) << row.what;
        EXPECT_EQ(cell(others, row.port, PortRowsModel::OpenTooltipRole),
                  QStringLiteral("Open localhost:%1").arg(row.port));
    }

    model->copyAddress(idOn(others, 8000));
    EXPECT_EQ(clipboard.copied, QStringList{"http://localhost:8000"});
    model->open(idOn(others, 5173));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("http://localhost:5173")});

    // The methods must refuse these rows themselves; a false CanAddRole only tells the page not to
    // offer the action.
    model->add(idOn(others, 8000));
    model->add(idOn(others, 8001));
    EXPECT_TRUE(adds.isEmpty()) << "no folder to add";
    model->add(idOn(others, 5173));
    ASSERT_EQ(adds.count(), 1);
    EXPECT_EQ(CommandBus::urlObject(adds.first().first()), QUrl::fromLocalFile(site));

    model->stop(idOn(others, 5173));
    // The port has a row but this id matches none, so the port alone must not be enough to pick a
    // process to quit.
    model->askQuit(QStringLiteral("5173-999"));
    EXPECT_FALSE(model->hasQuitTarget()) << "an id no row has";
}

// A rescan changes only what changed: a row keeps its place and reports its
// changed roles; a new port is inserted where it sorts; nothing is reset.
TEST_F(PortsModelFixture, ARescanReportsOnlyWhatChanged)
{
    QList<PortsModel::Scanned> next = {listener(3000, 30, QStringLiteral("/srv/a")), listener(5000, 50)};
    // Captured by reference, so assigning next changes what the following scan returns. That is
    // done only after scanned() has returned, when no scan is reading the list.
    model->setScan([&] { return next; });
    ASSERT_TRUE(scanned());
    const PortRowsModel *others = model->otherPorts();

    // The spies start after the first scan, so the two rows it inserted are not counted.
    QSignalSpy changed(others, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(others, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(others, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(others, &QAbstractItemModel::modelReset);
    next = {listener(3000, 30, QStringLiteral("/srv/b")), listener(4000, 40), listener(5000, 50)};
    ASSERT_TRUE(scanned());

    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 0);
    // Port 3000 keeps its pid and only its folder moves from /srv/a to /srv/b, so one signal with
    // one role is expected. Port 5000 is pushed down by the insertion but reports no change.
    EXPECT_EQ(changed.first().at(2).value<QList<int>>(), QList<int>{PortRowsModel::FolderTextRole});
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row: 4000 sorts between 3000 and 5000, at index
    // 1.
    EXPECT_EQ(inserted.first().at(1).toInt(), 1);
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(reset.isEmpty());

    // Another process on a port already listed is another row.
    changed.clear();
    inserted.clear();
    next = {listener(3000, 31, QStringLiteral("/srv/b")), listener(5000, 50)};
    ASSERT_TRUE(scanned());
    EXPECT_EQ(inserted.count(), 1);
    // The removed rows are 3000 with pid 30 and 4000, each with a signal of its own; the inserted
    // one is 3000 with pid 31. Since the pid is part of what makes a row, this must not appear as
    // a data change.
    EXPECT_EQ(removed.count(), 2);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(cell(others, 3000, PortRowsModel::ProcessTextRole), "node · 31");
    EXPECT_EQ(others->rowCount(), 2);
}

}
