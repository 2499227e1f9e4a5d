/*
 * Follows one session of one imlet and tells how far the project has moved on from its commit. A
 * new store, imlet or session id, or a change in the registry, leads to reread(), which looks the
 * session up and signals only if it or its folder differs. From there measure() asks the store for
 * the distance, and the answer arrives through a callback. m_asked numbers the questions so that
 * only the latest answer counts.
 */
#include "SessionChangesState.h"

#include "Clipboard.h"
#include "RegistryStore.h"
#include "UuidText.h"

SessionChangesState::SessionChangesState(QObject *parent) : QObject(parent) {}

void SessionChangesState::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    // Otherwise changes in the former store would go on triggering reread().
    if (m_projectsConnection)
        disconnect(m_projectsConnection);
    m_store = store;
    if (store)
        m_projectsConnection = connect(store, &RegistryStore::projectsChanged, this, &SessionChangesState::reread);
    emit sourceChanged();
    reread();
}

void SessionChangesState::setImletId(const QString &id)
{
    if (m_imletId == id)
        return;
    m_imletId = id;
    emit sourceChanged();
    reread();
}

void SessionChangesState::setSessionId(const QString &id)
{
    if (m_sessionId == id)
        return;
    m_sessionId = id;
    emit sourceChanged();
    reread();
}

QString SessionChangesState::commitTip() const
{
    return m_commit ? QStringLiteral("Copy commit ") + *m_commit : QString();
}

bool SessionChangesState::showsUncommitted() const
{
    // An unset dirty flag counts as no uncommitted changes.
    return m_commit && m_session && m_session->dirty.value_or(false);
}

QString SessionChangesState::distanceText() const
{
    return badge(m_distance);
}

QString SessionChangesState::showChangesTip()
{
    return QStringLiteral("What this session changed, compared with the session before it");
}

QString SessionChangesState::badge(const std::optional<CommitDistance> &distance)
{
    if (!distance)
        return {};
    switch (distance->kind) {
    case CommitDistance::Kind::commitsSince:
        return distance->count == 1 ? QStringLiteral("1 commit since this session")
                                    : QString::number(distance->count) + QStringLiteral(" commits since this session");
    case CommitDistance::Kind::upToDate:
        return {};
    case CommitDistance::Kind::otherBranch:
        return QStringLiteral("Its commit is on another branch than the one checked out");
    case CommitDistance::Kind::missing:
        return QStringLiteral("Its commit is no longer in this repository's history");
    }
    return {};
}

void SessionChangesState::showChanges(bool sinceThen)
{
    if (!m_store || !m_session || !m_commit)
        return;
    // The record is looked up afresh for each call; an id that does not parse or is unknown to the
    // store ends it quietly.
    const std::optional<QUuid> id = parseUuid(m_imletId);
    const std::optional<ProjectRecord> record = id ? m_store->record(*id) : std::nullopt;
    if (record)
        m_store->showChanges(*m_session, *record, sinceThen);
}

void SessionChangesState::copyCommit()
{
    if (!m_commit)
        return;
    Clipboard::shared().setPlainText(*m_commit);
    if (m_store)
        m_store->setNotice(QStringLiteral("Copied"));
}

void SessionChangesState::measure()
{
    // Counted up even when nothing can be measured, so an answer still on its way is dropped in
    // that case too.
    const quint64 asked = ++m_asked;
    const std::optional<QUuid> id = parseUuid(m_imletId);
    const std::optional<ProjectRecord> record = m_store && id ? m_store->record(*id) : std::nullopt;
    // Remembers whether there was anything to clear, so that going from no answer to no question
    // emits nothing.
    const bool hadAnswer = m_distance.has_value() || m_measuring;
    m_distance.reset();
    m_measuring = record && m_session && m_commit;
    // Emitted before the question is put, so the old badge is gone while the new distance is
    // awaited.
    if (hadAnswer || m_measuring)
        emit distanceChanged();
    if (!m_measuring)
        return;
    // Passing this alongside the callback names the object the answer is for.
    m_store->commitDistance(*m_session, *record, this, [this, asked](std::optional<CommitDistance> told) {
        // If question 2 is put before question 1 is answered, the first answer finds 1 against 2
        // and is ignored; m_measuring stays true until the second arrives.
        if (asked != m_asked)
            return;
        m_distance = told;
        m_measuring = false;
        emit distanceChanged();
    });
}

void SessionChangesState::reread()
{
    std::optional<SessionEntry> found;
    QString folder;
    const std::optional<QUuid> id = parseUuid(m_imletId);
    if (const std::optional<ProjectRecord> record = m_store && id ? m_store->record(*id) : std::nullopt) {
        // Stops at the first session with the id; if none matches, found stays empty and the
        // commit is cleared below.
        for (const SessionEntry &each : record->allSessions()) {
            if (each.id == m_sessionId) {
                found = each;
                folder = m_store->sessionFolder(each, *record);
                break;
            }
        }
    }
    // Registry changes that leave this session alone end here and keep the distance already
    // measured.
    if (found == m_session && folder == m_folder)
        return;
    m_session = found;
    m_folder = folder;
    const std::optional<QString> commit = found ? CommitDistance::usableCommit(found->commit) : std::nullopt;
    const bool commitMoved = commit != m_commit;
    m_commit = commit;
    // Session, folder and commit are all set by now, so listeners read values that belong
    // together.
    emit sessionChanged();
    // A distance known or under way belongs to the former session data, so it is measured again
    // even if the commit is the same. When the commit is gone, measure() just clears it.
    if (commitMoved || m_measuring || m_distance)
        measure();
}
