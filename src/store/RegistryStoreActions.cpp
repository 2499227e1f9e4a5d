// The project actions on one imlet, its terminal for session scripts, and
// its preferred port.
#include "RegistryStore.h"

#include "Defaults.h"
#include "AppLauncher.h"
#include "DesktopOpener.h"
#include "WebAddress.h"
#include "XdgPaths.h"
#include "ManagedRun.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace {

// A restart looks every 0.2 seconds whether the run has ended, and gives up
// at the 25th look, five seconds after the stop.
constexpr std::chrono::milliseconds kRestartLook{200};
constexpr int kRestartLooks = 25;

const QString kNoEditor = QStringLiteral("Choose an editor in Settings → General → Apps.");

QString editorUnavailable(const QString &name)
{
    return name + QStringLiteral(" isn't available. Choose another editor in Settings.");
}

// The extension as the desktop's file types know it: nothing for a name
// without a dot, or whose only dot begins it (".bashrc").
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the last dot counts: "archive.tar.gz" gives "gz". No dot gives -1 and ".bashrc" gives
    // 0, both caught by the test below, while "notes." has its dot at 5 and yields an empty
    // extension from mid(6).
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

}

// Empty both when nothing is selected and when record() finds nothing under the selected ID, so a
// caller cannot tell the two apart from the result.
std::optional<ProjectRecord> RegistryStore::selectedRecord() const
{
    if (!m_selectedID)
        return std::nullopt;
    return record(*m_selectedID);
}

// What the main button does follows the state of the run: start it when idle, open its page when
// it has reported an address, and otherwise show its output.
void RegistryStore::primaryAction(const ProjectRecord &record)
{
    if (!isRunning(record.id)) {
        open(record, true);
        return;
    }
    if (const ManagedRun *current = run(record.id); current && current->detectedURL()) {
        DesktopOpener::shared().openUrl(*current->detectedURL());
        return;
    }
    // Selected before the signal goes out, so that whoever answers it already finds this record as
    // the selection.
    setSelectedID(record.id);
    emit showOutputRequested(record.id);
}

void RegistryStore::restart(const ProjectRecord &record)
{
    // Only a command with a live run has something to stop and wait for. Everything else is simply
    // opened, and no timer is made.
    ManagedRun *current = run(record.id);
    if (record.launch.kind != LaunchKind::command || !current || !current->isRunning()) {
        open(record, true);
        return;
    }
    stop(record.id);

    // Each restart gets a number of its own, so a second one begun during a wait adds an entry to
    // m_restartWaits instead of replacing a timer that is still in use.
    const quint64 key = ++m_restartsBegun;
    // The map owns the timer; this plain pointer serves only to set it up below and must not be
    // kept beyond the erase in finish.
    WatchTimer *poll = m_restartWaits.emplace(key, m_timerMaker()).first->second.get();
    auto looks = std::make_shared<int>(0);
    // The wait's timer may not go while it calls back; it goes right after.
    const auto finish = [this, key] {
        // Stopped at once, because the entry itself stays in the map until the queued erase runs
        // and must not tick again before then.
        m_restartWaits.at(key)->stop();
        QMetaObject::invokeMethod(this, [this, key] { m_restartWaits.erase(key); }, Qt::QueuedConnection);
    };
    // The callback runs after this method has returned, when the caller's record may be gone, so
    // it holds copies of the ID and the name and not the reference.
    const QUuid id = record.id;
    const QString name = record.name;
    poll->setCallback([this, looks, id, name, finish] {
        Q_ASSERT(QThread::currentThread() == thread());
        ++*looks;
        // Looked up afresh at each look: the pointer from before the stop may no longer be valid.
        // A run that is no longer found counts as ended.
        const ManagedRun *now = run(id);
        const bool running = now && now->isRunning();
        // A run that ends after half a second is seen as ended at look 3, at about 0.6 seconds,
        // and goes on to the start. One still running at look 25 passes this test too, since 25 is
        // not below 25, and gets the error message below.
        if (running && *looks < kRestartLooks)
            return;
        // The wait is over for both outcomes from here on, so it is ended before either the
        // message or the new start.
        finish();
        if (running) {
            setErrorMessage(name + QStringLiteral(" didn't stop within 5 seconds, so it wasn't restarted. Try Stop again."));
            return;
        }
        // The editor, the helper or an AI tool may have changed the record
        // during the wait: the start takes it as the registry has it now, and
        // one removed meanwhile does not start at all.
        reloadIfChanged();
        if (const std::optional<ProjectRecord> latest = this->record(id))
            open(*latest, false);
    });
    poll->start(kRestartLook, true);
}

// Gives the folder with its tilde expanded, or sets the error message itself and gives nothing.
// Callers therefore just return on an empty result; a second message from them would replace the
// more exact one.
std::optional<QString> RegistryStore::projectFolder(const ProjectRecord &record)
{
    const QString folder = XdgPaths::expandTilde(record.projectPath);
    if (!folder.isEmpty() && QFileInfo::exists(folder))
        return folder;
    if (!record.projectPath.isEmpty())
        setErrorMessage(QStringLiteral("The project folder no longer exists at ") + record.projectPath + u'.');
    else
        setErrorMessage(record.name + QStringLiteral(" has no project folder."));
    return std::nullopt;
}

void RegistryStore::openInEditor(const ProjectRecord &record)
{
    const std::optional<QString> folder = projectFolder(record);
    if (!folder)
        return;
    const std::optional<ExternalApps::App> editor = ExternalApps::currentEditor();
    if (!editor) {
        setErrorMessage(kNoEditor);
        return;
    }
    if (!ExternalApps::open(*folder, editor))
        setErrorMessage(editorUnavailable(editor->name));
}

void RegistryStore::openInEditor(const ProjectRecord &record, const ExternalApps::App &app)
{
    const std::optional<QString> folder = projectFolder(record);
    if (!folder)
        return;
    // Remembered before the attempt to open, so the choice stays as the preferred editor even when
    // this launch fails.
    Defaults::shared().setValue(ExternalApps::editorKey, app.id);
    if (!ExternalApps::open(*folder, app))
        setErrorMessage(app.name + QStringLiteral(" isn't available."));
}

// Opens the launch target, not the project folder as openInEditor does. An editor passed in also
// becomes the preferred one; without one the current preference is used, and having none ends in a
// message.
void RegistryStore::open(const ProjectRecord &record, const std::optional<ExternalApps::App> &editor)
{
    std::optional<ExternalApps::App> chosen = editor;
    if (editor) {
        Defaults::shared().setValue(ExternalApps::editorKey, editor->id);
    } else {
        chosen = ExternalApps::currentEditor();
        if (!chosen) {
            setErrorMessage(kNoEditor);
            return;
        }
    }
    if (!ExternalApps::open(record.launch.target, chosen))
        setErrorMessage(editorUnavailable(chosen->name));
}

// Serves files and web addresses only. The other kinds return before anything is marked as opened
// or launched.
void RegistryStore::launchURL(const ProjectRecord &record, const QString &application)
{
    const QString target = record.launch.target;
    QUrl location;
    switch (record.launch.kind) {
    case LaunchKind::file:
        // Made absolute because a relative target would mean something else to a program started
        // in another working directory.
        location = QUrl::fromLocalFile(QFileInfo(XdgPaths::expandTilde(target)).absoluteFilePath());
        break;
    case LaunchKind::url:
        // The registry is written by other programs too: no scheme but the
        // web's reaches another application.
        if (!isWebAddress(target)) {
            setErrorMessage(couldNotOpen(target));
            return;
        }
        // Trimmed here because the record keeps the target as it was written; in strict mode QUrl
        // would not repair stray characters by itself.
        location = QUrl(target.trimmed(), QUrl::StrictMode);
        break;
    case LaunchKind::command:
    case LaunchKind::folder:
    case LaunchKind::none:
        return;
    }
    // What another program removed meanwhile is not opened.
    if (!markOpened(record) && !this->record(record.id))
        return;

    AppLauncher &launcher = AppLauncher::shared();
    // An absolute path that is not a .desktop file is taken as an executable and started directly.
    // A desktop ID, or the full path of a .desktop file, goes to launchEntry instead.
    if (application.startsWith(QLatin1Char('/')) && !application.endsWith(QLatin1String(".desktop"))) {
        // A bare executable gets a plain path for a local file, since not every program
        // understands file URLs. A web address is passed fully encoded, so a space in it arrives
        // as %20.
        const QString argument = location.isLocalFile() ? location.toLocalFile()
                                                        : location.toString(QUrl::FullyEncoded);
        launcher.startDetached(application, {argument}, QString(), nullptr);
        return;
    }
    launcher.launchEntry(application, {location}, nullptr);
}

void RegistryStore::openFile(const ProjectRecord &record)
{
    const QString path = XdgPaths::expandTilde(record.launch.target);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        setErrorMessage(QStringLiteral("The file no longer exists at ") + record.launch.target + u'.');
        return;
    }
    DesktopOpener::shared().revealFile(QFileInfo(path).absoluteFilePath());
}

void RegistryStore::openInTerminal(const ProjectRecord &record)
{
    const std::optional<QString> folder = projectFolder(record);
    if (!folder)
        return;
    // Three sources in order of preference: the terminal chosen in the settings, the one the
    // sessions point to, and the system's own. The later ones are asked only while there is still
    // no answer.
    std::optional<ExternalApps::App> terminal = ExternalApps::currentTerminal();
    if (!terminal)
        terminal = sessionTerminal(record.primarySession());
    if (!terminal)
        terminal = ExternalApps::systemTerminal();
    if (!ExternalApps::open(*folder, terminal))
        setErrorMessage(QStringLiteral("Your terminal app isn't available."));
}

// Collects the apps named by the sessions of all imlets, most recent first, and leaves the choice
// among them to ExternalApps::terminal, together with the preferred terminal and the app of the
// given session.
std::optional<ExternalApps::App> RegistryStore::sessionTerminal(const std::optional<SessionEntry> &session) const
{
    // Other programs write these dates, not always in one form: they are
    // ordered by the instant they name, newest first, and those that name
    // none come last, in text order.
    struct Recorded {
        // The pair compares by its first number and then by its second, so the second decides only
        // between dates whose first numbers are equal.
        std::optional<std::pair<qint64, int>> instant;
        QList<uint> text;
        QString app;
    };
    QList<Recorded> recorded;
    for (const ProjectRecord &r : m_projects) {
        for (const SessionEntry &each : r.allSessions()) {
            if (!each.app)
                continue;
            recorded << Recorded{instantOrderKey(each.updatedAt), textOrderKey(each.updatedAt), *each.app};
        }
    }
    // The order must stay consistent for the sort to be defined: two instants compare with each
    // other, an instant goes before a missing one, and only two missing ones compare by text.
    // Equal entries keep the order in which the projects and their sessions list them.
    std::stable_sort(recorded.begin(), recorded.end(), [](const Recorded &a, const Recorded &b) {
        if (a.instant && b.instant)
            return *a.instant > *b.instant;
        if (a.instant || b.instant)
            return a.instant.has_value();
        return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end());
    });
    QStringList candidates;
    for (const Recorded &each : std::as_const(recorded))
        candidates << each.app;
    return ExternalApps::terminal(ExternalApps::currentTerminal(), session ? session->app : std::nullopt, candidates,
                                  ExternalApps::scriptTerminals());
}

// The action may run before this returns, or only later once the question is answered. Callers
// must not rely on it having run, and what they pass may not hold references to their own locals.
void RegistryStore::withSessionTerminal(const std::optional<SessionEntry> &session,
                                        const std::optional<ExternalApps::App> &terminal,
                                        const std::function<void(const ExternalApps::App &)> &action,
                                        const std::function<void()> &cancelled)
{
    if (terminal) {
        action(*terminal);
        return;
    }
    if (const std::optional<ExternalApps::App> chosen = sessionTerminal(session)) {
        action(*chosen);
        return;
    }
    // Both callbacks travel with the question, under an ID of its own, so whichever answer comes
    // can be carried out after the caller has long returned.
    setTerminalQuestion(TerminalQuestion{QUuid::createUuid(), action, cancelled});
}

// ---- ports ----

QList<RegistryStore::PortClash> RegistryStore::portClashes(const QUuid &id) const
{
    QList<PortClash> clashes;
    for (const ProjectRecord &r : m_projects) {
        if (r.id == id)
            continue;
        const ManagedRun *other = run(r.id);
        if (other && other->isRunning() && !other->listeningPorts().isEmpty())
            clashes << PortClash{r, other->listeningPorts()};
    }
    return clashes;
}

void RegistryStore::changePort(const ProjectRecord &record, std::optional<int> port)
{
    // No port is a value too: it clears the preference. The record stores 64-bit numbers, hence
    // the widening from int.
    const std::optional<qint64> preferred = port ? std::optional<qint64>(*port) : std::nullopt;
    if (!saveChange(record.id, record.name, [preferred](ProjectRecord &r) { r.preferredPort = preferred; }, true,
                    true))
        return;
    // An idle imlet needs nothing more, as its next start reads the saved port. A running one
    // keeps the old port until it is restarted.
    if (!isRunning(record.id))
        return;
    // The record passed in still has the old port, so the restart takes the one just saved.
    if (const std::optional<ProjectRecord> changed = this->record(record.id))
        restart(*changed);
}

bool isPageFile(const QString &path)
{
    static const QSet<QString> known{
        QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("md"),  QStringLiteral("json"),
        QStringLiteral("css"),  QStringLiteral("js"),  QStringLiteral("ts"),  QStringLiteral("py"),
        QStringLiteral("txt"),  QStringLiteral("csv"), QStringLiteral("yaml"), QStringLiteral("yml"),
        QStringLiteral("xml"),  QStringLiteral("swift"),
    };
    // Lowercased because the list holds lowercase names only: "NOTES.MD" has to match "md".
    const QString extension = extensionOf(path).toLower();
    if (known.contains(extension))
        return true;
    if (extension.isEmpty())
        return false;
    // Source files of most languages are kinds of plain text to the shared
    // MIME database.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    // The lookup goes by a made-up name such as "file.cpp", so the file is never read and need not
    // exist. An unknown extension comes back as the default binary type and is refused; C++ source
    // inherits text/plain and is accepted, while "png" is an image and is not.
    return type.isValid() && !type.isDefault() && type.inherits(QStringLiteral("text/plain"));
}

// Only a command with a project folder has an environment to check; for the rest the empty result
// means "not applicable" and not "nothing wrong".
std::optional<EnvCheck::Report> RegistryStore::envReport(const ProjectRecord &record) const
{
    if (record.projectPath.isEmpty() || record.launch.kind != LaunchKind::command)
        return std::nullopt;
    const QString folder = XdgPaths::expandTilde(record.projectPath);
    if (m_launchEnvironment)
        return EnvCheck::check(folder, *m_launchEnvironment);
    return EnvCheck::check(folder);
}
