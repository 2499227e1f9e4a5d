/*
 * Turns a message into length-prefixed compact JSON, and JSON back into a message. Writing runs
 * through frame(), which calls toJson() and puts four length bytes in front; fromJson() takes the
 * JSON without that prefix. Reading goes from the parser to a check of the texts and then field by
 * field, and a failure at one of these steps gives nothing rather than a partly filled message.
 */
#include "Wire.h"

#include "SharingJson.h"
#include "UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace {

// An absent value adds no key, which keeps it apart from a present but empty text.
void put(QJsonObject &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

// The parser turns an escaped lone surrogate ("\ud800") into a lone UTF-16
// unit instead of failing, as it does for the same error in raw UTF-8. Such
// text cannot be written back faithfully, so it is no more readable here.
// The parser caps nesting, which bounds this walk.
bool isWellFormed(const QJsonValue &value)
{
    if (value.isString())
        return QStringView(value.toString()).isValidUtf16();
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            if (!isWellFormed(element))
                return false;
        return true;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Keys are checked as well as values, at each depth, since a lone surrogate can sit in
        // either.
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!QStringView(it.key()).isValidUtf16() || !isWellFormed(it.value()))
                return false;
    }
    return true;
}

std::optional<QList<SharedImletInfo>> readItems(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<SharedImletInfo> items;
    for (const QJsonValue &element : value.toArray()) {
        auto item = SharedImletInfo::fromJson(element);
        // One unreadable item refuses the whole list, so a shortened list is never taken for the
        // full one.
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    return items;
}

std::optional<ProfileInvite> readIdentity(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    return ProfileInvite::fromJson(value.toObject());
}

}

QByteArray Wire::toJson() const
{
    // QJsonObject keeps its keys sorted, so the order of the inserts below has no effect on the
    // bytes.
    QJsonObject object{{QStringLiteral("type"), type}};
    put(object, "nonce", nonce);
    put(object, "peer", peer);
    put(object, "mac", mac);
    put(object, "ticketID", ticketID);
    if (identity)
        object.insert(QStringLiteral("identity"), identity->toJson());
    put(object, "signature", signature);
    if (imlet)
        object.insert(QStringLiteral("imlet"), uuidText(*imlet));
    if (refusal)
        object.insert(QStringLiteral("refusal"), rawValue(*refusal));
    if (state)
        object.insert(QStringLiteral("state"), rawValue(*state));
    // An empty list is still written, as [], so "no items" stays distinct from an absent field.
    if (items) {
        QJsonArray array;
        for (const SharedImletInfo &item : *items)
            array.append(item.toJson());
        object.insert(QStringLiteral("items"), array);
    }
    if (addresses)
        object.insert(QStringLiteral("addresses"), QJsonArray::fromStringList(*addresses));
    put(object, "note", note);
    put(object, "image", image);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Wire> Wire::fromJson(const QByteArray &json)
{
    // The parser refuses invalid UTF-8, numbers out of range and nesting
    // deeper than 1024 levels before it builds anything.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue root(document.object());
    // This walk also covers fields that no reader below asks for, so bad text under an unknown key
    // makes the message unreadable too.
    if (!isWellFormed(root))
        return std::nullopt;

    Wire wire;
    JsonFields in(root);
    in.text("type", wire.type);
    in.optionalText("nonce", wire.nonce);
    in.optionalText("peer", wire.peer);
    in.optionalText("mac", wire.mac);
    in.optionalText("ticketID", wire.ticketID);
    in.optionalRecord("identity", wire.identity, readIdentity);
    in.optionalText("signature", wire.signature);
    in.optionalUuid("imlet", wire.imlet);
    in.optionalRecord("refusal", wire.refusal, [](const QJsonValue &value) -> std::optional<ShareRefusal> {
        return value.isString() ? shareRefusal(value.toString()) : std::nullopt;
    });
    in.optionalRecord("state", wire.state, [](const QJsonValue &value) -> std::optional<Connection::State> {
        return value.isString() ? connectionState(value.toString()) : std::nullopt;
    });
    in.optionalRecord("items", wire.items, readItems);
    in.optionalTexts("addresses", wire.addresses);
    in.optionalText("note", wire.note);
    in.optionalText("image", wire.image);
    // The readers above run without a check between them, so wire may be incomplete until ok()
    // agrees.
    if (!in.ok())
        return std::nullopt;
    return wire;
}

QByteArray Wire::frame() const
{
    const QByteArray json = toJson();
    // The limit counts UTF-8 bytes of JSON, without the prefix. WireChannel::send takes the empty
    // result as a message that can't be framed, writes nothing and reports false.
    if (json.size() > maximumLength)
        return {};
    QByteArray framed(4, Qt::Uninitialized);
    // The JSON {"type":"ping"} has 15 bytes, so its prefix is 00 00 00 0f and the frame has 19
    // bytes.
    qToBigEndian(quint32(json.size()), framed.data());
    framed.append(json);
    return framed;
}
