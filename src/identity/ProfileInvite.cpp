/*
 * Carries an identity card between its fields, its JSON and the invite text. link() encodes
 * jsonText() as base64url behind the prefix, and fromLink() undoes this and reads the object
 * through fromJson(). Reading checks form; whether the agreement key belongs to the signing key is
 * a separate question that hasValidKeyProof() answers. The person id and fingerprint are worked
 * out from the public key on each call.
 */
#include "ProfileInvite.h"

#include "Crypto.h"
#include "ProfileStore.h"
#include "UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// An optional member: absent and null both count as missing; any other type
// than text makes the whole card unreadable.
bool readText(const QJsonObject &object, const char *key, std::optional<QString> &out)
{
    // A missing member leaves `out` as it was and still succeeds, so callers pass in an empty
    // optional.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readRequiredText(const QJsonObject &object, const char *key, QString &out)
{
    std::optional<QString> text;
    // Missing and null fail here, but an empty text passes.
    if (!readText(object, key, text) || !text)
        return false;
    out = *text;
    return true;
}

void putText(QJsonObject &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

}

QString ProfileInvite::linkPrefix()
{
    return QStringLiteral("imlet-invite:1:");
}

QString ProfileInvite::connectPrefix()
{
    return QStringLiteral("imlet://connect/");
}

ProfileInvite::ProfileInvite(const QString &name, const QString &mac, const std::optional<QString> &email,
                             const std::optional<QString> &organization, const QString &publicKey,
                             const std::optional<QString> &agreementKey)
    : name(name)
    , mac(mac)
    , email(email)
    , organization(organization)
    , publicKey(publicKey)
    , agreementKey(agreementKey)
{
}

std::optional<ProfileInvite> ProfileInvite::fromLink(const QString &text)
{
    QString trimmed = text.trimmed();
    // A connect link is rewritten to the invite prefix, so both forms share the one path below.
    if (trimmed.startsWith(connectPrefix()))
        trimmed = linkPrefix() + trimmed.mid(connectPrefix().size());
    if (!trimmed.startsWith(linkPrefix()))
        return std::nullopt;
    const auto json = Crypto::fromBase64URL(trimmed.mid(linkPrefix().size()));
    if (!json)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(*json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    auto invite = fromJson(document.object());
    if (!invite)
        return std::nullopt;
    // The key's length is tested here and not in fromJson(), so a card read straight from JSON may
    // hold a public key that does not decode.
    const auto key = Crypto::fromBase64(invite->publicKey);
    if (!key || key->size() != 32)
        return std::nullopt;
    return invite;
}

// One member of the wrong type rejects the whole card, so a caller never gets a half-read one.
std::optional<ProfileInvite> ProfileInvite::fromJson(const QJsonObject &object)
{
    ProfileInvite invite;
    if (!readRequiredText(object, "name", invite.name) || !readRequiredText(object, "mac", invite.mac)
        || !readRequiredText(object, "publicKey", invite.publicKey) || !readText(object, "email", invite.email)
        || !readText(object, "organization", invite.organization)
        || !readText(object, "agreementKey", invite.agreementKey) || !readText(object, "keyProof", invite.keyProof)
        || !readText(object, "ticketID", invite.ticketID) || !readText(object, "ticketSecret", invite.ticketSecret))
        return std::nullopt;

    const QJsonValue addresses = object.value(QLatin1String("addresses"));
    // An empty array becomes a present but empty list, which toJson() writes back as an array; a
    // missing member stays absent.
    if (addresses.isArray()) {
        QStringList list;
        for (const QJsonValue &address : addresses.toArray()) {
            // One entry that is not text rejects the card instead of being skipped.
            if (!address.isString())
                return std::nullopt;
            list.append(address.toString());
        }
        invite.addresses = list;
    } else if (!addresses.isUndefined() && !addresses.isNull()) {
        return std::nullopt;
    }

    const QJsonValue offer = object.value(QLatin1String("offer"));
    if (offer.isObject()) {
        // An offer that is there but does not read must not pass for a card without an offer.
        invite.offer = SharedImletInfo::fromJson(offer);
        if (!invite.offer)
            return std::nullopt;
    } else if (!offer.isUndefined() && !offer.isNull()) {
        return std::nullopt;
    }
    return invite;
}

// Absent fields are left out rather than written as null. The key texts go out as they came in,
// which keeps the key proof valid, as it covers the agreement key's text.
QJsonObject ProfileInvite::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("mac"), mac);
    putText(object, "email", email);
    putText(object, "organization", organization);
    object.insert(QStringLiteral("publicKey"), publicKey);
    putText(object, "agreementKey", agreementKey);
    putText(object, "keyProof", keyProof);
    if (addresses)
        object.insert(QStringLiteral("addresses"), QJsonArray::fromStringList(*addresses));
    putText(object, "ticketID", ticketID);
    putText(object, "ticketSecret", ticketSecret);
    if (offer)
        object.insert(QStringLiteral("offer"), offer->toJson());
    return object;
}

QByteArray ProfileInvite::jsonText() const
{
    // Qt writes the members of an object sorted by key already. A "/" can
    // only stand inside a string in JSON, so escaping every one is safe.
    QByteArray text = QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
    // Base64 texts can hold slashes, so this touches keys too: "ab/c" is written as "ab\/c". JSON
    // readers turn it back, so the value stays the same.
    text.replace("/", "\\/");
    return text;
}

QString ProfileInvite::link() const
{
    return linkPrefix() + Crypto::toBase64URL(jsonText());
}

// Two invites from one person differ by ticket; cards without a ticket share the public key's
// text.
QString ProfileInvite::id() const
{
    return ticketID.value_or(publicKey);
}

bool ProfileInvite::hasValidKeyProof() const
{
    // A card without either field is not proven, so it answers false just as a wrong signature
    // does.
    if (!agreementKey || !keyProof)
        return false;
    const auto agreement = Crypto::fromBase64(*agreementKey);
    const auto signingKey = Crypto::fromBase64(publicKey);
    const auto proof = Crypto::fromBase64(*keyProof);
    // The decoded keys are checked for form before verify() uses them; any text that is not base64
    // ends here.
    if (!agreement || agreement->size() != 32 || !signingKey || !Crypto::isSigningPublicKey(*signingKey) || !proof)
        return false;
    // The message is built from the text of agreementKey as received. Decoding and encoding it
    // again could change the text and make a good signature fail.
    return Crypto::verify(*signingKey, ProfileStore::keyProofMessage(*agreementKey), *proof);
}

QString ProfileInvite::peerID() const
{
    const auto key = Crypto::fromBase64(publicKey);
    // Callers have to expect the empty id: handleJoin() refuses a card that yields it.
    return key ? ProfileStore::peerID(*key) : QString();
}

QString ProfileInvite::fingerprint() const
{
    const auto key = Crypto::fromBase64(publicKey);
    return key ? ProfileStore::fingerprint(*key) : QString();
}
