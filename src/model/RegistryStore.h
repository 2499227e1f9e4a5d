#pragma once

#include "ProjectRecord.h"
#include "ProjectRegistry.h"
#include "RegistryFile.h"
#include "SafetyCopies.h"
#include "platform/AtomicFile.h"
#include "runner/OutsideRun.h"
#include "runner/PortScanner.h"
#include "sessions/TerminalQuestion.h"
#include "sharing-views/FeedbackNote.h"
#include "sharing-views/Visit.h"
#include "transport/SharingCenter.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class ManagedRun;
class PhoneShare;
class RegistryWatcher;
class QTimer;

// The one observable store of the application: the imlets as read from the
// registry file, the selection, the one error text and the one notice the
// main window shows, the runs, and what other subsystems attach to imlets.
// It lives on the main thread and is changed only there.
class RegistryStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The registry store is made by the application.")

    Q_PROPERTY(QStringList projectNames READ projectNames NOTIFY projectsChanged)
    Q_PROPERTY(QString selectedID READ selectedIDText WRITE setSelectedIDText NOTIFY selectedIDChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY noticeChanged)
    Q_PROPERTY(QString registryPath READ registryPath CONSTANT)

public:
    struct DockGuide {
        ProjectRecord project;
        QString launcher;
    };
    struct Leftover {
        QString name;
        pid_t processGroup = -1;
        QList<int> ports;
    };
    struct PortConflict {
        ProjectRecord project;
        int port = 0;
        PortScanner::Holder holder;
        PortScanner::HolderDetails details;
        std::optional<ProjectRecord> holderImlet;
        std::optional<ProjectRecord> outsideImlet;
    };

    explicit RegistryStore(const QString &registryPath, QObject *parent = nullptr);
    ~RegistryStore() override;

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
    void setErrorMessage(const QString &message);
    QString notice() const { return m_notice; }
    void setNotice(const QString &notice);

    const std::optional<TerminalQuestion> &terminalQuestion() const { return m_terminalQuestion; }
    void setTerminalQuestion(const std::optional<TerminalQuestion> &question);
    const std::optional<DockGuide> &dockGuide() const { return m_dockGuide; }
    void setDockGuide(const std::optional<DockGuide> &guide);
    const std::optional<PortConflict> &portConflict() const { return m_portConflict; }
    void setPortConflict(const std::optional<PortConflict> &conflict);
    const QMap<QUuid, OutsideRun> &outsideRuns() const { return m_outsideRuns; }
    void setOutsideRuns(const QMap<QUuid, OutsideRun> &runs);
    const QMap<QUuid, PhoneShare *> &phoneShares() const { return m_phoneShares; }
    const QMap<QUuid, QMap<QString, Visit>> &presence() const { return m_presence; }
    void setPresence(const QMap<QUuid, QMap<QString, Visit>> &presence);
    const QMap<QUuid, QList<FeedbackNote>> &feedbackNotes() const { return m_feedbackNotes; }
    const QList<Leftover> &leftovers() const { return m_leftovers; }
    void setLeftovers(const QList<Leftover> &leftovers);
    const QSet<QUuid> &activeLaunchIDs() const { return m_activeLaunchIDs; }
    const QMap<QUuid, ManagedRun *> &runs() const { return m_runs; }

    // Unpublished state other subsystems use.
    QMap<QUuid, int> &portOverrides() { return m_portOverrides; }
    QSet<QUuid> &quietStarts() { return m_quietStarts; }
    SharingCenter *sharing() const { return m_sharing; }
    void setSharing(SharingCenter *center) { m_sharing = center; }
    QMap<QString, std::optional<QByteArray>> &sharedIcons() { return m_sharedIcons; }
    bool previewsEnabled() const { return m_previewsEnabled; }
    void setPreviewsEnabled(bool enabled);
    std::function<void(const ProjectRecord &, ManagedRun *)> onRunFailed;
    const std::optional<QMap<QString, QString>> &launchEnvironment() const { return m_launchEnvironment; }
    bool isRegistryUnreadable() const { return m_registryUnreadable; }
    std::optional<FileStamp> lastModified() const { return m_lastModified; }
    RegistryWatcher *watcher() const { return m_watcher; }

    // Places beside the registry file.
    QString registryPath() const { return m_registryPath; }
    QString registryFolder() const;
    QString linkPreviewFolder() const;
    QString previewsFolder() const;
    QString feedbackFolder() const;
    QString safetyCopiesFolder() const;
    QString shortcutsDirectory() const { return m_shortcutsDirectory; }
    QStringList legacyShortcutDirectories() const { return m_legacyShortcutDirectories; }

    // Loading and saving.
    void rememberSelection();
    void load();
    void reloadIfChanged();
    std::optional<FileStamp> fileModificationDate() const;
    static void sortRecords(QList<ProjectRecord> &records);
    // The read-change-write cycle under the registry's lock; true when the
    // change was written.
    bool save(const std::function<void(QList<ProjectRecord> &)> &mutate);
    // Saves one record (replacing the one with its id, or adding it); true
    // when it was written. With `select` the record becomes the selection
    // even when the save is refused.
    bool save(const ProjectRecord &record, bool stampUpdated = true, bool select = true);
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

    // Stopping everything that still runs, at quit.
    void terminateAllRuns();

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
    void presenceChanged();
    void feedbackNotesChanged();
    void leftoversChanged();
    void activeLaunchIDsChanged();
    void runsChanged();
    // The window asks for the folder and answers with relink(id, folder).
    void relinkAsked(const QString &id, const QString &message);

private:
    void setProjects(const QList<ProjectRecord> &projects);
    void storeSelection(const std::optional<QUuid> &id);
    void failLoad(const QString &detail, const std::optional<FileStamp> &stamp);
    void reconcile(const QList<ProjectRecord> &previous);
    AtomicFile::Result write(const ProjectRegistry &registry);
    // Writes the empty registry under the lock when there is still no file;
    // false in `created` when another program made one meanwhile.
    bool createEmptyRegistry(bool *created, QString *error);

    // Hooks into subsystems that fill them in later.
    void stop(const ProjectRecord &record);
    bool isRunning(const QUuid &id) const;
    void removeDockShortcuts(const QUuid &id);
    std::optional<SessionReference> writeSessionLauncher(const ProjectRecord &record, QString *error);
    std::optional<QString> importIcon(const ProjectRecord &record, QString *error);
    QList<Leftover> leftoversFromLastSession();
    void startLoginEnvironmentCapture();

    QList<ProjectRecord> m_projects;
    std::optional<QUuid> m_selectedID;
    QString m_errorMessage;
    std::optional<TerminalQuestion> m_terminalQuestion;
    QString m_notice;
    std::optional<DockGuide> m_dockGuide;
    std::optional<PortConflict> m_portConflict;
    QMap<QUuid, OutsideRun> m_outsideRuns;
    QTimer *m_outsideWatch = nullptr;
    QMap<QUuid, PhoneShare *> m_phoneShares;
    QMap<QUuid, QMap<QString, Visit>> m_presence;
    QMap<QUuid, QList<FeedbackNote>> m_feedbackNotes;
    QMap<QUuid, int> m_portOverrides;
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
    std::optional<QMap<QString, QString>> m_launchEnvironment;
    RegistryWatcher *m_watcher = nullptr;
    QString m_shortcutsDirectory;
    QStringList m_legacyShortcutDirectories;
};
