// Port conflicts and remembered ports of the registry store.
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
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <climits>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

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

std::optional<RegistryStore::PortConflict> RegistryStore::portConflict(const ProjectRecord &record) const
{
    std::optional<int> port;
    if (record.preferredPort)
        port = int(std::clamp<qint64>(*record.preferredPort, INT_MIN, INT_MAX));
    else
        port = rememberedPort(record);
    if (!port)
        return std::nullopt;

    const auto holder = PortScanner::holder(*port);
    if (!holder)
        return std::nullopt;

    const ManagedRun *holdingRun = nullptr;
    if (holder->processGroup >= 0) {
        for (const ManagedRun *each : m_runs) {
            if (each->isRunning() && each->processGroup() == holder->processGroup) {
                holdingRun = each;
                break;
            }
        }
    }
    if (holdingRun && holdingRun->projectID() == record.id)
        return std::nullopt;

    PortConflict conflict;
    conflict.project = record;
    conflict.port = *port;
    conflict.holder = *holder;
    conflict.details = PortScanner::details(*holder, *port, holder->name);
    // Imlet itself may hold the port (a sharing or phone listener); it is
    // never a process it may stop.
    if (holder->pid == ::getpid())
        conflict.details.canStop = false;
    if (holdingRun)
        conflict.holderImlet = this->record(holdingRun->projectID());
    if (!conflict.holderImlet && conflict.details.folder)
        conflict.outsideImlet = imlet(*conflict.details.folder);
    return conflict;
}

std::optional<ProjectRecord> RegistryStore::imlet(const QString &atFolder) const
{
    const QString folder = XdgPaths::expandTilde(atFolder);
    for (const ProjectRecord &r : m_projects) {
        const QString path = XdgPaths::expandTilde(r.projectPath);
        if (path.isEmpty())
            continue;
        if (folder == path || folder.startsWith(path + QLatin1Char('/')))
            return r;
    }
    return std::nullopt;
}

void RegistryStore::stopHolderAndStart(const PortConflict &conflict)
{
    std::function<void(int)> send = [](int) {};
    if (conflict.holderImlet) {
        // The run's own stop signals its group; this one only waits.
        stop(conflict.holderImlet->id);
    } else {
        const auto target = std::make_shared<StopTarget>(
            StopTarget::process(conflict.holder.pid, conflict.holder.processGroup));
        send = [target](int signal) { target->send(signal); };
    }
    const int port = conflict.port;
    StopEscalation *stopping = StopEscalation::start(send, [port] { return !PortScanner::holder(port); },
                                                     kHolderStop, this);
    connect(stopping, &StopEscalation::finished, this, [this, conflict](bool freed) {
        // Starting onto a port that is still taken only ends in a run that
        // fails to listen; saying who keeps it lets the user act.
        if (!freed) {
            if (const auto holder = portHolderDescription(conflict.port, conflict.project.id)) {
                setErrorMessage(QStringLiteral("Port %1 is still in use by %2, so %3 wasn't started. Quit that "
                                               "program or start %3 on another port.")
                                    .arg(conflict.port)
                                    .arg(*holder, conflict.project.name));
                return;
            }
        }
        open(conflict.project, false);
    });
}

void RegistryStore::start(const ProjectRecord &record, int onPort, bool remember)
{
    if (remember) {
        ProjectRecord copy = record;
        copy.preferredPort = onPort;
        save(copy, false, true);
        open(copy, false);
        return;
    }
    setOneTimePort(record.id, onPort);
    open(record, false);
    // A start that ended before it built its environment (a missing script,
    // say) must not hand the port to some later start.
    m_portOverrides.remove(record.id);
}

void RegistryStore::rememberPort(const ManagedRun &run)
{
    const QList<int> ports = run.listeningPorts();
    if (ports.isEmpty())
        return;
    int candidate = *std::min_element(ports.cbegin(), ports.cend());
    if (const auto url = run.detectedURL(); url && ports.contains(url->port()))
        candidate = url->port();

    QMap<QString, qint64> stored = lastPorts();
    const QString key = uuidText(run.projectID());
    if (const auto it = stored.constFind(key); it != stored.constEnd() && *it == candidate)
        return;
    stored.insert(key, candidate);

    QVariantMap written;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        written.insert(it.key(), it.value());
    Defaults::shared().setValue(kLastPorts, written);
}

std::optional<int> RegistryStore::rememberedPort(const ProjectRecord &record) const
{
    const QMap<QString, qint64> stored = lastPorts();
    const auto it = stored.constFind(uuidText(record.id));
    if (it == stored.constEnd() || *it < INT_MIN || *it > INT_MAX)
        return std::nullopt;
    return int(*it);
}
