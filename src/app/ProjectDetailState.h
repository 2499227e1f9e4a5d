#pragma once

#include "DetailTab.h"
#include "ManagedRun.h"
#include "ProjectRecord.h"
#include "RegistryStore.h"
#include "RunState.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <optional>


// The rules of one imlet's page: which tab is selected and which may be,
// what the header says, the git branch of the project folder, and the two
// in-app commands the page answers. The page's view binds to it; a page
// (and so this state) is made afresh for every imlet the window shows, and
// lives on through changes of that imlet's record and run.
class ProjectDetailState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    // The imlet's id in Imlet's text form.
    Q_PROPERTY(QString projectID READ projectIDText WRITE setProjectIDText NOTIFY projectChanged)
    // Open on the Output tab the first time the page comes on screen.
    Q_PROPERTY(bool showOutput READ showOutput WRITE setShowOutput NOTIFY showOutputChanged)

    // The record in the store's QML form; undefined once it is gone.
    Q_PROPERTY(QVariant project READ projectValue NOTIFY projectChanged)
    Q_PROPERTY(bool hasProject READ hasProject NOTIFY projectChanged)
    Q_PROPERTY(QString name READ name NOTIFY projectChanged)
    Q_PROPERTY(QString source READ source NOTIFY projectChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY projectChanged)
    Q_PROPERTY(QString projectPath READ projectPath NOTIFY projectChanged)
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY updatedTextChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY projectChanged)
    Q_PROPERTY(QString favoriteHelp READ favoriteHelp NOTIFY projectChanged)
    Q_PROPERTY(QString iconPath READ iconPath NOTIFY projectChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY projectChanged)
    Q_PROPERTY(double hue READ hue NOTIFY projectChanged)
    Q_PROPERTY(QString primaryActionTitle READ primaryActionTitle NOTIFY runChanged)
    Q_PROPERTY(QString primaryActionSymbol READ primaryActionSymbol NOTIFY runChanged)
    // Empty for a record without a project folder: there is nobody to ask.
    Q_PROPERTY(QString sendErrorTitle READ sendErrorTitle NOTIFY projectChanged)
    // The activity card's control that hands viewers' notes to the same
    // tool; empty as above.
    Q_PROPERTY(QString sendNotesTitle READ sendNotesTitle NOTIFY projectChanged)
    // The imlet has an AI session to resume: the send-error control offers
    // "Resume last session" beside "Start new session".
    Q_PROPERTY(bool canResume READ canResume NOTIFY projectChanged)

    // The imlet's current or last run, and how it stands.
    Q_PROPERTY(ManagedRun *run READ run NOTIFY runChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY runChanged)
    Q_PROPERTY(int runState READ runStateNumber NOTIFY runChanged)
    // The icon carries the dot of every state but stopped, a failed run's
    // included.
    Q_PROPERTY(bool iconDotShown READ iconDotShown NOTIFY runChanged)
    // The dot of the Output tab: the run's state while the imlet runs,
    // else -1 for none.
    Q_PROPERTY(int outputDotState READ outputDotState NOTIFY runChanged)

    // The selected tab as views name it (DetailTab.overview and so on).
    Q_PROPERTY(int tab READ tabNumber WRITE setTabNumber NOTIFY tabChanged)
    Q_PROPERTY(bool outputEnabled READ outputEnabled NOTIFY projectChanged)
    Q_PROPERTY(bool sessionsEnabled READ sessionsEnabled NOTIFY projectChanged)
    Q_PROPERTY(int sessionCount READ sessionCount NOTIFY projectChanged)
    // What the content band shows: "overview", "output" or "sessions". A
    // selected tab that is not available falls back to the overview.
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)

    // The project folder's git branch, read when the page comes on screen;
    // empty when there is none.
    Q_PROPERTY(QString branch READ branch NOTIFY branchChanged)

    // Whether the port editor and the phone popover are open; the action
    // bar opens them, the tiles and the address button show them.
    Q_PROPERTY(bool showingPort MEMBER m_showingPort NOTIFY showingPortChanged)
    Q_PROPERTY(bool showingPhone MEMBER m_showingPhone NOTIFY showingPhoneChanged)

public:
    using Clock = std::function<QDateTime()>;
    using BranchReader = std::function<std::optional<QString>(const QString &folder)>;

    explicit ProjectDetailState(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QUuid projectID() const { return m_id; }
    void setProjectID(const QUuid &id);
    QString projectIDText() const;
    void setProjectIDText(const QString &text);
    bool showOutput() const { return m_showOutput; }
    void setShowOutput(bool show);
    // What "Updated …" is told against; the system clock unless set.
    void setClock(Clock clock);
    // Reads the branch of a folder, off the main thread; git's own files
    // unless set.
    void setBranchReader(BranchReader reader);

    const std::optional<ProjectRecord> &record() const { return m_record; }
    QVariant projectValue() const;
    bool hasProject() const { return m_record.has_value(); }
    QString name() const;
    QString source() const;
    QString summary() const;
    QString projectPath() const;
    QString updatedText() const { return m_updatedText; }
    bool isFavorite() const;
    QString favoriteHelp() const;
    QString iconPath() const;
    QString initial() const;
    double hue() const;
    QString primaryActionTitle() const;
    QString primaryActionSymbol() const;
    QString sendErrorTitle() const;
    QString sendNotesTitle() const;
    bool canResume() const;

    ManagedRun *run() const;
    bool isRunning() const;
    RunState runState() const;
    int runStateNumber() const { return int(runState()); }
    bool iconDotShown() const { return runState() != RunState::stopped; }
    int outputDotState() const;

    DetailTab tab() const { return m_tab; }
    // Any of the three, available or not: the bar keeps an unavailable
    // selection marked, and the content falls back to the overview.
    void setTab(DetailTab tab);
    int tabNumber() const { return int(m_tab); }
    // A number that is no tab changes nothing.
    void setTabNumber(int number);
    bool outputEnabled() const;
    bool sessionsEnabled() const;
    int sessionCount() const;
    // The tabs that may be chosen, in the bar's order.
    QList<DetailTab> availableTabs() const;
    QString content() const;
    QString branch() const { return m_branch; }

    // The page came on screen: the first appearance may open the Output tab,
    // and every appearance reads the branch again.
    Q_INVOKABLE void appeared();
    // Flips the favourite mark, leaving the update date as it was.
    Q_INVOKABLE void toggleFavorite();
    // Nothing while stopping, stop while running, else open the imlet with
    // its port checked.
    Q_INVOKABLE void launch();
    Q_INVOKABLE void revealInFiles();
    Q_INVOKABLE void revealLog();
    // Steps through the available tabs, wrapping at both ends.
    void step(int by);

signals:
    void storeChanged();
    void projectChanged();
    void showOutputChanged();
    void updatedTextChanged();
    void runChanged();
    void tabChanged();
    void contentChanged();
    void branchChanged();
    void showingPortChanged();
    void showingPhoneChanged();

private:
    void reread();
    // The AI tool that made the imlet, by name; empty without a folder.
    QString toolTitle() const;
    void refreshUpdatedText();
    void watchRun();
    void onShowOutput(const QVariant &object);
    void onSwitchTab(const QVariant &object);

    QPointer<RegistryStore> m_store;
    QUuid m_id;
    std::optional<ProjectRecord> m_record;
    bool m_showOutput = false;
    DetailTab m_tab = DetailTab::overview;
    bool m_appliedInitialTab = false;
    QString m_branch;
    bool m_showingPort = false;
    bool m_showingPhone = false;
    // Counts branch reads, so that only the latest one lands.
    quint64 m_branchRead = 0;
    QString m_updatedText;
    QString m_content = QStringLiteral("overview");
    Clock m_clock;
    BranchReader m_branchReader;
};
