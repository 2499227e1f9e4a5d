/*
 * Maps launch kinds to raw texts and back; the way back compares against `rawValue`, so each text
 * is written in one place.
 */
#include "SessionLaunchKind.h"

QString rawValue(SessionLaunchKind kind)
{
    switch (kind) {
    case SessionLaunchKind::url: return QStringLiteral("url");
    case SessionLaunchKind::command: return QStringLiteral("command");
    }
    Q_UNREACHABLE();
}

std::optional<SessionLaunchKind> sessionLaunchKindFromRaw(const QString &raw)
{
    for (SessionLaunchKind kind : allSessionLaunchKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}
