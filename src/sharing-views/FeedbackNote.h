#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A viewer's note about a shared imlet, as the owner keeps it in
// "Feedback/notes.json" beside the registry.
struct FeedbackNote {
    struct Pin {
        double x = 0;
        double y = 0;
        std::optional<QString> element;
        QString note;

        bool operator==(const Pin &) const = default;
    };

    QUuid id;
    QUuid imletID;
    QString from;
    std::optional<QString> mac;
    QString note;
    QDateTime receivedAt;
    std::optional<QString> imageFile;
    std::optional<QDateTime> sentToAI;
    std::optional<QList<Pin>> pins;

    bool operator==(const FeedbackNote &) const = default;

    // Reads the notes file: a JSON array of notes with whole-second UTC
    // times. Any malformed note makes the whole file unreadable.
    static std::optional<QList<FeedbackNote>> decodeList(const QByteArray &bytes);
};
