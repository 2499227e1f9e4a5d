// The sessions tab's edits of an imlet's history: a note, a removal and
// its undo. The skill and the command-line helper write the same list, so
// every edit is made under the lock on the list as the file has it.
#include "RegistryStore.h"

#include <algorithm>

namespace {

qsizetype indexOf(const QList<SessionEntry> &sessions, const QString &id)
{
    const auto found =
        std::find_if(sessions.begin(), sessions.end(), [&](const SessionEntry &s) { return s.id == id; });
    return found == sessions.end() ? -1 : qsizetype(found - sessions.begin());
}

}

void RegistryStore::setNote(const QString &note, const SessionEntry &session, const ProjectRecord &record)
{
    const auto current = this->record(record.id);
    if (!current)
        return;
    const QString trimmed = note.trimmed();
    saveChange(
        current->id, current->name,
        [&](ProjectRecord &r) {
            QList<SessionEntry> sessions = r.allSessions();
            const qsizetype at = indexOf(sessions, session.id);
            if (at >= 0)
                sessions[at].note = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
            r.sessions = sessions;
        },
        false, true);
}

std::optional<qsizetype> RegistryStore::removeSession(const SessionEntry &session, const ProjectRecord &record)
{
    const auto current = this->record(record.id);
    if (!current)
        return std::nullopt;
    qsizetype removedAt = -1;
    const bool saved = saveChange(
        current->id, current->name,
        [&](ProjectRecord &r) {
            QList<SessionEntry> sessions = r.allSessions();
            removedAt = indexOf(sessions, session.id);
            if (removedAt >= 0)
                sessions.removeAt(removedAt);
            // allSessions() falls back to the legacy session when the list is
            // empty: without this the removed session would come straight back.
            if (sessions.isEmpty())
                r.session.reset();
            r.sessions = sessions;
        },
        false, true);
    if (!saved || removedAt < 0)
        return std::nullopt;
    return removedAt;
}

void RegistryStore::insertSession(const SessionEntry &session, qsizetype position, const ProjectRecord &record)
{
    const auto current = this->record(record.id);
    if (!current)
        return;
    saveChange(
        current->id, current->name,
        [&](ProjectRecord &r) {
            QList<SessionEntry> sessions = r.allSessions();
            if (indexOf(sessions, session.id) < 0)
                sessions.insert(std::clamp<qsizetype>(position, 0, sessions.size()), session);
            r.sessions = sessions;
        },
        false, true);
}
