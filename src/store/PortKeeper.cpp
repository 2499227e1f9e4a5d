/*
 * Decides which port an imlet's start gets and what happens when that port is taken. A start is
 * first checked against the current listener; the resulting conflict can then be handed back to
 * have the holder stopped and the imlet opened. The preferred port comes from the record, the last
 * used one from the shared settings, and a port for a single start waits in a map until it is
 * taken. Runs and records are looked up in the store, while port descriptions and free port
 * searches share one cached listener scan.
 */
#include "PortKeeper.h"

#include "RegistryStore.h"

#include "UuidText.h"
#include "Defaults.h"
#include "ProcTable.h"
#include "XdgPaths.h"
#include "ManagedRun.h"
#include "OutsideRunFinder.h"
#include "PortScanner.h"
#include "StopEscalation.h"
#include "StopTarget.h"

#include <QHash>
#include <QSet>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// Settings key of a map from an imlet's id, as text, to the port it last listened on.
const QString kLastPorts = QStringLiteral("lastPorts");

// Stopping a port's holder: SIGKILL after 3 seconds, and no start onto the
// port when it is still taken after 4.
const StopEscalation::Timing kHolderStop{std::chrono::milliseconds(250), std::chrono::seconds(3),
                                         std::chrono::seconds(4)};

QMap<QString, qint64> lastPorts()
{
    return Defaults::shared().integerMap(kLastPorts).value_or(QMap<QString, qint64>());
}

}

PortKeeper::PortKeeper(RegistryStore &store)
    : m_store(store)
{
}

// The range is checked on the 64-bit value before it is narrowed: 4294970296 cut down to 32 bits
// would pass as port 3000, but here it gives nothing.
std::optional<int> PortKeeper::usablePort(std::optional<qint64> port)
{
    if (port && *port >= 1 && *port <= 65535)
        return int(*port);
    return std::nullopt;
}

std::optional<int> PortKeeper::preferredPort(const ProjectRecord &record)
{
    return usablePort(record.preferredPort);
}

// The preferred port wins over the remembered one, and with neither there is nothing to check. The
// holder is then matched with the store's running imlets by process group, because the process
// that listens may be a child of the one the run started.
std::optional<PortKeeper::Conflict> PortKeeper::portConflict(const ProjectRecord &record) const
{
    std::optional<int> port = preferredPort(record);
    if (!port)
        port = rememberedPort(record);
    if (!port)
        return std::nullopt;

    // Asks the scanner directly instead of the cached scan, so a listener that came or went within
    // the last second is judged as it is now.
    const auto holder = PortScanner::holder(*port);
    if (!holder)
        return std::nullopt;

    const ManagedRun *holdingRun = nullptr;
    if (holder->processGroup >= 0) {
        for (const ManagedRun *each : m_store.runs()) {
            if (each->isRunning() && each->processGroup() == holder->processGroup) {
                holdingRun = each;
                break;
            }
        }
    }
    // The imlet's own run on its own port is no conflict.
    if (holdingRun && holdingRun->projectID() == record.id)
        return std::nullopt;

    Conflict conflict;
    conflict.project = record;
    conflict.port = *port;
    conflict.holder = *holder;
    conflict.details = PortScanner::details(*holder, *port, holder->name);
    // Imlet itself may hold the port (a sharing or phone listener); it is
    // never a process it may stop.
    if (holder->pid == ::getpid())
        conflict.details.canStop = false;
    if (holdingRun)
        conflict.holderImlet = m_store.record(holdingRun->projectID());
    // The folder is tried only when no imlet of the store was found as the holder, so a conflict
    // never carries both holderImlet and outsideImlet.
    if (!conflict.holderImlet && conflict.details.folder)
        conflict.outsideImlet = imlet(*conflict.details.folder);
    return conflict;
}

// The first matching record in the store's order wins, even if a later one has a deeper folder.
std::optional<ProjectRecord> PortKeeper::imlet(const QString &atFolder) const
{
    const QString folder = XdgPaths::expandTilde(atFolder);
    for (const ProjectRecord &r : m_store.projects()) {
        const QString path = XdgPaths::expandTilde(r.projectPath);
        // An empty path has to be skipped: with the slash added it would be a prefix of every
        // absolute folder.
        if (path.isEmpty())
            continue;
        // The added slash keeps sibling folders apart: /home/me/app holds /home/me/app/src but not
        // /home/me/app2.
        if (folder == path || folder.startsWith(path + QLatin1Char('/')))
            return r;
    }
    return std::nullopt;
}

// Returns at once; the start follows from the finished signal. Success is judged by the port
// having no holder, not by the process having ended.
void PortKeeper::stopHolderAndStart(const Conflict &conflict)
{
    std::function<void(int)> send = [](int) {};
    if (conflict.holderImlet) {
        // The run's own stop signals its group; this one only waits.
        m_store.stop(conflict.holderImlet->id);
    } else {
        // Shared ownership keeps the target alive for as long as the escalation holds the
        // callback, and lets copies of the callback signal the same target.
        const auto target = std::make_shared<StopTarget>(
            StopTarget::process(conflict.holder.pid, conflict.holder.processGroup));
        send = [target](int signal) { target->send(signal); };
    }
    // The port is copied here, and the conflict below, because both callbacks run after this call
    // has returned and the caller's reference may be gone.
    const int port = conflict.port;
    StopEscalation *stopping = StopEscalation::start(send, [port] { return !PortScanner::holder(port); },
                                                     kHolderStop, this);
    connect(stopping, &StopEscalation::finished, this, [this, conflict](bool freed) {
        // Starting onto a port that is still taken only ends in a run that
        // fails to listen; saying who keeps it lets the user act.
        if (!freed) {
            // If no holder can be named, for instance because the port was let go just after the
            // wait, the start goes ahead.
            if (const auto holder = portHolderDescription(conflict.port, conflict.project.id)) {
                m_store.setErrorMessage(QStringLiteral("Port %1 is still in use by %2, so %3 wasn't started. Quit "
                                                       "that program or start %3 on another port.")
                                            .arg(conflict.port)
                                            .arg(*holder, conflict.project.name));
                return;
            }
        }
        m_store.open(conflict.project, false);
    });
}

// With remember the port is saved in the record and stays for later starts; otherwise it lives in
// m_oneTimePorts for the length of this call.
void PortKeeper::startOnPort(const ProjectRecord &record, int onPort, bool remember)
{
    if (remember) {
        m_store.saveChange(record.id, record.name, [onPort](ProjectRecord &r) { r.preferredPort = onPort; }, false,
                           true);
        // The start takes the record as the save left it; one another
        // program removed meanwhile is not started at all.
        if (const auto saved = m_store.record(record.id)) {
            ProjectRecord started = *saved;
            // Set again on the copy, so this start uses onPort even if the saved record holds
            // another value.
            started.preferredPort = onPort;
            m_store.open(started, false);
        }
        return;
    }
    // Has to be in place before open, which is when the start can take it.
    m_oneTimePorts.insert(record.id, onPort);
    m_store.open(record, false);
    // A start that ended before it built its environment (a missing script,
    // say) must not hand the port to some later start.
    m_oneTimePorts.remove(record.id);
}

void PortKeeper::setOneTimePort(const QUuid &id, int port)
{
    m_oneTimePorts.insert(id, port);
}

bool PortKeeper::hasOneTimePort(const QUuid &id) const
{
    return m_oneTimePorts.contains(id);
}

// The value is read before the erase, which invalidates the iterator. A second call for the same
// id finds nothing.
std::optional<int> PortKeeper::takeOneTimePort(const QUuid &id)
{
    const auto it = m_oneTimePorts.find(id);
    if (it == m_oneTimePorts.end())
        return std::nullopt;
    const int port = it.value();
    m_oneTimePorts.erase(it);
    return port;
}

void PortKeeper::rememberPort(const ManagedRun &run) const
{
    const QList<int> ports = run.listeningPorts();
    if (ports.isEmpty())
        return;
    // The lowest port stands unless the detected URL names another port the run really listens on.
    // With ports 5173 and 24678, a URL on 24678 gives 24678; no URL, or one on port 80, gives
    // 5173.
    int candidate = *std::min_element(ports.cbegin(), ports.cend());
    if (const auto url = run.detectedURL(); url && ports.contains(url->port()))
        candidate = url->port();

    QMap<QString, qint64> stored = lastPorts();
    const QString key = uuidText(run.projectID());
    // An unchanged port causes no write to the settings.
    if (const auto it = stored.constFind(key); it != stored.constEnd() && *it == candidate)
        return;
    stored.insert(key, candidate);

    // The settings value is replaced as a whole, so the other imlets' ports are written back along
    // with the new one.
    QVariantMap written;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        written.insert(it.key(), it.value());
    Defaults::shared().setValue(kLastPorts, written);
}

std::optional<int> PortKeeper::rememberedPort(const ProjectRecord &record) const
{
    const QMap<QString, qint64> stored = lastPorts();
    const auto it = stored.constFind(uuidText(record.id));
    if (it == stored.constEnd())
        return std::nullopt;
    // The stored number is checked on reading, so one out of range counts as no remembered port.
    return usablePort(*it);
}

// Other running imlets are asked first, so the user reads an imlet's name where there is one
// instead of a process name and PID.
std::optional<QString> PortKeeper::portHolderDescription(int port, const QUuid &id) const
{
    for (const ProjectRecord &r : m_store.projects()) {
        if (r.id == id)
            continue;
        const ManagedRun *other = m_store.run(r.id);
        if (other && other->isRunning() && other->listeningPorts().contains(port))
            return r.name;
    }
    const auto holder = m_listeners.holder(port);
    if (!holder)
        return std::nullopt;
    const ManagedRun *own = m_store.run(id);
    // A port held by the imlet's own run gives no description.
    if (own && own->isRunning() && own->processGroup() == holder->processGroup)
        return std::nullopt;
    if (holder->otherUser)
        return QStringLiteral("another user's program");
    return QStringLiteral("%1 (PID %2)").arg(holder->name).arg(holder->pid);
}

// Searches upward from a start port, which is itself never offered. The given port is used unless
// fromCurrent is set or it is out of range; then the running port, the preferred one, the
// remembered one and 3000 are tried in turn.
std::optional<int> PortKeeper::freePort(const ProjectRecord &record, int port, bool fromCurrent) const
{
    std::optional<int> startPort = fromCurrent ? std::nullopt : usablePort(port);
    if (!startPort) {
        const ManagedRun *current = m_store.run(record.id);
        if (current && current->isRunning() && !current->listeningPorts().isEmpty())
            startPort = usablePort(current->listeningPorts().first());
        if (!startPort)
            startPort = preferredPort(record);
        if (!startPort)
            startPort = rememberedPort(record);
        if (!startPort)
            startPort = 3000;
    }

    // One look at the socket table answers every candidate; a listener of any
    // user, seen or not, makes a port taken.
    const QSet<int> &taken = m_listeners.listeningPorts();
    // At most 199 candidates: from 3000 these are 3001 to 3199. Near the top the range is cut, and
    // from 65535 there are none, so the result is nothing.
    const int last = std::min(*startPort + 199, 65535);
    for (int candidate = *startPort + 1; candidate <= last; ++candidate) {
        if (!taken.contains(candidate))
            return candidate;
    }
    return std::nullopt;
}
