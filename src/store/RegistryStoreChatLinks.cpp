// Web-chat conversations attached to an imlet as its sessions.
#include "RegistryStore.h"

#include "Timestamp.h"
#include "UuidText.h"

#include <QUrl>

#include <algorithm>

namespace {

const QString kClaudeHost = QStringLiteral("claude.ai");
const QString kChatGPTHost = QStringLiteral("chatgpt.com");
// OpenAI's chat lived here before; only the host itself counts.
const QString kFormerChatGPTHost = QStringLiteral("chat.openai.com");

bool isHostOrBelow(const QString &host, const QString &name)
{
    return host == name || host.endsWith(QLatin1Char('.') + name);
}

// The provider value for a conversation link; empty for anything else.
QString chatProvider(const QString &link)
{
    // Strict mode makes a malformed link invalid instead of having QUrl repair it, so text that
    // only resembles an address is refused here.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return {};
    if (isHostOrBelow(host, kClaudeHost))
        return SessionEntry::claudeWebProvider;
    if (isHostOrBelow(host, kChatGPTHost) || host == kFormerChatGPTHost)
        return SessionEntry::chatGPTProvider;
    return {};
}

}

QString RegistryStore::description(ChatLinkError error)
{
    // Without a default case the compiler can warn when an error is added to the enum but not
    // handled here.
    switch (error) {
    case ChatLinkError::notAChat:
        break;
    }
    return QStringLiteral("Paste a ") + kClaudeHost + QStringLiteral(" or ChatGPT conversation link.");
}

// An error comes back only for a link that is not a chat. An empty result also covers a record
// that is gone and a save that failed, so it is no proof that the chat was added.
std::optional<RegistryStore::ChatLinkError> RegistryStore::addChatLink(const QString &link, const QString &title,
                                                                       const ProjectRecord &record)
{
    const QString trimmedLink = link.trimmed();
    const QString provider = chatProvider(trimmedLink);
    if (provider.isEmpty())
        return ChatLinkError::notAChat;
    const auto current = this->record(record.id);
    if (!current)
        return std::nullopt;

    // Taken once, so that a new entry has exactly the same time as added and as updated.
    const QString now = timestampNow();
    const QString trimmedTitle = title.trimmed();
    // Under the lock, on the sessions as the file has them: the skill adds
    // sessions of its own meanwhile.
    const bool saved = saveChange(current->id, current->name, [&](ProjectRecord &r) {
        QList<SessionEntry> sessions = r.allSessions();
        // Links are compared as exact text after trimming. The same conversation with an extra
        // slash at its end becomes a second entry.
        const auto same = std::find_if(sessions.begin(), sessions.end(),
                                       [&](const SessionEntry &s) { return s.link == trimmedLink; });
        if (same != sessions.end()) {
            // Adding a known link again renews its date but keeps its ID, its place and the date
            // it was added. A blank title leaves the existing summary alone.
            if (!trimmedTitle.isEmpty())
                same->summary = trimmedTitle;
            same->updatedAt = now;
        } else {
            SessionEntry entry;
            entry.id = uuidText(QUuid::createUuid());
            entry.provider = provider;
            entry.link = trimmedLink;
            entry.addedAt = now;
            entry.updatedAt = now;
            if (!trimmedTitle.isEmpty())
                entry.summary = trimmedTitle;
            else if (provider == SessionEntry::chatGPTProvider)
                entry.summary = QStringLiteral("ChatGPT chat");
            else
                entry.summary = kClaudeHost + QStringLiteral(" chat");
            // New chats go to the front of the list, ahead of the sessions already there.
            sessions.prepend(entry);
        }
        r.sessions = sessions;
    });
    if (saved)
        setNotice(QStringLiteral("Added the chat to ") + current->name);
    return std::nullopt;
}
