/*
 * Turns each launch kind into its registry text, its title and its symbol name, and registry text
 * back into a kind. The switches have no default case, so a compiler that checks enum switches can
 * point out a kind added later without its strings.
 */
#include "LaunchKind.h"

QString rawValue(LaunchKind kind)
{
    switch (kind) {
    case LaunchKind::command: return QStringLiteral("command");
    case LaunchKind::file: return QStringLiteral("file");
    case LaunchKind::url: return QStringLiteral("url");
    case LaunchKind::folder: return QStringLiteral("folder");
    case LaunchKind::none: return QStringLiteral("none");
    }
    Q_UNREACHABLE();
}

std::optional<LaunchKind> launchKindFromRaw(const QString &raw)
{
    // Searches by way of rawValue, so the two directions cannot drift apart, but a kind left out
    // of allLaunchKinds would never be found. The match is exact: "url" is read, "URL" gives
    // nullopt.
    for (LaunchKind kind : allLaunchKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString title(LaunchKind kind)
{
    switch (kind) {
    case LaunchKind::command: return QStringLiteral("Terminal command");
    case LaunchKind::file: return QStringLiteral("File or HTML");
    case LaunchKind::url: return QStringLiteral("Web address");
    case LaunchKind::folder: return QStringLiteral("Project folder");
    case LaunchKind::none: return QStringLiteral("No launch action");
    }
    Q_UNREACHABLE();
}

QString symbolName(LaunchKind kind)
{
    switch (kind) {
    case LaunchKind::command: return QStringLiteral("terminal");
    case LaunchKind::file: return QStringLiteral("doc");
    case LaunchKind::url: return QStringLiteral("safari");
    case LaunchKind::folder: return QStringLiteral("folder");
    case LaunchKind::none: return QStringLiteral("minus.circle");
    }
    Q_UNREACHABLE();
}
