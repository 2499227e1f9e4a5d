#pragma once

#include "ProfileInvite.h"
#include "SharingRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The whole sharing document, kept in "sharing.json". Maps are keyed by
// texts as they stand in the file: an imlet key is an upper-case UUID text,
// a person key a person id; keys are not checked on reading, since the
// queries skip the ones they cannot use.
struct SharingFile {
    QList<Connection> connections;
    QList<Connection> removed; // kept as they were, to be recognised later
    QMap<QString, QMap<QString, QString>> shares; // imlet → person → permission text
    QList<ReceivedImlet> received;
    QList<PairingTicket> tickets; // oldest first
    std::optional<QStringList> feedback; // sorted imlet keys; absent when empty
    // Invites I accepted whose join has no answer yet, keyed by the
    // inviter's person id.
    std::optional<QMap<QString, ProfileInvite>> pendingJoins;
    std::optional<QMap<QString, QStringList>> shareRequests; // imlet → people, in asking order
    std::optional<QMap<QString, QMap<QString, QDateTime>>> opened; // imlet → person → last opening

    bool operator==(const SharingFile &) const = default;

    QJsonObject toJson() const;
    // Any error anywhere rejects the whole document: a bad entry is never
    // skipped, so a save cannot drop what this version did not understand.
    static std::optional<SharingFile> fromJson(const QJsonValue &value);

    // The file's bytes: indented, keys sorted, dates in whole seconds.
    std::optional<QByteArray> encode() const;
    static std::optional<SharingFile> decode(const QByteArray &bytes);
};
