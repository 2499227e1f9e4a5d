// Port conflicts and remembered ports of the registry store.
#include "RegistryStore.h"

#include "UuidText.h"
#include "Defaults.h"
#include "ProcTable.h"
#include "XdgPaths.h"
#include "ManagedRun.h"
#include "OutsideRunFinder.h"
#include "PortScanner.h"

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

constexpr int kPollIntervalMs = 250;
constexpr int kKillTick = 12; // 3 seconds
constexpr int kGiveUpTick = 16; // 4 seconds

// A process as it was when the stop began; the start ticks tell it apart
// from a later process that got the same pid.
struct KnownProcess {
    pid_t pid = -1;
    unsigned long long startTicks = 0;
};

std::optional<KnownProcess> known(pid_t pid)
{
    const auto s = ProcTable::stat(pid);
    if (!s)
        return std::nullopt;
    return KnownProcess {pid, s->startTicks};
}

bool stillTheSame(const KnownProcess &process)
{
    const auto s = ProcTable::stat(process.pid);
    return s && s->startTicks == process.startTicks;
}

QList<KnownProcess> descendantsOf(pid_t root)
{
    QHash<pid_t, QList<KnownProcess>> children;
    for (const pid_t pid : ProcTable::allPids()) {
        if (const auto s = ProcTable::stat(pid))
            children[s->ppid].append(KnownProcess {pid, s->startTicks});
    }
    QList<KnownProcess> found;
    QList<pid_t> queue {root};
    QSet<pid_t> seen {root};
    while (!queue.isEmpty()) {
        const pid_t parent = queue.takeFirst();
        for (const KnownProcess &child : children.value(parent)) {
            if (seen.contains(child.pid))
                continue;
            seen.insert(child.pid);
            found.append(child);
            queue.append(child.pid);
        }
    }
    return found;
}

bool hasAncestorOrSelf(pid_t pid, pid_t wanted)
{
    QSet<pid_t> visited;
    for (pid_t current = pid; current >= 1 && !visited.contains(current);) {
        if (current == wanted)
            return true;
        visited.insert(current);
        const auto s = ProcTable::stat(current);
        if (!s)
            return false;
        current = s->ppid;
    }
    return false;
}

bool groupHasIgnoredMember(pid_t group)
{
    for (const pid_t member : ProcTable::groupMembers(group)) {
        // A server an editor or AI tool started without a group of its own shares
        // their group, and ending that group would end them too.
        if (OutsideRunFinder::isIgnoredName(ProcTable::name(member)))
            return true;
    }
    return false;
}

// Whom stopping a port's holder reaches. The whole group only when it is
// plainly the holder's own: not Imlet's, led by one of the holder's
// ancestors, and with no editor or AI tool inside. Otherwise the holder and
// what it started, so a server an editor launched never takes the editor
// with it; inside Imlet's own group, or without a group, the holder alone.
struct StopTarget {
    enum class Reach { group, holderAndDescendants, holderAlone };
    Reach reach = Reach::holderAlone;
    pid_t group = -1;
    std::optional<KnownProcess> holder;
    QList<KnownProcess> descendants;
};

StopTarget chooseTarget(const PortScanner::Holder &holder)
{
    StopTarget target;
    target.holder = holder.pid > 1 ? known(holder.pid) : std::nullopt;
    const pid_t group = holder.processGroup;
    if (group < 2 || group == ::getpgrp())
        return target;
    if (!groupHasIgnoredMember(group) && hasAncestorOrSelf(holder.pid, group)) {
        target.reach = StopTarget::Reach::group;
        target.group = group;
        return target;
    }
    target.reach = StopTarget::Reach::holderAndDescendants;
    if (target.holder)
        target.descendants = descendantsOf(holder.pid);
    return target;
}

void signalProcess(const KnownProcess &process, int signal)
{
    // Imlet never signals init or itself, whatever the port table says.
    if (process.pid <= 1 || process.pid == ::getpid() || !stillTheSame(process))
        return;
    ::kill(process.pid, signal);
}

void signalTarget(StopTarget &target, int signal)
{
    switch (target.reach) {
    case StopTarget::Reach::group:
        if (target.group >= 2)
            ::kill(-target.group, signal);
        return;
    case StopTarget::Reach::holderAlone:
        if (target.holder)
            signalProcess(*target.holder, signal);
        return;
    case StopTarget::Reach::holderAndDescendants:
        break;
    }
    // Children the holder started since the last signal count as well;
    // those that outlived it and were handed to another parent are still
    // known from before.
    if (target.holder && stillTheSame(*target.holder)) {
        for (const KnownProcess &child : descendantsOf(target.holder->pid)) {
            const bool listed = std::any_of(target.descendants.cbegin(), target.descendants.cend(),
                                            [&](const KnownProcess &p) { return p.pid == child.pid; });
            if (!listed)
                target.descendants.append(child);
        }
        signalProcess(*target.holder, signal);
    }
    for (const KnownProcess &child : std::as_const(target.descendants))
        signalProcess(child, signal);
}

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
    auto target = std::make_shared<StopTarget>();
    if (conflict.holderImlet) {
        stop(conflict.holderImlet->id);
    } else {
        *target = chooseTarget(conflict.holder);
        signalTarget(*target, SIGTERM);
    }

    auto *poll = new QTimer(this);
    poll->setInterval(kPollIntervalMs);
    auto ticks = std::make_shared<int>(0);
    connect(poll, &QTimer::timeout, this, [this, poll, ticks, target, conflict] {
        ++*ticks;
        if (!PortScanner::holder(conflict.port)) {
            poll->stop();
            poll->deleteLater();
            open(conflict.project, false);
            return;
        }
        if (*ticks == kKillTick && !conflict.holderImlet)
            signalTarget(*target, SIGKILL);
        if (*ticks < kGiveUpTick)
            return;
        poll->stop();
        poll->deleteLater();
        // Starting onto a port that is still taken only ends in a run that
        // fails to listen; saying who keeps it lets the user act.
        if (const auto holder = portHolderDescription(conflict.port, conflict.project.id)) {
            setErrorMessage(QStringLiteral("Port %1 is still in use by %2, so %3 wasn't started. Quit that "
                                           "program or start %3 on another port.")
                                .arg(conflict.port)
                                .arg(*holder, conflict.project.name));
            return;
        }
        open(conflict.project, false);
    });
    poll->start();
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
    m_portOverrides[record.id] = onPort;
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
