#include "OutsideRunWatch.h"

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

OutsideRunWatch::OutsideRunWatch(RegistryStore &store)
    : m_store(store)
{
    connect(&m_timer, &QTimer::timeout, this, &OutsideRunWatch::scanOutsideRuns);
}

void OutsideRunWatch::startOutsideWatch(int seconds)
{
    m_timer.start(seconds * 1000);
    scanOutsideRuns();
}

void OutsideRunWatch::scanOutsideRuns()
{
    QList<ProjectRecord> wanted;
    for (const ProjectRecord &r : m_store.projects()) {
        const ManagedRun *managed = m_store.run(r.id);
        if (r.isCommand() && !r.projectPath.isEmpty() && !(managed && managed->isRunning()))
            wanted.append(r);
    }

    const quint64 scan = ++m_scansStarted;
    if (wanted.isEmpty()) {
        m_scanApplied = scan;
        if (!m_store.outsideRuns().isEmpty()) {
            m_store.setOutsideRuns({});
            m_store.writeStatusFile();
        }
        return;
    }

    OutsideRunFinder::Search search;
    for (const ManagedRun *managed : m_store.runs()) {
        if (managed->isRunning())
            search.excludingGroups.insert(managed->processGroup());
    }
    for (const ProjectRecord &r : wanted) {
        const std::optional<int> preferred = PortKeeper::preferredPort(r);
        search.ports.insert(r.id, preferred ? preferred : m_store.rememberedPort(r));
        search.folders.append({r.id, XdgPaths::expandTilde(r.projectPath)});
    }

    const OutsideRunFinder::Finder find = OutsideRunFinder::finder();
    QPointer<OutsideRunWatch> self(this);
    QtConcurrent::run(scanPool(), [find, search] { return find(search); })
        .then(this, [self, scan](const QMap<QUuid, OutsideRun> &found) {
            if (!self)
                return;
            // Scans overlap; one that began before the last applied result,
            // or before a stop finished, knows less and would bring back a
            // copy since stopped.
            if (scan <= self->m_scanApplied)
                return;
            self->m_scanApplied = scan;
            if (found == self->m_store.outsideRuns())
                return;
            self->m_store.setOutsideRuns(found);
            self->m_store.writeStatusFile();
        });
}

void OutsideRunWatch::stopOutsideRun(const ProjectRecord &record, bool thenStart)
{
    const auto listed = m_store.outsideRuns().constFind(record.id);
    if (listed == m_store.outsideRuns().cend()) {
        if (thenStart)
            m_store.open(record, true);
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
            m_store.setErrorMessage(
                QStringLiteral("%1 is still running outside Imlet (PID %2).").arg(record.name).arg(still));
            return;
        }

        if (m_store.outsideRuns().contains(record.id)) {
            QMap<QUuid, OutsideRun> remaining = m_store.outsideRuns();
            remaining.remove(record.id);
            m_store.setOutsideRuns(remaining);
        }
        // A scan still under way may have seen the copy before it ended.
        m_scanApplied = m_scansStarted;
        m_store.writeStatusFile();
        if (thenStart)
            m_store.open(record, false);
        else
            m_store.setNotice(QStringLiteral("Stopped %1").arg(record.name));
    });
}
