#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The application's status file as the helper reads it: which process wrote
// it and what that process runs. The application replaces the file whole,
// so a read never sees half of it.
struct StatusSnapshot {
    struct Run {
        QUuid id;
        QString name;
        // "stopped", "starting", "running", "unhealthy", "stopping", "failed",
        // or "outside" for a copy that runs outside the application.
        QString state;
        qint64 processGroup = 0;
        QList<qint64> ports;
        std::optional<QString> url;
        QString startedAt;
        std::optional<qint64> exitStatus;
        QString log;

        // Ended runs stay listed as "stopped" or "failed" for a while.
        bool isActive() const;

        bool operator==(const Run &) const = default;
    };

    qint64 appPID = 0;
    QString updatedAt;
    QList<Run> runs;

    inline static const QString kFileName = QStringLiteral("Status.json");

    // "Status.json" beside the registry file.
    static QString pathBeside(const QString &registryPath);

    // Every key is required except "url" and "exitStatus"; anything else
    // missing or of the wrong type makes the whole file unreadable.
    static std::optional<StatusSnapshot> decode(const QByteArray &bytes);
    // Nothing when the file is missing or unreadable.
    static std::optional<StatusSnapshot> read(const QString &path);

    QList<Run> runsOf(const QUuid &id) const;
    QList<Run> activeRuns() const;
};
