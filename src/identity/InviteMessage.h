#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The texts with which an invite link is sent by mail or chat, and the
// compose addresses that carry them.
struct InviteMessage {
    QString sender; // the user's name
    QString imlet;  // the shared imlet's name
    QString link;

    QString subject() const;
    // The short text for a chat message.
    QString text() const;
    // The longer text for a mail.
    QString body() const;

    std::optional<QUrl> gmailURL() const;
    std::optional<QUrl> whatsAppURL() const;
    std::optional<QUrl> whatsAppWebURL() const;

    static QString subjectLine(const QString &sender, const QString &imlet);
    // Every byte of the UTF-8 text except letters, digits and "-._~" as %XX.
    static QString percentEncoded(const QString &text);
};
