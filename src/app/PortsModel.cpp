/*
 * Scans for listening ports on a small thread pool and shares the result between two row models,
 * according to which running imlet owns each listener's process group. Results return to this
 * object's thread, where apply drops outdated ones and split fills the sections. Changes in the
 * store run split again on the last result without a new scan. Quitting a foreign process takes
 * two steps, askQuit and then confirmQuit, which checks the process's identity again before
 * signalling.
 */
#include "PortsModel.h"

#include "CommandBus.h"
#include "Clipboard.h"
#include "DesktopOpener.h"
#include "ManagedRun.h"
#include "ProcTable.h"
#include "ProcessSignals.h"
#include "QtWatchTimer.h"

#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>

#include <csignal>

namespace {

// The page's scans are background work nobody waits for.
QThreadPool *scanPool()
{
    // Never destroyed: a scan still running at exit must not hold the exit up.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setThreadPriority(QThread::LowPriority);
        // Two scans may overlap; a third waits in the pool's queue until one ends.
        made->setMaxThreadCount(2);
        return made;
    }();
    return pool;
}

std::optional<unsigned long long> processStartTicks(pid_t pid)
{
    const auto stat = ProcTable::stat(pid);
    // A zombie has already ended, so it counts as having no start time, and confirmQuit will not
    // signal it.
    if (!stat || stat->state == 'Z')
        return std::nullopt;
    return stat->startTicks;
}

}

// Runs on a pool thread, so it must not touch a model's members. The ticks are read straight after
// the listeners are found, to keep short the gap in which a pid could change hands.
QList<PortsModel::Scanned> PortsModel::scanListeners()
{
    QList<Scanned> found;
    for (const PortScanner::Listener &listener : PortScanner::listeners())
        found.append({listener, processStartTicks(listener.pid)});
    return found;
}

PortsModel::PortsModel(QObject *parent)
    : QObject(parent)
    , startTicksOf(processStartTicks)
    , m_imletPorts(new PortRowsModel(PortRowsModel::Section::imlet, this))
    , m_otherPorts(new PortRowsModel(PortRowsModel::Section::other, this))
    , m_scan(scanListeners)
    , m_timerMaker(QtWatchTimer::maker())
{
}

PortsModel::~PortsModel() = default;

void PortsModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    // Without this, the previous store's signals would go on causing splits.
    for (const auto &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    m_store = store;
    if (store) {
        const auto resplit = [this] { split(); };
        m_storeConnections << connect(store, &RegistryStore::projectsChanged, this, resplit)
                           << connect(store, &RegistryStore::runsChanged, this, resplit)
                           << connect(store, &RegistryStore::runChanged, this, resplit);
    }
    emit storeChanged();
    // With a null store no listener matches an imlet, so this moves them all to the other section.
    split();
}

void PortsModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    // The timer is made at the first activation and reused later. The direct refresh spares the
    // user the first 3 seconds of waiting.
    if (active) {
        if (!m_refreshTimer) {
            m_refreshTimer = m_timerMaker();
            m_refreshTimer->setCallback([this] { refresh(); });
        }
        m_refreshTimer->start(refreshInterval, true);
        refresh();
    } else if (m_refreshTimer) {
        // Stops further ticks but not a scan already under way; its result is still applied.
        m_refreshTimer->stop();
    }
}

void PortsModel::setScan(Scan scan)
{
    m_scan = std::move(scan);
}

// Timers from the old maker are dropped. The refresh timer is rebuilt at once if the page is
// active, the quit timer at the next confirmQuit.
void PortsModel::setTimerMaker(WatchTimerMaker maker)
{
    m_timerMaker = std::move(maker);
    m_refreshTimer.reset();
    m_quitRescan.reset();
    if (m_active) {
        m_refreshTimer = m_timerMaker();
        m_refreshTimer->setCallback([this] { refresh(); });
        m_refreshTimer->start(refreshInterval, true);
    }
}

void PortsModel::refresh()
{
    // Numbered when the scan is requested, not when it ends, so that apply can order results by
    // their start.
    const quint64 scan = ++m_scansStarted;
    // Passing this as context runs the continuation on this object's thread, so apply needs no
    // lock.
    QtConcurrent::run(scanPool(), m_scan).then(this, [this, scan](const QList<Scanned> &found) {
        apply(scan, found);
    });
}

void PortsModel::apply(quint64 scan, const QList<Scanned> &found)
{
    // A scan that began before the one shown knows less than it.
    if (scan <= m_scanApplied) {
        emit scanFinished(false);
        return;
    }
    m_scanApplied = scan;
    m_listeners = found;
    split();
    // Set after split has filled the rows, so a section does not claim to be empty before the
    // first result is in it.
    if (!m_loaded) {
        m_loaded = true;
        m_imletPorts->setLoaded(true);
        m_otherPorts->setLoaded(true);
        emit loadedChanged();
    }
    emit scanFinished(true);
}

std::optional<ProjectRecord> PortsModel::imlet(const PortScanner::Listener &listener) const
{
    if (!m_store || listener.processGroup < 0)
        return std::nullopt;
    for (const ProjectRecord &record : m_store->projects()) {
        const ManagedRun *run = m_store->run(record.id);
        // Matching by process group rather than pid also catches a server that the imlet's command
        // started as a child in the same group.
        if (run && run->isRunning() && run->processGroup() == listener.processGroup)
            return record;
    }
    return std::nullopt;
}

// Appending in scan order keeps each section in the order of the scan, which setRows needs to be
// ascending by port.
void PortsModel::split()
{
    QList<PortRowsModel::Row> ofImlets;
    QList<PortRowsModel::Row> others;
    for (const Scanned &scanned : std::as_const(m_listeners)) {
        PortRowsModel::Row row{scanned.listener, scanned.startTicks, imlet(scanned.listener)};
        (row.imlet ? ofImlets : others).append(row);
    }
    m_imletPorts->setRows(ofImlets);
    m_otherPorts->setRows(others);
}

// For actions that suit both sections. The others look in their own section, so an id that has
// since moved across does nothing there.
std::optional<PortRowsModel::Row> PortsModel::findRow(const QString &id) const
{
    if (auto row = m_imletPorts->row(id))
        return row;
    return m_otherPorts->row(id);
}

void PortsModel::open(const QString &id)
{
    if (const auto row = findRow(id))
        DesktopOpener::shared().openUrl(QUrl(PortRowsModel::address(row->listener.port)));
}

void PortsModel::copyAddress(const QString &id)
{
    if (const auto row = findRow(id))
        Clipboard::shared().setPlainText(PortRowsModel::address(row->listener.port));
}

void PortsModel::add(const QString &id)
{
    const auto row = m_otherPorts->row(id);
    // This check also guarantees that the folder dereferenced below has a value.
    if (!row || !PortRowsModel::value(*row, PortRowsModel::Section::other, PortRowsModel::CanAddRole).toBool())
        return;
    CommandBus::shared().postAddWithURL(QUrl::fromLocalFile(*row->listener.folder));
}

void PortsModel::stop(const QString &id)
{
    const auto row = m_imletPorts->row(id);
    if (m_store && row && row->imlet)
        m_store->stop(row->imlet->id);
}

void PortsModel::askQuit(const QString &id)
{
    const auto row = m_otherPorts->row(id);
    if (!row)
        return;
    // A copy of the row, so the open confirmation keeps its text and target while scans replace
    // the rows behind it.
    m_quitTarget = row;
    emit quitTargetChanged();
}

void PortsModel::confirmQuit()
{
    if (!m_quitTarget)
        return;
    // Copied before the reset, because the signal must find the target already cleared for the
    // confirmation to close.
    const PortRowsModel::Row target = *m_quitTarget;
    m_quitTarget.reset();
    emit quitTargetChanged();

    // Seconds may have passed since the scan: the process may have ended
    // and its number gone to another, which the user never agreed to end.
    const pid_t pid = target.listener.pid;
    // Ticks missing from the scan mean no signal. If the scan saw pid 4210 started at 88100 and it
    // now reads 91500, the number belongs to another process and is left alone.
    if (target.startTicks && startTicksOf(pid) == target.startTicks)
        ProcessSignals::signalProcess(pid, SIGTERM);

    if (!m_quitRescan) {
        m_quitRescan = m_timerMaker();
        m_quitRescan->setCallback([this] { refresh(); });
    }
    // One shot, started whether or not a signal was sent, so a listener that has already gone also
    // leaves the list.
    m_quitRescan->start(rescanAfterQuit, false);
}

void PortsModel::cancelQuit()
{
    if (!m_quitTarget)
        return;
    m_quitTarget.reset();
    emit quitTargetChanged();
}

QString PortsModel::quitTitle() const
{
    if (!m_quitTarget)
        return QString();
    return QStringLiteral("Quit %1 on port %2?").arg(m_quitTarget->listener.name).arg(m_quitTarget->listener.port);
}

QString PortsModel::quitMessage() const
{
    if (!m_quitTarget)
        return QString();
    return QStringLiteral("Imlet didn't start this (%1, PID %2). Quitting it frees the port; anything unsaved in it "
                          "is lost.")
        .arg(m_quitTarget->listener.name)
        .arg(m_quitTarget->listener.pid);
}
