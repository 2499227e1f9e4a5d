/*
 * Gives each provider its raw text, name and symbol, and finds the provider for a raw text by
 * trying `rawValue` of each listed case.
 */
#include "SessionProvider.h"

QString rawValue(SessionProvider provider)
{
    switch (provider) {
    case SessionProvider::codex: return QStringLiteral("codex");
    case SessionProvider::claude: return QStringLiteral("claude");
    }
    Q_UNREACHABLE();
}

std::optional<SessionProvider> sessionProviderFromRaw(const QString &raw)
{
    // The match is exact: "codex" gives a case, while "Codex", which is only the display name,
    // gives none.
    for (SessionProvider provider : allSessionProviders) {
        if (rawValue(provider) == raw)
            return provider;
    }
    return std::nullopt;
}

QString displayName(SessionProvider provider)
{
    switch (provider) {
    case SessionProvider::codex: return QStringLiteral("Codex");
    case SessionProvider::claude: return QStringLiteral("Claude Code");
    }
    Q_UNREACHABLE();
}

QString symbolName(SessionProvider provider)
{
    switch (provider) {
    case SessionProvider::codex: return QStringLiteral("bubble.left.and.text.bubble.right");
    case SessionProvider::claude: return QStringLiteral("terminal");
    }
    Q_UNREACHABLE();
}
