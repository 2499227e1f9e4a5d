#pragma once

#include "AskAI.h"
#include "CLIOutcome.h"
#include "CommitDistance.h"
#include "EnvCheck.h"
#include "ProjectRecord.h"
#include "ProjectRegistry.h"
#include "RegistryCodec.h"
#include "RegistryFile.h"
#include "RunRecords.h"
#include "RunState.h"
#include "SafetyCopies.h"
#include "SharingCenter.h"
#include "AtomicFile.h"
#include "OutsideRun.h"
#include "OutsideRunWatch.h"
#include "PortKeeper.h"
#include "PortScanner.h"
#include "ExternalApps.h"
#include "TerminalQuestion.h"
#include "FeedbackNote.h"
#include "LauncherFiles.h"
#include "Viewer.h"
#include "Visit.h"
#include "StatusPublisher.h"
#include "WatchTimer.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class ManagedRun;
class PhoneShare;
struct PhoneDevice;
class RegistryWatcher;

// The one observable store of the application: the imlets as read from the
// registry file, the selection, the one error text and the one notice the
// main window shows, the runs, and what other subsystems attach to imlets.
// It lives on the main thread and is changed only there. Each concern past
// the registry itself belongs to a part the store owns (RunRecords,
// LauncherFiles, StatusPublisher, OutsideRunWatch, PortKeeper); the
// operations stay here, so callers see one face.
class RegistryStore : public QObject
{
    Q_OBJECT

    // The published state. Views read it under these names; where the C++
    // accessor of the same name returns a typed value QML cannot read, the
    // property reads the value's QML form from the accessor named
    // "<name>ForQml" (see QmlValues). Each signal comes only when the value
    // changed.
    Q_PROPERTY(QVariantList projects READ projectsForQml NOTIFY projectsChanged)
    Q_PROPERTY(QString selectedID READ selectedIDText WRITE setSelectedIDText NOTIFY selectedIDChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QVariant terminalQuestion READ terminalQuestionForQml NOTIFY terminalQuestionChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(QVariant dockGuide READ dockGuideForQml NOTIFY dockGuideChanged)
    Q_PROPERTY(QVariant portConflict READ portConflictForQml NOTIFY portConflictChanged)
    Q_PROPERTY(QVariantMap outsideRuns READ outsideRunsForQml NOTIFY outsideRunsChanged)
    Q_PROPERTY(QVariantMap phoneShares READ phoneSharesForQml NOTIFY phoneSharesChanged)
    Q_PROPERTY(QVariantMap presence READ presenceForQml NOTIFY presenceChanged)
    Q_PROPERTY(QVariantMap feedbackNotes READ feedbackNotesForQml NOTIFY feedbackNotesChanged)
    Q_PROPERTY(QVariantList leftovers READ leftoversForQml NOTIFY leftoversChanged)
    Q_PROPERTY(QStringList activeLaunchIDs READ activeLaunchIDsForQml NOTIFY activeLaunchIDsChanged)
    Q_PROPERTY(QVariantMap runs READ runsForQml NOTIFY runsChanged)
    // The sharing center; null while sharing is not there.
    Q_PROPERTY(SharingCenter *sharingCenter READ sharing NOTIFY sharingCenterChanged)

public:
    struct DockGuide {
        ProjectRecord project;
        QString launcher;

        bool operator==(const DockGuide &) const = default;
    };
    using Leftover = RunRecords::Leftover;
    using RecordedRun = RunRecords::RecordedRun;
    using PortConflict = PortKeeper::Conflict;

    // A store just made has read nothing and watches nothing, so whoever
    // makes it can connect to its signals before anything happens.
    explicit RegistryStore(const QString &registryPath, QObject *parent = nullptr);
    ~RegistryStore() override;

    // Points the link previews at their folder, loads the registry and the
    // feedback notes, watches the registry's folder, takes the leftovers of
    // the last launch, ends every run when the application quits and begins
    // capturing the login shell's environment. Later calls do nothing.
    void start();

    // The registry file the application uses (which also moves the folder of
    // the former name on first use).
    static QString defaultRegistryPath();

    // Published state.
    const QList<ProjectRecord> &projects() const { return m_projects; }
    QStringList projectNames() const;
    std::optional<ProjectRecord> record(const QUuid &id) const;

    std::optional<QUuid> selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid> &id);
    QString selectedIDText() const;
    void setSelectedIDText(const QString &text);

    QString errorMessage() const { return m_errorMessage; }
    // How many errors and port conflicts were reported so far, the same text
    // again included, so a caller can tell whether an operation it made
    // reported one even when the window already shows it.
    quint64 errorReports() const { return m_errorReports; }
    quint64 portConflictReports() const { return m_portConflictReports; }
    void setErrorMessage(const QString &message);
    Q_INVOKABLE void dismissError();

    // A notice shows for this long after it was set, or after a newer one.
    static constexpr std::chrono::milliseconds noticeLifetime{3000};
    QString notice() const { return m_notice; }
    void setNotice(const QString &notice);
    Q_INVOKABLE void dismissNotice();
    // Calls `expire` once, `delay` from now, on the store's thread. Tests put
    // in their own, so that they decide when a notice's time is up.
    using NoticeTimer = std::function<void(std::chrono::milliseconds delay, std::function<void()> expire)>;
    void setNoticeTimer(NoticeTimer timer);
    // Where the timers of the store's own waits come from (a restart's wait
    // for its run to end): QTimers, or a test's clock.
    void setTimerMaker(WatchTimerMaker maker);

    const std::optional<TerminalQuestion> &terminalQuestion() const { return m_terminalQuestion; }
    // Replacing or clearing an unanswered question cancels it.
    void setTerminalQuestion(const std::optional<TerminalQuestion> &question);
    // The user picked `terminal`: the question goes, and its action runs.
    void answerTerminalQuestion(const ExternalApps::App &terminal);
    const std::optional<DockGuide> &dockGuide() const { return m_dockGuide; }
    void setDockGuide(const std::optional<DockGuide> &guide);
    const std::optional<PortConflict> &portConflict() const { return m_portConflict; }
    void setPortConflict(const std::optional<PortConflict> &conflict);
    const QMap<QUuid, OutsideRun> &outsideRuns() const { return m_outsideRuns; }
    void setOutsideRuns(const QMap<QUuid, OutsideRun> &runs);
    const QMap<QUuid, PhoneShare *> &phoneShares() const { return m_phoneShares; }
    const QMap<QUuid, QMap<QString, Visit>> &presence() const { return m_presence; }
    const QMap<QUuid, QList<FeedbackNote>> &feedbackNotes() const { return m_feedbackNotes; }
    const QList<Leftover> &leftovers() const { return m_leftovers; }
    void setLeftovers(const QList<Leftover> &leftovers);
    const QSet<QUuid> &activeLaunchIDs() const { return m_activeLaunchIDs; }
    const QMap<QUuid, ManagedRun *> &runs() const { return m_runs; }

    // The published state as QML reads it: ids as their upper-case text,
    // maps keyed by that text, what is absent undefined.
    QVariantList projectsForQml() const;
    QVariant terminalQuestionForQml() const;
    QVariant dockGuideForQml() const;
    QVariant portConflictForQml() const;
    QVariantMap outsideRunsForQml() const;
    QVariantMap phoneSharesForQml() const;
    QVariantMap presenceForQml() const;
    QVariantMap feedbackNotesForQml() const;
    QVariantList leftoversForQml() const;
    // Sorted, so that the same set always reads the same.
    QStringList activeLaunchIDsForQml() const;
    QVariantMap runsForQml() const;

    // Unpublished state other subsystems use.
    // The imlet's next start opens no web page on this computer.
    void markNextStartQuiet(const QUuid &id);
    // Takes back a quiet start the start it was meant for never used.
    void clearQuietStart(const QUuid &id);
    SharingCenter *sharing() const;
    void setSharing(SharingCenter *center);
    // Icon bytes sharing has looked up, by key; nothing where there is none.
    const QMap<QString, std::optional<QByteArray>> &sharedIcons() const { return m_sharedIcons; }
    void rememberSharedIcon(const QString &key, const std::optional<QByteArray> &icon);
    // A viewer was seen at `at`; an existing visit's last-seen time moves
    // only once 10 seconds have passed since it last did. In memory only.
    void recordVisit(const QUuid &projectID, const QString &key, const QString &name,
                     const std::optional<QString> &detail, bool viaPhone, const QDateTime &at);
    // The imlet's viewers as they stand at `now`: phones, then people who
    // hold access or visited, in the activity card's order. Reads only.
    QList<Viewer> viewers(const QUuid &projectID, const QDateTime &now) const;
    // Feedback notes (RegistryStoreFeedback.cpp). A viewer's note, kept
    // with its picture as "<UUID>.jpg" in the feedback folder when `image`
    // is a JPEG or PNG of at most 512 KB that decodes within 64 MB; other
    // bytes are dropped and the note kept. Every change saves notes.json.
    void receiveFeedback(const QUuid &imletID, const QString &from, const std::optional<QString> &mac,
                         const QString &note, const QDateTime &receivedAt, const std::optional<QByteArray> &image);
    // Writes every note, oldest first. A notes file that could not be read
    // when loading is first moved aside as
    // "notes.json.unreadable-<yyyyMMdd'T'HHmmss'Z'>"; while it cannot be
    // moved, nothing is written over it.
    void saveFeedback();
    void removeFeedback(const FeedbackNote &note);
    // The note's picture file: only "<its id>.jpg" in the feedback folder,
    // whatever else notes.json names.
    std::optional<QString> feedbackImagePath(const FeedbackNote &note) const;
    // Read anew from its file on every call; null without a picture.
    QImage feedbackImage(const FeedbackNote &note) const;
    QList<FeedbackNote> unsentFeedback(const ProjectRecord &record) const;
    // The notes fenced as data quoted from other people.
    QString feedbackPrompt(const ProjectRecord &record, const QList<FeedbackNote> &notes, bool withContext) const;
    // The prompt sendFeedbackToAI would hand over now: the short one to a
    // session it resumes, else the full one; empty without unsent notes.
    QString feedbackHandOverPrompt(const ProjectRecord &record, bool resume) const;
    // Hands the unsent notes to the imlet's AI tool (a resumed session when
    // `resume` is set and one can be, else a new one), and marks them sent
    // only when the hand-off handed them over or copied them. Without
    // unsent notes nothing happens and nothing is saved.
    void sendFeedbackToAI(const ProjectRecord &record, bool resume);
    Q_INVOKABLE void sendFeedbackToAI(const QString &id, bool resume);
    bool previewsEnabled() const { return m_previewsEnabled; }
    void setPreviewsEnabled(bool enabled);
    const std::optional<QMap<QString, QString>> &launchEnvironment() const { return m_launchEnvironment; }
    // For tests: the login environment as if it had been captured.
    void setLaunchEnvironment(const std::optional<QMap<QString, QString>> &environment)
    {
        m_launchEnvironment = environment;
    }
    // For tests: the desktop ids the tools' desktop apps are looked for
    // under, in place of the known ones (there are none for Linux).
    void setToolDesktopIDs(const std::optional<QStringList> &ids) { m_toolDesktopIDs = ids; }
    bool isRegistryUnreadable() const { return m_registryUnreadable; }
    std::optional<FileStamp> lastModified() const { return m_lastModified; }

    // Places beside the registry file.
    QString registryPath() const { return m_registryPath; }
    QString registryFolder() const;
    QString linkPreviewFolder() const;
    QString previewsFolder() const;
    QString feedbackFolder() const;
    QString safetyCopiesFolder() const;
    QString shortcutsDirectory() const { return m_launchers.shortcutsDirectory(); }
    QStringList legacyShortcutDirectories() const { return m_launchers.legacyShortcutDirectories(); }

    // Loading and saving.
    void rememberSelection();
    void load();
    void reloadIfChanged();
    std::optional<FileStamp> fileModificationDate() const;
    static void sortRecords(QList<ProjectRecord> &records);
    // The read-change-write cycle under the registry's lock; true when the
    // change was written.
    bool save(const std::function<void(QList<ProjectRecord> &)> &mutate);
    // Record saves. Other programs change the registry while a copy of a
    // record is held, so none of them writes a copy back: each applies its
    // change to the record as read under the lock, and what another program
    // wrote meanwhile into the rest of it (a session it added) stays. Each
    // is true when it was written, and fails with an error when another
    // program removed the record, which it never brings back. With `select`
    // the record becomes the selection even when the save is refused.
    //
    // A whole record as an editor saves it: the fields in which `edited`
    // (its session launcher written, its icon copied in) differs from
    // `original`, the copy the edit began with, are written into the record
    // as read under the lock; the others stay as the file has them.
    bool save(const ProjectRecord &edited, const ProjectRecord &original, bool stampUpdated = true, bool select = true);
    // The same, taking the store's own copy as the one the caller began
    // with; a record the store does not list is added. A caller that holds
    // its copy across reloads (an editor) passes its original instead.
    bool save(const ProjectRecord &record, bool stampUpdated = true, bool select = true);
    // One change to one record, as `change` makes it to the record read
    // under the lock; `name` is what an error calls the imlet.
    bool saveChange(const QUuid &id, const QString &name, const std::function<void(ProjectRecord &)> &change,
                    bool stampUpdated = false, bool select = false);
    Q_INVOKABLE void toggleFavorite(const QString &id);
    void toggleFavorite(const ProjectRecord &record);

    void loadFeedback();

    // Safety copies.
    void makeSafetyCopy(bool force);
    QStringList safetyCopyURLs() const;
    QList<SafetyCopy> safetyCopies() const;
    void restore(const SafetyCopy &copy);

    // A project folder that moved.
    bool isFolderMissing(const ProjectRecord &record) const;
    void askRelink(const ProjectRecord &record);
    bool relink(const ProjectRecord &record, const QString &folder);
    Q_INVOKABLE void relink(const QString &id, const QUrl &folder);

    // Opening, starting and stopping.
    void open(const ProjectRecord &record, bool checkPorts);
    void start(const ProjectRecord &record);
    void stop(const QUuid &id);
    void toggle(const ProjectRecord &record);
    bool isRunning(const QUuid &id) const;
    RunState runState(const QUuid &id) const;
    bool isStopping(const QUuid &id) const;
    ManagedRun *run(const QUuid &id) const;
    // Makes `run` (owned by the store from now on) the imlet's run; nullptr removes it.
    void setRun(ManagedRun *run, const QUuid &id);
    // Stamps the opening time; false when it was not written.
    bool markOpened(const ProjectRecord &record);
    void remove(const ProjectRecord &record);
    // Ends every live run at once; the application is about to quit.
    void terminateAllRuns();
    // Shows the project folder in the file manager.
    void revealInFinder(const ProjectRecord &record);
    void revealLog(const QUuid &id);
    void openChatLink(const ProjectRecord &record);

    // Project actions: what Return, a click, the menus and quick open do to
    // one imlet. Each reports a failure in errorMessage.
    //
    // The listed record whose id is the selection.
    std::optional<ProjectRecord> selectedRecord() const;
    // Starts or opens a stopped imlet (ports checked); shows a running one's
    // address in the browser, or else its output (showOutputRequested). It
    // never stops one.
    void primaryAction(const ProjectRecord &record);
    // Stops a running command imlet and starts it again once its run has
    // ended, as the registry has it by then; gives up after five seconds.
    // Anything else is opened.
    void restart(const ProjectRecord &record);
    // The record's project folder, "~" expanded, while something is there;
    // nothing, with the message set, otherwise.
    std::optional<QString> projectFolder(const ProjectRecord &record);
    // The project folder in the editor chosen in the settings.
    void openInEditor(const ProjectRecord &record);
    // The project folder in `app`, which becomes the chosen editor even when
    // it cannot open it.
    void openInEditor(const ProjectRecord &record, const ExternalApps::App &app);
    // The launch target in `editor` (then the chosen one), or in the chosen
    // editor.
    void open(const ProjectRecord &record, const std::optional<ExternalApps::App> &editor);
    // The launch target, a file or a web address, opened with the
    // application (a desktop id, or the path of a .desktop file or program).
    void launchURL(const ProjectRecord &record, const QString &application);
    // Shows the launch target's file in the file manager.
    void openFile(const ProjectRecord &record);
    // The project folder in the chosen terminal, else the one the imlet's
    // latest session was recorded in, else Terminal.
    void openInTerminal(const ProjectRecord &record);
    // The terminal session scripts run in: the settings' choice, else the
    // one `session` or, newest first, any session was recorded in; nothing
    // when the user must be asked.
    std::optional<ExternalApps::App> sessionTerminal(const std::optional<SessionEntry> &session = std::nullopt) const;
    // Runs `action` with `terminal`, else with sessionTerminal(session); when
    // there is none, publishes a terminalQuestion whose answer runs it, and
    // which calls `cancelled` when it goes unanswered.
    void withSessionTerminal(const std::optional<SessionEntry> &session,
                             const std::optional<ExternalApps::App> &terminal,
                             const std::function<void(const ExternalApps::App &)> &action,
                             const std::function<void()> &cancelled = {});

    // A session's changes and commit (RegistryStoreSessionChanges.cpp).
    //
    // How far the session's folder has come since its commit, told to `done`
    // on `context`'s thread; nothing when no distance can be told.
    void commitDistance(const SessionEntry &session, const ProjectRecord &record, QObject *context,
                        std::function<void(std::optional<CommitDistance>)> done) const;
    // Shows git's view of the session's changes in a terminal: all since its
    // commit (`sinceThen`) or those of this session. The terminal is never
    // asked for: without one, the desktop's default terminal. Nothing
    // happens for a session without a usable commit.
    void showChanges(const SessionEntry &session, const ProjectRecord &record, bool sinceThen);
    // The usable commit of the session before `session` to compare with.
    static std::optional<QString> previousCommit(const SessionEntry &session, const ProjectRecord &record);

    // What the record's project folder lacks of the settings its example
    // file names, for a command imlet with a folder; checked against the
    // login environment, or this process's while that is not captured yet.
    std::optional<EnvCheck::Report> envReport(const ProjectRecord &record) const;
    // The environment for one start of the record's start script.
    QMap<QString, QString> quietStart(const ProjectRecord &record);
    // Deletes the record's start script when Imlet keeps it itself.
    void startScriptInApp(const ProjectRecord &record);
    QString startScriptsFolder() const;
    QString quietStartFolder() const;

    // Kept start scripts and chat links.
    //
    // The record's start script lies in Imlet's "Start Scripts" folder itself,
    // as the folders are, whatever ".." or links the target's text holds.
    bool isStartScriptInApp(const ProjectRecord &record) const;
    // The record's start script is one Imlet wrote into the project folder
    // and left as it wrote its head: a plain file whose line 2 begins with
    // Imlet's marker and whose line 3 is Imlet's own change to the script's
    // folder. Only such a script is offered to move.
    bool canMoveStartScriptIntoApp(const ProjectRecord &record) const;
    // Moves that script into "Start Scripts", its lines after the head as
    // they are; the old file goes only once the new one reads back right and
    // the record points at it. Reports in errorMessage or the notice.
    void moveStartScriptIntoApp(const ProjectRecord &record);
    enum class ChatLinkError { notAChat };
    static QString description(ChatLinkError error);
    // Attaches a conversation link of Claude's web chat or of ChatGPT to the
    // imlet as a session, or refreshes the session that has the link
    // already. Nothing happens for an imlet that is no longer listed.
    std::optional<ChatLinkError> addChatLink(const QString &link, const QString &title, const ProjectRecord &record);

    // Edits of an imlet's session history (RegistryStoreSessionHistory.cpp).
    // Each takes the record as the file has it under the lock, its sessions
    // as allSessions() orders them, stores the changed list, keeps the
    // record's updatedAt and selects it. An imlet the store no longer lists
    // is left alone.
    //
    // The trimmed note, or none when nothing is left of it, for the first
    // session with the session's id.
    void setNote(const QString &note, const SessionEntry &session, const ProjectRecord &record);
    // Removes the first session with the session's id and returns where it
    // was; nothing when none matched or nothing was written. A history left
    // empty also loses the record's legacy session, which would otherwise
    // show again in its place.
    std::optional<qsizetype> removeSession(const SessionEntry &session, const ProjectRecord &record);
    // Puts a session back (the undo of a removal) at `position`, clamped to
    // the list; a session whose id is listed already is not added again.
    void insertSession(const SessionEntry &session, qsizetype position, const ProjectRecord &record);

    // Handing a failed run, or further work, to the AI tool the imlet was
    // made with (RegistryStoreFailure.cpp). Output goes to the tool masked
    // (SecretMask) and fenced as data; a session is resumed only when its id
    // passes the resume check.
    AskAI::Tool aiTool(const ProjectRecord &record) const;
    bool canContinueSession(const ProjectRecord &record) const;
    // "Continue in …" when the tool's session can be resumed, else "Open in …".
    QString continueLabel(const ProjectRecord &record, AskAI::Tool tool) const;
    Q_INVOKABLE QString continueLabel(const QString &id) const;
    // The whole text handed to the tool about a failed run.
    QString failurePrompt(const ProjectRecord &record, const QString &output, std::optional<int> exitStatus,
                          const std::optional<QUrl> &address, const std::optional<EnvCheck::Report> &report,
                          bool includeSessions) const;
    QString continuationPrompt(const ProjectRecord &record) const;
    // The failure banner's action: the imlet's run handed to its tool, by
    // resuming its session when `resume` is set and it can be resumed, else
    // in a new chat. Nothing happens without a run.
    void fixWithAI(const ProjectRecord &record, bool resume);
    Q_INVOKABLE void fixWithAI(const QString &id, bool resume);
    // Delivers a prompt labelled `label` ("Error", "Notes"): to the resumed
    // session, to the tool's program in a terminal, or on the clipboard.
    // True when it handed the prompt over or copied it; while the terminal
    // is still to be chosen, true as well, since a cancelled question or a
    // terminal that then fails leaves the prompt on the clipboard. False
    // when nothing was handed: no usable project folder, or a tool that
    // could not be started.
    bool askToolToFix(const ProjectRecord &record, bool resume, const QString &label, const QString &resumePrompt,
                      const QString &newChatPrompt);
    // The detail page's continue button.
    void newChatWithContext(const ProjectRecord &record, AskAI::Tool tool);
    // Starts the tool's program in `folder` with `prompt` in the terminal; false,
    // with errorMessage set, when it could not.
    bool startTool(const ExternalApps::App &terminal, AskAI::Tool tool, const QString &executable,
                   const QString &folder, const QString &prompt);

    // Session actions (RegistryStoreSessions.cpp): each terminal action is a
    // script in terminalScriptsFolder() opened in a terminal; failures go to
    // errorMessage.
    //
    // "Terminal Scripts" beside the registry file.
    QString terminalScriptsFolder() const;
    // The session's recorded folder ("~" expanded) while something is
    // there, else the record's project folder.
    QString sessionFolder(const SessionEntry &session, const ProjectRecord &record) const;
    // Continues the record's latest session, or reopens its older single
    // session reference when it has no other.
    void resume(const ProjectRecord &record);
    // Resumes the session: Claude Code in a script, Codex through its link
    // when a handler for it is registered and else in a script, a web chat
    // through its link. With a prompt (Claude Code only) true once the
    // terminal started with it, or while the terminal question is pending;
    // a question cancelled or a hand-off that fails after it puts the prompt
    // on the clipboard. False otherwise, and the caller copies the prompt.
    // An id that fails the resume check opens and writes nothing.
    bool resumeInTerminal(const SessionEntry &session, const ProjectRecord &record,
                          const std::optional<QString> &prompt = std::nullopt,
                          const std::optional<ExternalApps::App> &terminal = std::nullopt);
    // The command that resumes the session, for the clipboard.
    std::optional<QString> resumeCommand(const SessionEntry &session, const ProjectRecord &record) const;
    // A new chat of the record's tool in its latest session's folder, handed
    // the continuation prompt.
    void startNewChat(const ProjectRecord &record);
    // A new session of `tool` about the file a file imlet opens; a Claude
    // Code session is recorded once its terminal started.
    void startSession(const ProjectRecord &record, AskAI::Tool tool);
    static QString newChatPrompt(const QString &fileName, const QString &path, const QString &skill);
    // The tool's command-line program is found (a desktop app is not enough).
    bool isInstalled(AskAI::Tool tool) const;
    // Writes the script "<name>.command" with `body` and opens it in
    // `terminal`; false, with errorMessage set, when either failed.
    bool writeTerminalScript(const QString &name, const QStringList &body, const ExternalApps::App &terminal);

    // Takes a page picture of the record's running address when previews are on.
    void capturePreview(const ProjectRecord &record);
    void endPhoneShare(const QUuid &projectID);
    // The imlet's share for opening on a phone: the one it has while that
    // one has a link or is still starting, else a new one on the run's
    // port. None when the imlet has no run with a known port.
    PhoneShare *openPhoneShare(const ProjectRecord &record);
    // An admitted phone reached the imlet through its share.
    void recordPhoneVisit(const PhoneDevice &device, const QUuid &projectID);

    // The status file the command-line helper reads ("Status.json").
    QString statusFilePath() const;
    void writeStatusFile();
    void removeStatusFile();

    // A command from the command-line helper, as the bridge (app/CLIBridge)
    // hands it over: carried out, and what became of it said; refused for an
    // unknown id or word, a port conflict, or an error the command left for
    // the window, with that text.
    CLIOutcome handleCLICommand(const QString &word, const QUuid &id);

    // Copies of imlets running outside Imlet.
    static constexpr int outsideWatchInterval = 5;
    void startOutsideWatch(int seconds = outsideWatchInterval);
    void scanOutsideRuns();
    void stopOutsideRun(const ProjectRecord &record, bool thenStart = false);

    // Run logs, the record of live runs, leftovers.
    QString logsDirectory() const;
    // Creates the new, empty log file of a start; empty with `error` set when
    // the imlet's log folder cannot be made.
    QString makeLogFile(const ProjectRecord &record, QString *error);
    QString runningRecordPath() const;
    // Rewrites the status file and the record of live runs.
    void recordRuns();
    RecordedRun recordedRun(const ManagedRun &run) const;
    QList<Leftover> leftoversFromLastSession();
    void stopLeftovers(const QList<Leftover> &leftovers);
    // Stops the published leftovers; emptying the list is left to the sheet's presenter.
    Q_INVOKABLE void stopLeftovers();
    QList<ManagedRun *> runningRuns() const;
    // Stops every running run and calls `then` once all groups are gone, or
    // after 4 seconds at the latest.
    void stopAll(const std::function<void()> &then);

    // Port conflicts and remembered ports.
    std::optional<PortConflict> portConflict(const ProjectRecord &record) const;
    std::optional<ProjectRecord> imlet(const QString &atFolder) const;
    void stopHolderAndStart(const PortConflict &conflict);
    void start(const ProjectRecord &record, int onPort, bool remember);
    void rememberPort(const ManagedRun &run);
    std::optional<int> rememberedPort(const ProjectRecord &record) const;
    // Who holds the port, other than the imlet's own run: another imlet's
    // name, else "<process> (PID <pid>)"; from the listener scan of the last
    // second, which the free-port search shares.
    std::optional<QString> portHolderDescription(int port, const QUuid &id) const;
    // That scan, for other lookups that come often (a page's clash watch).
    ListenerScanCache &listenerScan() const { return m_ports.listenerScan(); }
    // The first port above the start that nothing listens on, among the 199
    // after it; nothing when all of those are taken.
    std::optional<int> freePort(const ProjectRecord &record, int port, bool fromCurrent) const;
    // The imlet's next start, and only that one, gets `port` in PORT.
    void setOneTimePort(const QUuid &id, int port);
    bool hasOneTimePort(const QUuid &id) const;
    // The other running imlets that listen on ports, in the registry's
    // order, with those ports in the order found.
    struct PortClash {
        ProjectRecord record;
        QList<int> ports;

        bool operator==(const PortClash &) const = default;
    };
    QList<PortClash> portClashes(const QUuid &id) const;
    // Saves the imlet's preferred port (nothing clears it) and restarts it
    // on that port when it runs.
    void changePort(const ProjectRecord &record, std::optional<int> port);

    // App-menu launchers, session launchers and imlet links.
    std::optional<QString> addToDock(const ProjectRecord &record, bool showGuide = true);
    void removeDockShortcuts(const QUuid &id);
    static QUrl startURL(const ProjectRecord &record);
    void handleImletURL(const QUrl &url);
    void show(const ProjectRecord &record);
    // The record's legacy session as it is to be stored; nothing with `error`
    // set when it cannot be prepared.
    std::optional<SessionReference> writeSessionLauncher(const ProjectRecord &record, QString *error);
    // The icon path to store; nothing with `error` set when the picture is unusable.
    std::optional<QString> importIcon(const ProjectRecord &record, QString *error);

signals:
    void projectsChanged();
    void selectedIDChanged();
    void errorMessageChanged();
    void noticeChanged();
    void terminalQuestionChanged();
    void dockGuideChanged();
    void portConflictChanged();
    void outsideRunsChanged();
    void phoneSharesChanged();
    // A phone waits at a share's door; the notifier asks the owner.
    void phoneAsked(const ProjectRecord &record, const PhoneDevice &device);
    void presenceChanged();
    void feedbackNotesChanged();
    void leftoversChanged();
    // Anything about sharing changed; views that watch only the registry follow it.
    void sharingChanged();
    void sharingCenterChanged();
    void activeLaunchIDsChanged();
    // Runs came or went.
    void runsChanged();
    // A run of the imlet changed state (started, found its port or address,
    // began stopping, ended); its own properties say how.
    void runChanged(const QUuid &id);
    // Imlets left the registry, through remove() or through another program;
    // the stores that keep something about them follow this. Once per
    // removal, with every id it took.
    void imletsRemoved(const QList<QUuid> &ids);
    // A run of the record ended in failure.
    void runFailed(const ProjectRecord &record, ManagedRun *run);
    // A peer started the imlet; `person` is the name they go by here.
    void remoteStarted(const ProjectRecord &record, const QString &person);
    // The window asks for the folder and answers with relink(id, folder).
    void relinkAsked(const QString &id, const QString &message);
    // The window should show this imlet's page.
    void showProjectRequested(const QUuid &id);
    // The window should show this imlet's output.
    void showOutputRequested(const QUuid &id);
    // The application should show its main window and bring it to the front.
    void activationRequested();

private:
    static QString couldNotOpen(const QString &target);
    void setProjects(const QList<ProjectRecord> &projects);
    void storeSelection(const std::optional<QUuid> &id);
    void failLoad(const QString &detail, const std::optional<FileStamp> &stamp);
    // The locked save. `removing` are the ids the change takes out itself;
    // with `stopped` the notice of runs that other removals stopped is
    // handed back instead of shown, for a caller that says more.
    bool saveRecords(const std::function<void(QList<ProjectRecord> &)> &mutate, const QSet<QUuid> &removing,
                     QString *stopped);
    bool saveEdit(const ProjectRecord &edited, const std::optional<ProjectRecord> &original, bool stampUpdated,
                  bool select);
    // Cleans up after the records that left the list since `previous` (and
    // those in `removing`, listed or not): their runs, launchers and the
    // selection, with one announcement of every id. Returns the notice that
    // names the runs it stopped of records removed elsewhere; empty when it
    // stopped none.
    QString reconcile(const QList<ProjectRecord> &previous, const QSet<QUuid> &removing = {});
    AtomicFile::Result write(const ProjectRegistry &registry);
    // Writes the empty registry under the lock when there is still no file;
    // false in `created` when another program made one meanwhile.
    bool createEmptyRegistry(bool *created, QString *error);

    // What the AI tools are looked for with: the captured login environment,
    // else this process's.
    QMap<QString, QString> toolEnvironment() const;
    // How the tool is reached: its program, its desktop app, or neither.
    AskAI::Route toolRoute(AskAI::Tool tool) const;
    void handleRunChange(ManagedRun *run, const ProjectRecord &record);
    void startLoginEnvironmentCapture();

    QList<ProjectRecord> m_projects;
    std::optional<QUuid> m_selectedID;
    QString m_errorMessage;
    quint64 m_errorReports = 0;
    quint64 m_portConflictReports = 0;
    std::optional<TerminalQuestion> m_terminalQuestion;
    QString m_notice;
    // Counts the notices set, so that only the expiry of the one showing
    // clears it.
    quint64 m_noticesSet = 0;
    NoticeTimer m_noticeTimer;
    WatchTimerMaker m_timerMaker;
    // The waits of restarts under way, each until it has finished.
    std::map<quint64, std::unique_ptr<WatchTimer>> m_restartWaits;
    quint64 m_restartsBegun = 0;
    std::optional<DockGuide> m_dockGuide;
    std::optional<PortConflict> m_portConflict;
    QMap<QUuid, OutsideRun> m_outsideRuns;
    QMap<QUuid, PhoneShare *> m_phoneShares;
    QMap<QUuid, QMap<QString, Visit>> m_presence;
    QMap<QUuid, QList<FeedbackNote>> m_feedbackNotes;
    // notes.json could not be read; it is moved aside before the next save.
    bool m_feedbackUnreadable = false;
    QSet<QUuid> m_quietStarts;
    QList<Leftover> m_leftovers;
    QPointer<SharingCenter> m_sharing;
    QMap<QString, std::optional<QByteArray>> m_sharedIcons;
    bool m_previewsEnabled = false;
    QSet<quintptr> m_previewedRuns;
    QSet<QUuid> m_activeLaunchIDs;
    QMap<QUuid, ManagedRun *> m_runs;
    QString m_registryPath;
    std::optional<FileStamp> m_lastModified;
    bool m_registryUnreadable = false;
    // Once a registry was read or made in this launch, a missing file is a
    // fault to report, never a list that was emptied.
    bool m_hasLoaded = false;
    // What the last load and save of the registry learnt, so that the next
    // ones decode and encode only the records that changed.
    RegistryCodec::RecordCache m_codecCache;
    bool m_started = false;
    std::optional<QMap<QString, QString>> m_launchEnvironment;
    std::optional<QStringList> m_toolDesktopIDs;
    RegistryWatcher *m_watcher = nullptr;

    // The parts the store hands its concerns to. They hold on to the store,
    // so they are made after, and go before, everything above.
    RunRecords m_runRecords;
    LauncherFiles m_launchers;
    StatusPublisher m_status;
    OutsideRunWatch m_outsideWatch;
    PortKeeper m_ports;
};

// Whether a file is one an editor opens, a text or source file, as its
// extension tells.
bool isPageFile(const QString &path);
