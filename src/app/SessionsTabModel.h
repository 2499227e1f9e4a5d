#pragma once

#include "SessionEntry.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUndoStack>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class ProjectRecord;
class RegistryStore;
class SessionChangesState;

// The Sessions tab of an imlet's page: the current session on a card, the
// earlier ones as a timeline, the selection the keyboard moves, the menus of
// each session, the note editor, the resume confirmation and removal with
// undo. The tab's view only lays these out and calls the operations; the
// record is read afresh from the store whenever the registry changes, so
// nothing here is a stale copy.
//
// Sessions are named by their `id` everywhere. Menus are lists of
// {title, action, enabled, divider, symbol}, where an entry may instead hold
// a `submenu` list of its own; `trigger` carries out an action of them.
class SessionsTabModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY sourceChanged)
    // The imlet's id as its upper-case text.
    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY sourceChanged)
    // Where removals register their undo: the window's history.
    Q_PROPERTY(QUndoStack *undoStack READ undoStack WRITE setUndoStack NOTIFY undoStackChanged)
    // The view is on screen; while it shows the list (not the empty state)
    // the window's keys go to the sessions.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

    Q_PROPERTY(bool hasSessions READ hasSessions NOTIFY sessionsChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY sessionsChanged)
    // The card: see currentValue().
    Q_PROPERTY(QVariantMap current READ currentValue NOTIFY sessionsChanged)
    // The rows shown: see rowValue().
    Q_PROPERTY(QVariantList earlierRows READ earlierRows NOTIFY sessionsChanged)
    Q_PROPERTY(int earlierCount READ earlierCount NOTIFY sessionsChanged)
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY sessionsChanged)
    Q_PROPERTY(QString showMoreTitle READ showMoreTitle NOTIFY sessionsChanged)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY sessionsChanged)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY sessionsChanged)
    Q_PROPERTY(QString selectedID READ selectedID WRITE setSelectedID NOTIFY sessionsChanged)
    // The current session's commit badge; empty when there is none.
    Q_PROPERTY(QString distanceText READ distanceText NOTIFY distanceChanged)
    Q_PROPERTY(QString addChatLinkHelp READ addChatLinkHelp CONSTANT)

    // The empty state.
    Q_PROPERTY(QString emptyCommand READ emptyCommand NOTIFY emptyCommandChanged)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY emptyCommandChanged)

    // The resume confirmation, shown while `resumeTargetID` is set.
    Q_PROPERTY(QString resumeTargetID READ resumeTargetID NOTIFY resumeTargetChanged)
    Q_PROPERTY(QString resumeMessage READ resumeMessage NOTIFY resumeTargetChanged)
    // The note editor, shown while `noteTargetID` is set.
    Q_PROPERTY(QString noteTargetID READ noteTargetID NOTIFY noteTargetChanged)
    Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY noteTextChanged)
    Q_PROPERTY(QString noteSubtitle READ noteSubtitle NOTIFY noteTargetChanged)

public:
    static inline const QString removedNotice = QStringLiteral("Removed from history. Press Ctrl+Z to undo.");
    static inline const QString removeActionName = QStringLiteral("Remove Session");
    static constexpr int shownEarlier = 5;

    explicit SessionsTabModel(QObject *parent = nullptr);
    ~SessionsTabModel() override;

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    QString projectID() const { return m_projectID; }
    void setProjectID(const QString &id);
    QUndoStack *undoStack() const { return m_undoStack; }
    void setUndoStack(QUndoStack *stack);
    bool active() const { return m_active; }
    void setActive(bool active);

    // The sessions as the tab lists them, newest first.
    QList<SessionEntry> allSessions() const;
    std::optional<SessionEntry> currentSession() const;
    QList<SessionEntry> earlierSessions() const;
    QList<SessionEntry> shownEarlierSessions() const;

    bool hasSessions() const { return !allSessions().isEmpty(); }
    bool hasCurrent() const { return currentSession().has_value(); }
    // {id, title, dateText, providerName, symbol, warmSymbol, branch,
    //  hasCommit, shortCommit, commit, commitTip, uncommitted, hasNote, note,
    //  resumeTitle, canReopen, resumeTip}; empty without a current session.
    QVariantMap currentValue() const;
    // One per shown earlier session: {id, title, isWebChat, symbol,
    //  providerName, dateText, hasCommit, shortCommit, commit, commitTip,
    //  hasNote, note, cantResume, primaryTitle, isFirst, isLast, selected}.
    QVariantList earlierRows() const;
    int earlierCount() const { return int(earlierSessions().size()); }
    int hiddenCount() const { return earlierCount() - int(shownEarlierSessions().size()); }
    QString showMoreTitle() const;
    QString sectionTitle() const;
    bool showAll() const { return m_showAll; }
    void setShowAll(bool all);
    QString selectedID() const { return m_selectedID; }
    void setSelectedID(const QString &id);
    QString distanceText() const;
    static QString addChatLinkHelp();

    QString emptyCommand() const { return m_emptyCommand; }
    QString emptyHint() const;
    // Reads the AI tools' folders again, as the empty state does when it
    // comes on screen.
    Q_INVOKABLE void readEmptyCommand();

    QString resumeTargetID() const { return m_resumeTarget ? m_resumeTarget->id : QString(); }
    QString resumeMessage() const;
    QString noteTargetID() const { return m_noteTarget ? m_noteTarget->id : QString(); }
    QString noteText() const { return m_noteText; }
    void setNoteText(const QString &text);
    QString noteSubtitle() const;

    // The keys, as the window posts them while the list has them.
    Q_INVOKABLE void moveSelection(int step);
    Q_INVOKABLE void primaryOnSelection();
    Q_INVOKABLE void removeSelection();

    // Removes the session from the history, with an undo in the window's
    // history and the notice that says so; nothing when it is gone already.
    Q_INVOKABLE void remove(const QString &sessionID);
    // The session's primary actions.
    Q_INVOKABLE void resume(const QString &sessionID);
    Q_INVOKABLE void showChanges(const QString &sessionID, bool sinceThen);
    Q_INVOKABLE void startNewChat();
    // Puts `text` on the clipboard with the notice "Copied".
    Q_INVOKABLE void copy(const QString &text);

    // The menu of a session: the card's context menu (`isCurrent`) and every
    // row's; and the card's further ways to continue.
    Q_INVOKABLE QVariantList rowMenu(const QString &sessionID, bool isCurrent) const;
    Q_INVOKABLE QVariantList moreWaysMenu(const QString &sessionID) const;
    // Carries out a menu action for the session.
    Q_INVOKABLE void trigger(const QString &sessionID, const QString &action);

    Q_INVOKABLE void askToResume(const QString &sessionID);
    Q_INVOKABLE void confirmResume();
    Q_INVOKABLE void cancelResume();
    Q_INVOKABLE void editNote(const QString &sessionID);
    Q_INVOKABLE void saveNote();
    Q_INVOKABLE void cancelNote();

signals:
    void sourceChanged();
    void undoStackChanged();
    void activeChanged();
    void sessionsChanged();
    void distanceChanged();
    void emptyCommandChanged();
    void resumeTargetChanged();
    void noteTargetChanged();
    void noteTextChanged();

private:
    std::optional<ProjectRecord> record() const;
    std::optional<SessionEntry> session(const QString &sessionID) const;
    std::optional<SessionEntry> earlierSession(const QString &sessionID) const;
    QVariantMap detailsOf(const SessionEntry &session) const;
    void reread();
    void updateFocus();

    QPointer<RegistryStore> m_store;
    QString m_projectID;
    QPointer<QUndoStack> m_undoStack;
    bool m_active = false;
    bool m_focused = false;
    bool m_showAll = false;
    QString m_selectedID;
    QString m_emptyCommand = QStringLiteral("/imlet");
    std::optional<SessionEntry> m_resumeTarget;
    std::optional<SessionEntry> m_noteTarget;
    QString m_noteText;
    SessionChangesState *m_changes;
    QMetaObject::Connection m_projectsLink;
};
