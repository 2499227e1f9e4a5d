#pragma once

#include "RawJsonMembers.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One AI chat session in an imlet's history.
struct SessionEntry {
    // The provider value of a chat on Claude's web service, as the skill and
    // the chat-link sheet write it.
    static inline const QString claudeWebProvider = QStringLiteral("claude.ai");
    static inline const QString chatGPTProvider = QStringLiteral("chatgpt");

    QString id;
    QString provider; // "claude", "codex", "claude.ai", "chatgpt" or any other text
    std::optional<QString> sessionID;
    std::optional<QString> link;
    std::optional<QString> cwd;
    std::optional<QString> app;
    QString addedAt;
    QString updatedAt;
    QString summary;
    std::optional<QString> note;
    std::optional<QString> branch;
    std::optional<QString> commit;
    std::optional<bool> dirty;

    // Keys of the stored entry that this version does not know, kept so that
    // the next save writes them back.
    RawJsonMembers unknownKeys;

    bool isWebChat() const;
    bool canReopen() const;
    QString providerName() const;
    QString symbolName() const;
    // `updatedAt` as a date; the distant past when it does not parse.
    QDateTime updatedDate() const;

    bool operator==(const SessionEntry &) const = default;
};
