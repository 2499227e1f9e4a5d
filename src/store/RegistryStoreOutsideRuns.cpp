// Copies of imlets running outside Imlet.
#include "RegistryStore.h"

#include "XdgPaths.h"
#include "ManagedRun.h"
#include "OutsideRunFinder.h"
#include "ProcessSignals.h"
#include "PortScanner.h"
#include "StopEscalation.h"
#include "StopTarget.h"

#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <csignal>
#include <memory>

namespace {

// SIGKILL after 3 seconds; a copy still there after 4 stays listed.
const StopEscalation::Timing kCopyStop{std::chrono::milliseconds(250), std::chrono::seconds(3),
                                       std::chrono::seconds(4)};

// Scans are background work the user never waits for.
QThreadPool *scanPool()
{
    // Never destroyed: a scan still running at exit must not hold the exit up.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setThreadPriority(QThread::LowPriority);
        made->setMaxThreadCount(2);
        return made;
    }();
    return pool;
}

}

void RegistryStore::startOutsideWatch(int seconds)
{
    if (m_outsideWatch) {
        m_outsideWatch->stop();
        m_outsideWatch->deleteLater();
    }
    m_outsideWatch = new QTimer(this);
    m_outsideWatch->setInterval(seconds * 1000);
    connect(m_outsideWatch, &QTimer::timeout, this, &RegistryStore::scanOutsideRuns);
    m_outsideWatch->start();
    scanOutsideRuns();
}

void RegistryStore::scanOutsideRuns()
{
    QList<ProjectRecord> wanted;
    for (const ProjectRecord &r : m_projects) {
        const ManagedRun *managed = run(r.id);
        if (r.isCommand() && !r.projectPath.isEmpty() && !(managed && managed->isRunning()))
            wanted.append(r);
    }

    const quint64 scan = ++m_outsideScansStarted;
    if (wanted.isEmpty()) {
        m_outsideScanApplied = scan;
        if (!m_outsideRuns.isEmpty()) {
            setOutsideRuns({});
            writeStatusFile();
        }
        return;
    }

    OutsideRunFinder::Search search;
    for (const ManagedRun *managed : m_runs) {
        if (managed->isRunning())
            search.excludingGroups.insert(managed->processGroup());
    }
    for (const ProjectRecord &r : wanted) {
        search.ports.insert(r.id, r.preferredPort ? std::optional<int>(int(*r.preferredPort)) : rememberedPort(r));
        search.folders.append({r.id, XdgPaths::expandTilde(r.projectPath)});
    }

    const OutsideRunFinder::Finder find = OutsideRunFinder::finder();
    QPointer<RegistryStore> self(this);
    QtConcurrent::run(scanPool(), [find, search] { return find(search); })
        .then(this, [self, scan](const QMap<QUuid, OutsideRun> &found) {
            if (!self)
                return;
            // Scans overlap; one that began before the last applied result,
            // or before a stop finished, knows less and would bring back a
            // copy since stopped.
            if (scan <= self->m_outsideScanApplied)
                return;
            self->m_outsideScanApplied = scan;
            if (found == self->m_outsideRuns)
                return;
            self->setOutsideRuns(found);
            self->writeStatusFile();
        });
}

void RegistryStore::stopOutsideRun(const ProjectRecord &record, bool thenStart)
{
    const auto listed = m_outsideRuns.constFind(record.id);
    if (listed == m_outsideRuns.cend()) {
        if (thenStart)
            open(record, true);
        return;
    }
    const OutsideRun entry = listed.value();
    const auto target = std::make_shared<StopTarget>(StopTarget::process(entry.pid, entry.processGroup));
    const auto done = [entry] {
        return !ProcessSignals::processExists(entry.pid) && !PortScanner::holder(entry.port);
    };
    StopEscalation *stopping =
        StopEscalation::start([target](int signal) { target->send(signal); }, done, kCopyStop, this);
    connect(stopping, &StopEscalation::finished, this, [this, record, entry, thenStart](bool stopped) {
        if (!stopped) {
            // The copy still serves on its port: it stays listed, the helper
            // keeps seeing it, and nothing is started onto that port.
            const bool processGone = !ProcessSignals::processExists(entry.pid);
            const std::optional<PortScanner::Holder> holder = PortScanner::holder(entry.port);
            const pid_t still = !processGone || !holder || holder->pid < 1 ? entry.pid : holder->pid;
            setErrorMessage(QStringLiteral("%1 is still running outside Imlet (PID %2).").arg(record.name).arg(still));
            return;
        }

        if (m_outsideRuns.contains(record.id)) {
            QMap<QUuid, OutsideRun> remaining = m_outsideRuns;
            remaining.remove(record.id);
            setOutsideRuns(remaining);
        }
        // A scan still under way may have seen the copy before it ended.
        m_outsideScanApplied = m_outsideScansStarted;
        writeStatusFile();
        if (thenStart)
            open(record, false);
        else
            setNotice(QStringLiteral("Stopped %1").arg(record.name));
    });
}
