/*
 * Answers the view's questions by looking the imlet's record up in the store on each call, so the
 * getters keep no session list of their own. Changes flow the other way: a registry change, a new
 * store or a new project id leads to reread(), which updates the helper behind the commit
 * distance, emits sessionsChanged and settles keyboard focus. Menu entries carry action strings
 * that come back through trigger(), which looks the session up again before acting. The resume
 * confirmation and the note editor are two-step: a copied target is held until it is confirmed or
 * cancelled.
 */
#include "SessionsTabModel.h"

#include "AITools.h"
#include "AppCommands.h"
#include "ChatLinkSheetState.h"
#include "Clipboard.h"
#include "CommandBus.h"
#include "CommitDistance.h"
#include "ProjectRecord.h"
#include "RegistryStore.h"
#include "SessionChangesState.h"
#include "SessionTerminalMenu.h"
#include "UuidText.h"

#include <QUndoCommand>

namespace {

bool isClaude(const SessionEntry &session)
{
    return session.provider == QLatin1String("claude");
}

// The action string is the contract with trigger(): a string it doesn't know does nothing there.
// An entry without a symbol still carries the key, with an empty value.
QVariantMap menuItem(const QString &title, const QString &action, const QString &symbol = QString())
{
    return {{"title", title}, {"action", action}, {"enabled", true}, {"symbol", symbol}};
}

QVariantMap divider()
{
    return {{"divider", true}, {"enabled", false}};
}

// Dividers only between items: none first, last or twice in a row.
QVariantList tidy(const QVariantList &items)
{
    // For example, divider, A, divider, divider, B, divider becomes A, divider, B. Menu builders
    // can therefore put a divider before a group without checking whether anything precedes it.
    QVariantList kept;
    for (const QVariant &each : items) {
        // Ordinary entries have no "divider" key; the missing value converts to false.
        const bool isDivider = each.toMap().value("divider").toBool();
        if (isDivider && (kept.isEmpty() || kept.last().toMap().value("divider").toBool()))
            continue;
        kept << each;
    }
    // The loop never keeps two dividers in a row, so at most one can be left at the end.
    if (!kept.isEmpty() && kept.last().toMap().value("divider").toBool())
        kept.removeLast();
    return kept;
}

// Puts a removed session back where it was. Undoing it is the end of it:
// there is no redo of a removal.
class RemoveSessionCommand : public QUndoCommand
{
public:
    // The session and its position are held by value, because once removed the registry no longer
    // has them to look up.
    RemoveSessionCommand(RegistryStore *store, const QUuid &imletID, SessionEntry session, qsizetype position)
        : QUndoCommand(SessionsTabModel::removeActionName)
        , m_store(store)
        , m_imletID(imletID)
        , m_session(std::move(session))
        , m_position(position)
    {
    }

    // The removal itself was done before the command was pushed.
    void redo() override {}

    void undo() override
    {
        // An obsolete command is deleted by the undo stack once undo() returns, which is what
        // rules out a redo. It is set before the early return, so the command also goes when the
        // store no longer exists.
        setObsolete(true);
        if (!m_store)
            return;
        // The imlet as the store has it now; one removed meanwhile stays gone.
        if (const std::optional<ProjectRecord> record = m_store->record(m_imletID))
            m_store->insertSession(m_session, m_position, *record);
    }

private:
    // The undo stack can outlive the store; the guarded pointer then reads as null and undo() does
    // nothing.
    QPointer<RegistryStore> m_store;
    QUuid m_imletID;
    SessionEntry m_session;
    qsizetype m_position;
};

} // namespace

SessionsTabModel::SessionsTabModel(QObject *parent)
    : QObject(parent)
    , m_changes(new SessionChangesState(this))
{
    // Both signals are passed on under this model's own names, so the view needs to know nothing
    // of the helper. A session change there makes the view read the card and the rows again.
    connect(m_changes, &SessionChangesState::distanceChanged, this, &SessionsTabModel::distanceChanged);
    connect(m_changes, &SessionChangesState::sessionChanged, this, &SessionsTabModel::sessionsChanged);
    // The bus is shared by the whole process, so each handler checks m_focused first: a model
    // whose list isn't on screen must not act on the keys. Using this as the context object ends
    // the connections with the model.
    CommandBus &bus = CommandBus::shared();
    connect(&bus, &CommandBus::moveSessionSelection, this, [this](const QVariant &object) {
        if (m_focused)
            moveSelection(CommandBus::stepObject(object).value_or(1));
    });
    connect(&bus, &CommandBus::primaryOnSession, this, [this] {
        if (m_focused)
            primaryOnSelection();
    });
    connect(&bus, &CommandBus::removeSession, this, [this] {
        if (m_focused)
            removeSelection();
    });
}

SessionsTabModel::~SessionsTabModel()
{
    // Withdraws the focus only if this model is the one that reported it; otherwise the shared
    // flag is left as it is.
    if (m_focused)
        AppCommands::shared().setSessionsFocused(false);
}

void SessionsTabModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    // The old store may live on after the switch, and its changes must no longer reach this model.
    // On the first call the link is still empty and disconnecting it does nothing.
    disconnect(m_projectsLink);
    m_store = store;
    if (store)
        m_projectsLink = connect(store, &RegistryStore::projectsChanged, this, &SessionsTabModel::reread);
    // The helper gets the new store before any signal goes out, so a handler that reads the
    // distance text doesn't ask a helper still tied to the old one.
    m_changes->setStore(store);
    emit sourceChanged();
    reread();
}

void SessionsTabModel::setProjectID(const QString &id)
{
    if (m_projectID == id)
        return;
    m_projectID = id;
    m_changes->setImletId(id);
    emit sourceChanged();
    reread();
}

void SessionsTabModel::setUndoStack(QUndoStack *stack)
{
    if (m_undoStack == stack)
        return;
    m_undoStack = stack;
    emit undoStackChanged();
}

void SessionsTabModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    // Focus depends on m_active as well as on the sessions, so it is worked out again after either
    // changes; reread() covers the other half.
    updateFocus();
    // The commit distance is asked for each time the list comes on screen.
    if (active && hasCurrent())
        m_changes->measure();
}

void SessionsTabModel::updateFocus()
{
    // An active tab showing the empty state doesn't take the keys, since there is no row to move
    // to.
    const bool focused = m_active && hasSessions();
    // m_focused remembers what was last reported, so AppCommands hears about changes only and not
    // about every registry update.
    if (focused == m_focused)
        return;
    m_focused = focused;
    AppCommands::shared().setSessionsFocused(focused);
}

void SessionsTabModel::reread()
{
    // The helper is pointed at the current session before sessionsChanged is emitted, so that the
    // card and its commit badge refer to the same session. Without a current session it gets an
    // empty id.
    const std::optional<SessionEntry> current = currentSession();
    m_changes->setSessionId(current ? current->id : QString());
    emit sessionsChanged();
    // Comes last because the reread may have brought the first session or taken the last one,
    // which turns the focus on or off.
    updateFocus();
}

// The gate for nearly everything here: it yields nothing without a store, with an id that doesn't
// parse, or when the store has no such imlet. A record in hand therefore also proves that m_store
// is set, which is why callers use m_store without a check of its own after testing the record.
std::optional<ProjectRecord> SessionsTabModel::record() const
{
    const std::optional<QUuid> id = parseUuid(m_projectID);
    return m_store && id ? m_store->record(*id) : std::nullopt;
}

QList<SessionEntry> SessionsTabModel::allSessions() const
{
    const std::optional<ProjectRecord> found = record();
    return found ? found->allSessions() : QList<SessionEntry>();
}

std::optional<SessionEntry> SessionsTabModel::currentSession() const
{
    const std::optional<ProjectRecord> found = record();
    return found ? found->primarySession() : std::nullopt;
}

QList<SessionEntry> SessionsTabModel::earlierSessions() const
{
    const std::optional<ProjectRecord> found = record();
    return found ? found->otherSessions() : QList<SessionEntry>();
}

// With 8 earlier sessions and m_showAll off, 5 are returned and hiddenCount() gives 3. A list
// shorter than the limit comes back whole.
QList<SessionEntry> SessionsTabModel::shownEarlierSessions() const
{
    const QList<SessionEntry> earlier = earlierSessions();
    return m_showAll ? earlier : earlier.mid(0, shownEarlier);
}

// Searches the current session as well as the earlier ones; the menu actions use this since the
// card has a menu too.
std::optional<SessionEntry> SessionsTabModel::session(const QString &sessionID) const
{
    for (const SessionEntry &each : allSessions()) {
        if (each.id == sessionID)
            return each;
    }
    return std::nullopt;
}

// Leaves out the current session, so a selected row that has since become the current one no
// longer answers to the keyboard.
std::optional<SessionEntry> SessionsTabModel::earlierSession(const QString &sessionID) const
{
    for (const SessionEntry &each : earlierSessions()) {
        if (each.id == sessionID)
            return each;
    }
    return std::nullopt;
}

// The part shared by the card and the rows; currentValue() and earlierRows() add their own title
// and extras to it.
QVariantMap SessionsTabModel::detailsOf(const SessionEntry &session) const
{
    // Every commit field derives from this checked value instead of the raw one. Without a usable
    // commit the texts are empty, and "uncommitted" is false even if the session is marked dirty.
    const std::optional<QString> commit = CommitDistance::usableCommit(session.commit);
    return {
        {"id", session.id},
        {"isWebChat", session.isWebChat()},
        {"symbol", session.symbolName()},
        {"warmSymbol", isClaude(session)},
        {"providerName", session.providerName()},
        {"dateText", sessionDateLabel(session.updatedDate().toLocalTime())},
        {"branch", session.branch.value_or(QString())},
        {"hasCommit", commit.has_value()},
        {"commit", commit.value_or(QString())},
        {"shortCommit", commit.value_or(QString()).left(7)},
        {"commitTip", commit ? QStringLiteral("Copy commit ") + *commit : QString()},
        {"uncommitted", commit && session.dirty.value_or(false)},
        {"hasNote", session.note.has_value()},
        {"note", session.note.value_or(QString())},
        {"canReopen", session.canReopen()},
    };
}

QVariantMap SessionsTabModel::currentValue() const
{
    const std::optional<SessionEntry> current = currentSession();
    if (!current)
        return {};
    QVariantMap value = detailsOf(*current);
    value.insert("title", current->summary.isEmpty() ? QStringLiteral("Latest session") : current->summary);
    value.insert("resumeTitle", current->provider == QLatin1String("codex") ? QStringLiteral("Continue in Codex")
                                                                           : QStringLiteral("Continue in Claude Code"));
    // The default tip is for a session that can't be reopened. Otherwise it is replaced, and for a
    // Claude session the terminal's name is added when the store can tell one.
    QString tip = QStringLiteral("This session didn't record an ID, so it can't be reopened");
    if (current->canReopen()) {
        tip = QStringLiteral("Pick up this conversation where it left off");
        if (isClaude(*current) && m_store) {
            if (const std::optional<ExternalApps::App> terminal = m_store->sessionTerminal(*current))
                tip += QStringLiteral(". Opens in ") + terminal->name;
        }
    }
    value.insert("resumeTip", tip);
    return value;
}

QVariantList SessionsTabModel::earlierRows() const
{
    const QList<SessionEntry> shown = shownEarlierSessions();
    QVariantList rows;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const SessionEntry &each = shown[i];
        QVariantMap row = detailsOf(each);
        row.insert("title", each.summary.isEmpty() ? QStringLiteral("Untitled session") : each.summary);
        // A web chat is never marked this way, because its row offers to open the chat instead.
        row.insert("cantResume", !each.canReopen() && !each.isWebChat());
        // Stays empty for a session that is neither a web chat nor has a usable commit, which
        // tells the view there is no primary action. The web chat test comes first, so a commit
        // doesn't change its title.
        QString primary;
        if (each.isWebChat())
            primary = QStringLiteral("Open Chat");
        else if (row.value("hasCommit").toBool())
            primary = QStringLiteral("Show Changes");
        row.insert("primaryTitle", primary);
        row.insert("isFirst", i == 0);
        // Refers to the rows shown, not to all earlier sessions: with 8 sessions and 5 shown, the
        // fifth row is the last.
        row.insert("isLast", i + 1 == shown.size());
        row.insert("selected", each.id == m_selectedID);
        rows << row;
    }
    return rows;
}

QString SessionsTabModel::showMoreTitle() const
{
    return QStringLiteral("Show ") + QString::number(hiddenCount()) + QStringLiteral(" More");
}

QString SessionsTabModel::sectionTitle() const
{
    return hasCurrent() ? QStringLiteral("Earlier Sessions") : QStringLiteral("Sessions");
}

void SessionsTabModel::setShowAll(bool all)
{
    if (m_showAll == all)
        return;
    m_showAll = all;
    // Rows, hidden count and the button title all follow from m_showAll, and they share this one
    // signal.
    emit sessionsChanged();
}

void SessionsTabModel::setSelectedID(const QString &id)
{
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    // The selected flag is part of each row's map, so the rows have to be read again.
    emit sessionsChanged();
}

QString SessionsTabModel::distanceText() const
{
    return m_changes->distanceText();
}

QString SessionsTabModel::addChatLinkHelp()
{
    return QStringLiteral("Add a claude.ai or ChatGPT conversation to this imlet's history");
}

QString SessionsTabModel::emptyHint() const
{
    if (m_emptyCommand == QLatin1String("/imlet"))
        return QStringLiteral("Type /imlet in Claude Code while you work on this project. Each session shows up here "
                              "so you can pick it up later.");
    if (m_emptyCommand == QLatin1String("$imlet"))
        return QStringLiteral("Type $imlet in Codex while you work on this project. Each session shows up here so "
                              "you can pick it up later.");
    return QStringLiteral("Sessions from Claude Code and Codex show up here, so you can pick up where you left off.");
}

// Claude Code wins when both tools are present. With neither, the command is empty and emptyHint()
// falls back to the general text.
void SessionsTabModel::readEmptyCommand()
{
    const AITools tools;
    QString command;
    if (tools.status(AITools::Tool::claudeCode).isPresent)
        command = QStringLiteral("/imlet");
    else if (tools.status(AITools::Tool::codex).isPresent)
        command = QStringLiteral("$imlet");
    if (command == m_emptyCommand)
        return;
    m_emptyCommand = command;
    emit emptyCommandChanged();
}

QString SessionsTabModel::resumeMessage() const
{
    if (!m_resumeTarget)
        return {};
    // The sessions newer than this one, web chats included.
    const QList<SessionEntry> all = allSessions();
    // The list runs newest first, so the index of the target equals the number of sessions after
    // it. A target at index 2 gives "2 sessions", one at index 1 gives "1 session".
    qsizetype newer = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].id == m_resumeTarget->id) {
            newer = i;
            break;
        }
    }
    return QStringLiteral("This conversation doesn't know about the ") + QString::number(newer)
        + (newer == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions"))
        + QStringLiteral(" after it, so it may work from older code. Continuing the current version is usually safer.");
}

void SessionsTabModel::setNoteText(const QString &text)
{
    if (m_noteText == text)
        return;
    m_noteText = text;
    emit noteTextChanged();
}

QString SessionsTabModel::noteSubtitle() const
{
    if (!m_noteTarget)
        return {};
    return m_noteTarget->summary.isEmpty() ? m_noteTarget->providerName() : m_noteTarget->summary;
}

// Moves through the shown rows only, and stops at either end instead of wrapping round.
void SessionsTabModel::moveSelection(int step)
{
    const QList<SessionEntry> candidates = shownEarlierSessions();
    if (candidates.isEmpty())
        return;
    qsizetype index = -1;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (candidates[i].id == m_selectedID)
            index = i;
    }
    qsizetype next;
    // Without a selected row among those shown, a step down enters at the top and a step up at the
    // bottom. With 5 rows, 1 leads to index 0 and -1 to index 4; from index 4 another 1 stays at
    // 4.
    if (index < 0)
        next = step >= 1 ? 0 : candidates.size() - 1;
    else
        next = std::clamp<qsizetype>(index + step, 0, candidates.size() - 1);
    setSelectedID(candidates[next].id);
}

void SessionsTabModel::primaryOnSelection()
{
    const std::optional<SessionEntry> selected = earlierSession(m_selectedID);
    if (!selected)
        return;
    // Return never resumes a Claude Code or Codex session: that asks first.
    if (selected->isWebChat())
        resume(selected->id);
    else
        showChanges(selected->id, false);
}

void SessionsTabModel::removeSelection()
{
    // The selection isn't cleared when its session goes, so it is looked up first; an outdated id
    // simply does nothing.
    if (earlierSession(m_selectedID))
        remove(m_selectedID);
}

void SessionsTabModel::remove(const QString &sessionID)
{
    // Both are copies taken before the removal, and the undo command needs the session's data
    // afterwards.
    const std::optional<SessionEntry> removed = session(sessionID);
    const std::optional<ProjectRecord> found = record();
    if (!removed || !found)
        return;
    // The position comes from the store at the moment of removal and is what undo passes back. No
    // position means nothing was removed, so neither an undo entry nor the notice may follow.
    const std::optional<qsizetype> position = m_store->removeSession(*removed, *found);
    if (!position)
        return;
    // Pushing calls redo() at once, which is empty for that reason. The stack takes ownership of
    // the command.
    if (m_undoStack)
        m_undoStack->push(new RemoveSessionCommand(m_store, found->id, *removed, *position));
    m_store->setNotice(removedNotice);
}

void SessionsTabModel::resume(const QString &sessionID)
{
    const std::optional<SessionEntry> chosen = session(sessionID);
    const std::optional<ProjectRecord> found = record();
    if (chosen && found)
        m_store->resumeInTerminal(*chosen, *found);
}

void SessionsTabModel::showChanges(const QString &sessionID, bool sinceThen)
{
    const std::optional<SessionEntry> chosen = session(sessionID);
    const std::optional<ProjectRecord> found = record();
    // Checked here as well as in the menus, because Return reaches this for a row without a
    // commit, where it must do nothing.
    if (chosen && found && CommitDistance::usableCommit(chosen->commit))
        m_store->showChanges(*chosen, *found, sinceThen);
}

void SessionsTabModel::startNewChat()
{
    if (const std::optional<ProjectRecord> found = record())
        m_store->startNewChat(*found);
}

void SessionsTabModel::copy(const QString &text)
{
    // The clipboard is filled even without a store; only the notice needs one.
    Clipboard::shared().setPlainText(text);
    if (m_store)
        m_store->setNotice(QStringLiteral("Copied"));
}

// Groups are added each with a divider in front, and tidy() drops those left over. A session with
// no commit that can't be reopened starts with a divider, which disappears, leaving just the note
// and remove entries.
QVariantList SessionsTabModel::rowMenu(const QString &sessionID, bool isCurrent) const
{
    const std::optional<SessionEntry> chosen = session(sessionID);
    if (!chosen)
        return {};
    QVariantList items;
    if (chosen->isWebChat()) {
        items << menuItem(QStringLiteral("Open Chat"), QStringLiteral("open"));
    } else if (CommitDistance::usableCommit(chosen->commit)) {
        items << menuItem(QStringLiteral("Show Changes in This Session"), QStringLiteral("changes"))
              << menuItem(QStringLiteral("Show Changes Since Then"), QStringLiteral("changesSince"))
              << menuItem(QStringLiteral("Copy Commit Hash"), QStringLiteral("copyCommit"));
    }
    // The current session is left out because its card already offers to continue it, and without
    // the warning about newer sessions.
    if (!chosen->isWebChat() && !isCurrent && chosen->canReopen())
        items << divider() << menuItem(QStringLiteral("Resume This Session…"), QStringLiteral("askResume"));
    items << divider()
          << menuItem(chosen->note ? QStringLiteral("Edit Note…") : QStringLiteral("Add Note…"),
                      QStringLiteral("editNote"))
          << menuItem(QStringLiteral("Remove from History"), QStringLiteral("remove"));
    return tidy(items);
}

QVariantList SessionsTabModel::moreWaysMenu(const QString &sessionID) const
{
    const std::optional<SessionEntry> chosen = session(sessionID);
    const std::optional<ProjectRecord> found = record();
    if (!chosen || !found)
        return {};
    QVariantList items;
    if (isClaude(*chosen) && chosen->canReopen()) {
        // The list is empty with fewer than two script terminals, and then the submenu is left out
        // altogether.
        const QList<SessionTerminalMenu::Item> terminals =
            SessionTerminalMenu::items(m_store->sessionTerminal(*chosen));
        if (!terminals.isEmpty()) {
            QVariantList submenu;
            for (const SessionTerminalMenu::Item &each : terminals) {
                // The terminal's id travels inside the action string, and trigger() cuts it out
                // again behind the prefix.
                submenu << menuItem(each.terminal.name, QStringLiteral("terminal:") + each.terminal.id,
                                    each.checked ? QStringLiteral("checkmark") : QString());
            }
            items << QVariantMap{{"title", SessionTerminalMenu::title}, {"enabled", true}, {"submenu", submenu}};
        }
    }
    items << menuItem(QStringLiteral("Start New Chat with Context"), QStringLiteral("newChat"));
    if (m_store->resumeCommand(*chosen, *found))
        items << menuItem(QStringLiteral("Copy Resume Command"), QStringLiteral("copyResume"));
    return tidy(items);
}

void SessionsTabModel::trigger(const QString &sessionID, const QString &action)
{
    // A menu can stay open while the registry changes, so session and record are fetched anew
    // instead of relying on what the menu was built from.
    const std::optional<SessionEntry> chosen = session(sessionID);
    const std::optional<ProjectRecord> found = record();
    if (!chosen || !found)
        return;
    if (action == u"open")
        resume(sessionID);
    else if (action == u"changes")
        showChanges(sessionID, false);
    else if (action == u"changesSince")
        showChanges(sessionID, true);
    else if (action == u"copyCommit") {
        // Tested again because the commit may differ from the one seen when the menu was built.
        if (const std::optional<QString> commit = CommitDistance::usableCommit(chosen->commit))
            copy(*commit);
    } else if (action == u"askResume")
        askToResume(sessionID);
    else if (action == u"editNote")
        editNote(sessionID);
    else if (action == u"remove")
        remove(sessionID);
    else if (action == u"newChat")
        startNewChat();
    else if (action == u"copyResume") {
        if (const std::optional<QString> command = m_store->resumeCommand(*chosen, *found))
            copy(*command);
    } else if (action.startsWith(u"terminal:")) {
        // For example, "terminal:abc" yields "abc". The id is then matched against the terminals
        // available now, so one that has vanished since the menu opened starts nothing.
        const QString terminalID = action.mid(int(qstrlen("terminal:")));
        for (const ExternalApps::App &each : ExternalApps::scriptTerminals()) {
            if (each.id == terminalID) {
                m_store->resumeInTerminal(*chosen, *found, std::nullopt, each);
                return;
            }
        }
    }
}

void SessionsTabModel::askToResume(const QString &sessionID)
{
    const std::optional<SessionEntry> chosen = session(sessionID);
    if (!chosen)
        return;
    // Keeps a copy of the session, so the confirmation still has its target if the registry
    // changes meanwhile.
    m_resumeTarget = chosen;
    emit resumeTargetChanged();
}

void SessionsTabModel::confirmResume()
{
    // Taking the target out before acting closes the confirmation first, and a second confirm
    // finds nothing left to resume.
    const std::optional<SessionEntry> target = std::exchange(m_resumeTarget, std::nullopt);
    emit resumeTargetChanged();
    const std::optional<ProjectRecord> found = record();
    if (target && found)
        m_store->resumeInTerminal(*target, *found);
}

void SessionsTabModel::cancelResume()
{
    if (!m_resumeTarget)
        return;
    m_resumeTarget.reset();
    emit resumeTargetChanged();
}

void SessionsTabModel::editNote(const QString &sessionID)
{
    const std::optional<SessionEntry> chosen = session(sessionID);
    if (!chosen)
        return;
    // The text is filled in before the target is announced, so the editor doesn't appear with the
    // note of the session edited before.
    setNoteText(chosen->note.value_or(QString()));
    m_noteTarget = chosen;
    emit noteTargetChanged();
}

void SessionsTabModel::saveNote()
{
    // The editor closes whether or not the note can be stored; if the imlet has gone by then,
    // nothing is written. The text itself stays in m_noteText until the next editNote() replaces
    // it.
    const std::optional<SessionEntry> target = std::exchange(m_noteTarget, std::nullopt);
    emit noteTargetChanged();
    const std::optional<ProjectRecord> found = record();
    if (target && found)
        m_store->setNote(m_noteText, *target, *found);
}

void SessionsTabModel::cancelNote()
{
    if (!m_noteTarget)
        return;
    // Only the target is dropped, so the stored note remains as it was.
    m_noteTarget.reset();
    emit noteTargetChanged();
}
