// Opening, starting and stopping imlets, imlet links, and the start environment.
#include "RegistryStore.h"

#include "ImletLink.h"
#include "LaunchEnvironment.h"
#include "QuietStart.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "PreviewStore.h"
#include "PhoneShare.h"
#include "DesktopOpener.h"
#include "PrivateFolder.h"
#include "WebAddress.h"
#include "XdgPaths.h"
#include "ManagedRun.h"
#include "ProcessSignals.h"
#include "StopEscalation.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long the application's end waits for its runs before SIGKILL.
constexpr std::chrono::milliseconds kTerminateGrace{300};
// The quit waits 4 seconds at most for every run to end.
const StopEscalation::Timing kStopAll{std::chrono::milliseconds(100), std::chrono::seconds(3),
                                      std::chrono::seconds(4)};

// A start script as the editor accepts it: a regular file named ".command".
bool isStartScript(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.suffix().compare(QLatin1String("command"), Qt::CaseInsensitive) == 0
        && !info.completeBaseName().isEmpty();
}

}

// ---- opening ----

QString RegistryStore::couldNotOpen(const QString &target)
{
    return QStringLiteral("Imlet could not open %1. Check the launch target in Edit Imlet.").arg(target);
}

void RegistryStore::open(const ProjectRecord &record, bool checkPorts)
{
    const LaunchKind kind = record.launch.kind;
    if (kind == LaunchKind::none)
        return;

    if (kind == LaunchKind::command && checkPorts) {
        const ManagedRun *current = run(record.id);
        if (!current || !current->isRunning()) {
            if (auto conflict = portConflict(record)) {
                setPortConflict(conflict);
                emit activationRequested();
                return;
            }
        }
    }

    // A record the save finds removed has left the list with it: nothing may
    // run that the user can neither see nor stop. A save that failed for
    // another reason only costs the opening time.
    if (!markOpened(record) && !this->record(record.id))
        return;

    const QString target = record.launch.target;
    switch (kind) {
    case LaunchKind::command:
        start(record);
        return;
    case LaunchKind::url:
        // The registry is written by other programs too: only web addresses
        // go to the desktop's opener, never another scheme.
        if (isWebAddress(target) && DesktopOpener::shared().openUrl(QUrl(target.trimmed(), QUrl::StrictMode)))
            return;
        break;
    case LaunchKind::file:
    case LaunchKind::folder:
        if (DesktopOpener::shared().openUrl(QUrl::fromLocalFile(XdgPaths::expandTilde(target))))
            return;
        break;
    case LaunchKind::none:
        return;
    }
    setErrorMessage(couldNotOpen(target));
}

void RegistryStore::start(const ProjectRecord &record)
{
    // The one-time port and the quiet mark belong to this start, whether or
    // not it gets anywhere.
    const QMap<QString, QString> environment = quietStart(record);
    const QString target = record.launch.target;
    const QString script = XdgPaths::expandTilde(target);
    const QFileInfo info(script);
    if (!info.exists()) {
        setErrorMessage(QStringLiteral("Imlet could not find %1. Check the launch target in Edit Imlet.").arg(target));
        return;
    }
    if (!isStartScript(script)) {
        setErrorMessage(couldNotOpen(target));
        return;
    }
    if (ManagedRun *current = run(record.id); current && current->isRunning())
        return;

    const QString failed = QStringLiteral("Imlet could not start %1. ").arg(record.name);
    // A script kept in Imlet's own folder runs only while nobody else can
    // have put it there.
    const QString keptIn = QFileInfo(info.canonicalFilePath()).absolutePath();
    const QString scriptsFolder = QFileInfo(startScriptsFolder()).canonicalFilePath();
    if (!scriptsFolder.isEmpty() && keptIn == scriptsFolder && !isPrivateFolder(scriptsFolder, OthersMay::read)) {
        setErrorMessage(failed + QStringLiteral("Other users can change the folder %1.").arg(startScriptsFolder()));
        return;
    }

    const QString directory = XdgPaths::expandTilde(record.projectPath);
    QString logError;
    const QString log = makeLogFile(record, &logError);
    if (log.isEmpty()) {
        setErrorMessage(failed + logError);
        return;
    }
    ManagedRun::StartResult started =
        ManagedRun::start(record.id, script, directory, environment, QUrl::fromLocalFile(log));
    if (!started.run) {
        setErrorMessage(failed + (started.error ? started.error->description() : QString()));
        return;
    }

    ManagedRun *newRun = started.run.release();
    QPointer<RegistryStore> self(this);
    QPointer<ManagedRun> weakRun(newRun);
    newRun->setOnStateChange([self, weakRun, record] {
        if (self && weakRun)
            self->handleRunChange(weakRun, record);
    });
    if (rememberedPort(record))
        newRun->setReadyDeadline(newRun->startedAt().addSecs(30));

    setRun(newRun, record.id);
    if (!m_activeLaunchIDs.contains(record.id)) {
        m_activeLaunchIDs.insert(record.id);
        emit activeLaunchIDsChanged();
    }
    recordRuns();
}

void RegistryStore::stop(const QUuid &id)
{
    if (ManagedRun *current = run(id); current && current->isRunning())
        current->stop();
}

void RegistryStore::toggle(const ProjectRecord &record)
{
    if (isStopping(record.id))
        return;
    if (m_activeLaunchIDs.contains(record.id))
        stop(record.id);
    else
        open(record, true);
}

bool RegistryStore::isRunning(const QUuid &id) const
{
    return m_activeLaunchIDs.contains(id);
}

RunState RegistryStore::runState(const QUuid &id) const
{
    return ::runState(run(id));
}

bool RegistryStore::isStopping(const QUuid &id) const
{
    const ManagedRun *current = run(id);
    return current && current->isStopping();
}

ManagedRun *RegistryStore::run(const QUuid &id) const
{
    return m_runs.value(id, nullptr);
}

void RegistryStore::setRun(ManagedRun *newRun, const QUuid &id)
{
    ManagedRun *old = m_runs.value(id, nullptr);
    if (old == newRun)
        return;
    if (old) {
        m_previewedRuns.remove(quintptr(old));
        // The run may be the one calling us from its own state change.
        old->setOnStateChange({});
        old->deleteLater();
    }
    if (newRun) {
        newRun->setParent(this);
        m_runs.insert(id, newRun);
    } else {
        m_runs.remove(id);
    }
    emit runsChanged();
}

bool RegistryStore::markOpened(const ProjectRecord &record)
{
    const QString now = timestampNow();
    return saveChange(record.id, record.name, [&now](ProjectRecord &r) { r.lastOpenedAt = now; });
}

void RegistryStore::handleRunChange(ManagedRun *changed, const ProjectRecord &record)
{
    if (run(record.id) != changed)
        return;
    emit runChanged(record.id);
    writeStatusFile();

    if (changed->isRunning()) {
        rememberPort(*changed);
        if (m_previewsEnabled && changed->detectedURL() && !m_previewedRuns.contains(quintptr(changed))) {
            m_previewedRuns.insert(quintptr(changed));
            QPointer<RegistryStore> self(this);
            QTimer::singleShot(3000, this, [self, record] {
                if (self)
                    self->capturePreview(record);
            });
        }
        return;
    }

    // A run can still report (an address printed as it ended) after its end
    // was handled; its end is handed on once.
    if (!m_activeLaunchIDs.remove(record.id))
        return;
    emit activeLaunchIDsChanged();
    m_previewedRuns.remove(quintptr(changed));
    endPhoneShare(record.id);
    if (changed->failed())
        emit runFailed(record, changed);
    recordRuns();
    if (!this->record(record.id))
        setRun(nullptr, record.id);
}

void RegistryStore::remove(const ProjectRecord &record)
{
    const QUuid id = record.id;
    stop(id);
    if (ManagedRun *current = run(id); !current || !current->isRunning())
        setRun(nullptr, id);

    // The save cleans up after this imlet as after any other that left the
    // list, and announces them all at once.
    QString stopped;
    const bool saved = saveRecords([id](QList<ProjectRecord> &records) {
        records.removeIf([id](const ProjectRecord &r) { return r.id == id; });
    }, {id}, &stopped);
    if (!saved)
        return;

    startScriptInApp(record);
    const QString removed = QStringLiteral("Removed %1").arg(record.name);
    setNotice(stopped.isEmpty() ? removed : removed + QStringLiteral("; ") + stopped);
}

void RegistryStore::terminateAllRuns()
{
    // Every group hears SIGTERM at once and gets one short wait together.
    QList<StopEscalation::Stoppable> all;
    QList<ManagedRun *> stopped;
    for (ManagedRun *each : std::as_const(m_runs)) {
        if (const std::optional<StopEscalation::Stoppable> stoppable = each->stoppableNow()) {
            all.append(*stoppable);
            stopped.append(each);
        }
    }
    StopEscalation::stopNow(all, kTerminateGrace);
    // No event loop runs any more to hear the runs end, so the record is
    // written here; a run stopped now is no leftover of this launch.
    m_runRecords.recordRunsAtQuit(stopped);
}

QList<ManagedRun *> RegistryStore::runningRuns() const
{
    QList<ManagedRun *> running;
    for (ManagedRun *run : m_runs) {
        if (run->isRunning())
            running << run;
    }
    return running;
}

void RegistryStore::stopAll(const std::function<void()> &then)
{
    // The groups are what the quit waits for; the runs themselves may be
    // released while it waits (an imlet removed meanwhile).
    QList<pid_t> groups;
    for (ManagedRun *run : runningRuns()) {
        groups << run->processGroup();
        run->stop();
    }

    // Each run's own stop has sent its SIGTERM; this one waits for all of
    // them at once. Not a child of the store: the answer to the quit must
    // come even when the store goes first.
    const auto send = [groups](int signal) {
        if (signal == SIGKILL) {
            for (const pid_t group : groups)
                ProcessSignals::signalGroup(group, SIGKILL);
        }
    };
    const auto done = [groups] { return std::none_of(groups.cbegin(), groups.cend(), ProcessSignals::groupExists); };
    StopEscalation *stopping = StopEscalation::start(send, done, kStopAll);
    QObject::connect(stopping, &StopEscalation::finished, stopping, [then](bool) {
        if (then)
            then();
    });
}

void RegistryStore::revealInFinder(const ProjectRecord &record)
{
    const QString folder = XdgPaths::expandTilde(record.projectPath);
    if (record.projectPath.isEmpty() || !QFileInfo::exists(folder)) {
        setErrorMessage(QStringLiteral("The project folder no longer exists at %1.").arg(record.projectPath));
        return;
    }
    DesktopOpener::shared().revealFile(folder);
}

void RegistryStore::revealLog(const QUuid &id)
{
    if (const ManagedRun *current = run(id))
        DesktopOpener::shared().revealFile(current->logURL().toLocalFile());
}

void RegistryStore::openChatLink(const ProjectRecord &record)
{
    if (!record.session)
        return;
    const SessionReference &session = *record.session;
    bool opened = false;
    if (session.kind == SessionLaunchKind::command) {
        // A session launcher is a start script like any other: only one that
        // passes the editor's checks is handed on.
        const QString path = XdgPaths::expandTilde(session.target);
        const QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath();
        const QString launchers = QFileInfo(m_launchers.sessionLaunchersFolder()).canonicalFilePath();
        const bool inLaunchers = !launchers.isEmpty() && folder == launchers;
        // A session launcher is a script to run, which a file opener would
        // only show in an editor: it goes to the terminal session scripts
        // run in, asked for when there is no telling.
        opened = isStartScript(path) && (!inLaunchers || isPrivateFolder(launchers, OthersMay::read));
        if (opened) {
            QPointer<RegistryStore> self(this);
            const QString provider = displayName(session.provider);
            withSessionTerminal(std::nullopt, std::nullopt, [self, path, provider](const ExternalApps::App &terminal) {
                if (self && !ExternalApps::run(path, terminal))
                    self->setErrorMessage(QStringLiteral("Imlet could not reopen this %1 session. Run the skill "
                                                         "again from that session to refresh the link.")
                                              .arg(provider));
            });
            return;
        }
    } else {
        const QUrl url(session.target, QUrl::StrictMode);
        opened = url.isValid() && !url.scheme().isEmpty() && DesktopOpener::shared().openUrl(url);
    }
    if (!opened) {
        setErrorMessage(QStringLiteral("Imlet could not reopen this %1 session. Run the skill again from that session "
                                       "to refresh the link.")
                            .arg(displayName(session.provider)));
    }
}

// ---- imlet links ----

void RegistryStore::handleImletURL(const QUrl &url)
{
    const ImletLink link = ImletLink::read(url);
    if (link.kind == ImletLink::Kind::notOurs)
        return;
    if (link.kind == ImletLink::Kind::malformed) {
        setErrorMessage(QStringLiteral("Imlet can't follow the link %1: a link to an imlet is imlet://start/ or "
                                       "imlet://open/ followed by the imlet's ID.")
                            .arg(url.toString()));
        return;
    }
    const auto found = record(link.id);
    if (!found) {
        setErrorMessage(QStringLiteral(
            "This app-menu shortcut's imlet is no longer in Imlet. Remove the shortcut from your app menu."));
        return;
    }

    if (link.kind == ImletLink::Kind::open || found->launch.kind == LaunchKind::none) {
        show(*found);
        return;
    }
    if (m_activeLaunchIDs.contains(found->id)) {
        // A second click on a running imlet brings up its page in the
        // browser, or the imlet itself while it has no address yet.
        const ManagedRun *current = run(found->id);
        if (current && current->detectedURL())
            DesktopOpener::shared().openUrl(*current->detectedURL());
        else
            show(*found);
        return;
    }
    open(*found, true);
}

void RegistryStore::show(const ProjectRecord &record)
{
    setSelectedID(record.id);
    emit showProjectRequested(record.id);
    emit activationRequested();
}

// ---- the start environment and ports ----

QMap<QString, QString> RegistryStore::quietStart(const ProjectRecord &record)
{
    std::optional<int> port = PortKeeper::usablePort(m_ports.takeOneTimePort(record.id));
    if (!port)
        port = PortKeeper::preferredPort(record);
    const EnvironmentMap environment = startEnvironment(m_launchEnvironment, port);
    if (!m_quietStarts.remove(record.id))
        return environment;
    return QuietStart::environment(environment, quietStartFolder(), QDateTime::currentDateTimeUtc());
}

void RegistryStore::markNextStartQuiet(const QUuid &id)
{
    m_quietStarts.insert(id);
}

QString RegistryStore::quietStartFolder() const
{
    return registryFolder() + QStringLiteral("/Quiet Start");
}

QString RegistryStore::startScriptsFolder() const
{
    return registryFolder() + QStringLiteral("/Start Scripts");
}

void RegistryStore::startScriptInApp(const ProjectRecord &record)
{
    if (record.launch.kind != LaunchKind::command)
        return;
    // Other programs write the registry: only a plain file that really lies
    // in Imlet's own folder is ever deleted, whatever ".." or links the
    // target's text holds.
    const QString folder = QFileInfo(startScriptsFolder()).canonicalFilePath();
    if (folder.isEmpty())
        return;
    const QString target = XdgPaths::expandTilde(record.launch.target);
    struct stat st {};
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const QFileInfo info(target);
    if (QFileInfo(info.absolutePath()).canonicalFilePath() != folder)
        return;
    QFile::remove(target);
}

// ---- hand-offs to other subsystems ----

void RegistryStore::capturePreview(const ProjectRecord &record)
{
    const ManagedRun *current = run(record.id);
    if (!m_previewsEnabled || !current || !current->isRunning() || !current->detectedURL())
        return;
    PreviewStore::shared().capture(record.id, *current->detectedURL(), previewsFolder());
}

