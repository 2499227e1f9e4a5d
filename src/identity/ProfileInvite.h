#pragma once

#include "SharingRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The identity card of one person's computer, as invites and join requests
// carry it between computers, optionally with a pairing ticket and an
// offered imlet. Keys are standard base64 texts, kept exactly as received:
// the key proof signs the agreement key's text, not its bytes.
struct ProfileInvite {
    QString name;
    QString mac;
    std::optional<QString> email;
    std::optional<QString> organization;
    QString publicKey;
    std::optional<QString> agreementKey;
    std::optional<QString> keyProof;
    std::optional<QStringList> addresses;
    std::optional<QString> ticketID;
    std::optional<QString> ticketSecret;
    // The offered imlet; a card whose offer does not read is unreadable.
    std::optional<SharedImletInfo> offer;

    // Every invite text begins with this; a connect link carries the same
    // payload after connectPrefix.
    static QString linkPrefix();
    static QString connectPrefix();

    ProfileInvite() = default;
    ProfileInvite(const QString &name, const QString &mac, const std::optional<QString> &email,
                  const std::optional<QString> &organization, const QString &publicKey,
                  const std::optional<QString> &agreementKey);

    // Reads invite text or a connect link, with blanks around it allowed;
    // nothing when it is not a well-formed card with a 32-byte public key.
    // The agreement key and key proof are not checked here.
    static std::optional<ProfileInvite> fromLink(const QString &text);
    // Reads the card's JSON object: name, mac and publicKey are required,
    // every member present must have its type, unknown members are ignored.
    static std::optional<ProfileInvite> fromJson(const QJsonObject &object);

    QJsonObject toJson() const;
    // The compact JSON the invite text encodes: keys sorted, absent fields
    // left out, every "/" written as "\/".
    QByteArray jsonText() const;
    QString link() const;

    // The ticket's id when there is one, else the public key's text.
    QString id() const;
    // Whether the agreement key is 32 bytes and the key proof is the signing
    // key's signature over it.
    bool hasValidKeyProof() const;
    // The person id and fingerprint of the public key; empty when it is not
    // base64.
    QString peerID() const;
    QString fingerprint() const;

    bool operator==(const ProfileInvite &other) const = default;
};
