#pragma once

#include "SharedJsonWriter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <sys/types.h>

// What the application runs, as the command-line helper reads it from
// "Status.json" beside the registry.
struct ImletStatusFile {
    struct Run {
        QUuid id;
        QString name;
        // A run state's status word, or "outside" for a copy running outside Imlet.
        QString state;
        pid_t processGroup = -1;
        QList<int> ports;
        std::optional<QString> url;
        QDateTime startedAt;
        std::optional<int> exitStatus;
        QString log;

        bool operator==(const Run &) const = default;
    };

    pid_t appPID = -1;
    QDateTime updatedAt;
    QList<Run> runs;

    bool operator==(const ImletStatusFile &) const = default;

    inline static const QString kFileName = QStringLiteral("Status.json");
    inline static const QString kOutsideState = QStringLiteral("outside");

    // Names in the order a file browser shows them: letter case does not
    // count and runs of digits compare by value ("web 2" before "web 10").
    // Entries of equal names keep their order.
    static void sortByName(QList<Run> &runs);

    // The document in the shared writer's form; nothing when it cannot be encoded.
    std::optional<QByteArray> encode() const;

    // The writer of the status file, made once on first use.
    static const SharedJsonWriter &encoder();
};
