/*
 * Derives the display texts, the date and the ways to reopen a session from the entry's stored
 * texts. `provider` is compared exactly, letter case included, so any other text gets the generic
 * answers.
 */
#include "SessionEntry.h"

#include "Timestamp.h"

bool SessionEntry::isWebChat() const
{
    return provider == claudeWebProvider || provider == chatGPTProvider;
}

bool SessionEntry::canReopen() const
{
    // Web chats need only a link and the two tools only a session ID, so an entry with an unknown
    // provider does not reopen even when it holds both.
    if (isWebChat())
        return link.has_value();
    return sessionID.has_value() && (provider == QLatin1String("claude") || provider == QLatin1String("codex"));
}

QString SessionEntry::providerName() const
{
    if (provider == QLatin1String("claude"))
        return QStringLiteral("Claude Code");
    if (provider == QLatin1String("codex"))
        return QStringLiteral("Codex");
    if (provider == claudeWebProvider)
        return claudeWebProvider + QStringLiteral(" chat");
    if (provider == chatGPTProvider)
        return QStringLiteral("ChatGPT chat");
    return QStringLiteral("AI session");
}

QString SessionEntry::symbolName() const
{
    if (provider == QLatin1String("codex"))
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    return QStringLiteral("terminal");
}

QDateTime SessionEntry::updatedDate() const
{
    return timestampFormatter().date(updatedAt).value_or(distantPast());
}
