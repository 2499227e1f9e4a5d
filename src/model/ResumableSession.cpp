/*
 * Decides by provider whether a session id has a form that may be resumed, and refuses providers
 * it does not know.
 */
#include "ResumableSession.h"

#include "SessionEntry.h"
#include "UuidText.h"

bool isResumableSessionID(const QString &provider, const QString &id)
{
    if (provider == QLatin1String("claude"))
        return parseUuid(id).has_value();
    if (provider != QLatin1String("codex"))
        return false;
    if (id.isEmpty() || id.size() > 64 || id.startsWith(QLatin1Char('-')))
        return false;
    // Explicit ASCII ranges, since QChar's own letter and digit tests would also accept other
    // scripts.
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

std::optional<QString> resumableSessionID(const SessionEntry &session)
{
    // The id is optional, so its presence is tested before it is dereferenced.
    if (!session.sessionID || !isResumableSessionID(session.provider, *session.sessionID))
        return std::nullopt;
    return session.sessionID;
}
