#pragma once

#include "ProfileInvite.h"
#include "SharingRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One message between two sharing computers: a type and the fields that
// type uses, as a JSON object behind a 4-byte big-endian length. Reading is
// strict: a field present with the wrong type, or an enum text that is not
// one of its values, makes the whole message unreadable, so nothing a peer
// sends is half understood. Whether a type belongs where it arrives is the
// server's and the client's business.
struct Wire {
    // A frame's JSON is 1 to this many bytes.
    static constexpr qsizetype maximumLength = 262144;

    QString type;
    std::optional<QString> nonce;
    std::optional<QString> peer;
    std::optional<QString> mac;
    std::optional<QString> ticketID;
    std::optional<ProfileInvite> identity;
    std::optional<QString> signature;
    std::optional<QUuid> imlet;
    std::optional<ShareRefusal> refusal;
    std::optional<Connection::State> state;
    std::optional<QList<SharedImletInfo>> items;
    std::optional<QStringList> addresses;
    std::optional<QString> note;
    std::optional<QString> image;

    static Wire of(const QString &type)
    {
        Wire wire;
        wire.type = type;
        return wire;
    }

    bool operator==(const Wire &) const = default;

    // Compact JSON with absent fields left out.
    QByteArray toJson() const;
    // Nothing for text that is not one readable message.
    static std::optional<Wire> fromJson(const QByteArray &json);
    // The length prefix and the JSON; empty when the JSON would not fit a
    // frame.
    QByteArray frame() const;
};
