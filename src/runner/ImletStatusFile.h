#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// "Status.json" beside the registry: which process of the application wrote
// it and what that process runs. The application writes it whole on every
// change; the command-line helper reads it. Both go through this type, so
// the two sides cannot come to disagree on its form.
struct ImletStatusFile {
    struct Run {
        QUuid id;
        QString name;
        // A StatusWord; a reader takes any text, as a newer application may
        // know words this one does not.
        QString state;
        qint64 processGroup = -1;
        QList<qint64> ports;
        std::optional<QString> url;
        QDateTime startedAt;
        std::optional<qint64> exitStatus;
        QString log;

        // Ended runs stay listed for a while; see StatusWord::isEnded.
        bool isActive() const;

        // The entry as the file holds it; absent values have no key at all,
        // so readers never meet a null.
        QJsonObject toJson() const;

        bool operator==(const Run &) const = default;
    };

    qint64 appPID = -1;
    QDateTime updatedAt;
    QList<Run> runs;

    bool operator==(const ImletStatusFile &) const = default;

    inline static const QString kFileName = QStringLiteral("Status.json");

    // "Status.json" beside the registry file.
    static QString pathBeside(const QString &registryPath);

    // Names in the order a file browser shows them: letter case does not
    // count and runs of digits compare by value ("web 2" before "web 10").
    // Entries of equal names keep their order.
    static void sortByName(QList<Run> &runs);

    // The document in the shared writer's form, dates in whole seconds of
    // UTC; nothing when it cannot be encoded.
    std::optional<QByteArray> encode() const;

    // Every key is required except "url" and "exitStatus", which may also be
    // null; anything else missing or of the wrong type, a date that is no
    // date among them, makes the whole file unreadable. Numbers must be
    // whole and within the 53 bits a double holds exactly.
    static std::optional<ImletStatusFile> decode(const QByteArray &bytes);
    // Nothing when the file is missing or unreadable. The application
    // replaces the file whole, so a read never sees half of it.
    static std::optional<ImletStatusFile> read(const QString &path);

    QList<Run> runsOf(const QUuid &id) const;
    QList<Run> activeRuns() const;
};
