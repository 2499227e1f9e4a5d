/*
 * Converts the sharing document between its records, a JSON object and the file's bytes. The
 * templates handle lists and maps once and take the reader or writer for a single element as an
 * argument, so nested maps come from nesting the calls. On reading, a failure at any depth travels
 * up as an empty optional until fromJson gives up the whole document. The first five fields are
 * required, the other four may be missing.
 */
#include "SharingFile.h"

#include "SharedJsonWriter.h"
#include "SharingJson.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

template<typename Record>
QJsonArray recordArray(const QList<Record> &records)
{
    QJsonArray array;
    for (const Record &r : records)
        array.append(r.toJson());
    return array;
}

// All or nothing: one element that does not read discards the list. An empty array is a valid,
// empty list, unlike a missing value, which is no array and fails.
template<typename Record, typename Read>
std::optional<QList<Record>> recordList(const QJsonValue &value, Read read)
{
    if (!value.isArray())
        return std::nullopt;
    QList<Record> list;
    for (const QJsonValue &element : value.toArray()) {
        auto record = read(element);
        if (!record)
            return std::nullopt;
        list.append(std::move(*record));
    }
    return list;
}

// A JSON object whose every value reads with `read`.
template<typename Value, typename Read>
std::optional<QMap<QString, Value>> valueMap(const QJsonValue &value, Read read)
{
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, Value> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto v = read(it.value());
        if (!v)
            return std::nullopt;
        map.insert(it.key(), std::move(*v));
    }
    return map;
}

// The writing side of valueMap. `write` may itself return an object, as that converts to a JSON
// value; this is how maps inside maps are written.
template<typename Value, typename Write>
QJsonObject mapObject(const QMap<QString, Value> &map, Write write)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), write(it.value()));
    return object;
}

// Asks for a real string, since toString would quietly turn a number into an empty text.
std::optional<QString> textOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Checks the type first because toObject gives an empty object for anything that is not one.
std::optional<ProfileInvite> cardOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    return ProfileInvite::fromJson(value.toObject());
}

// A missing key reads as undefined; an explicit null counts the same.
bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

}

QJsonObject SharingFile::toJson() const
{
    QJsonObject object{
        {QStringLiteral("connections"), recordArray(connections)},
        {QStringLiteral("removed"), recordArray(removed)},
        {QStringLiteral("shares"),
         mapObject(shares, [](const QMap<QString, QString> &people) {
             return mapObject(people, [](const QString &permission) { return QJsonValue(permission); });
         })},
        {QStringLiteral("received"), recordArray(received)},
        {QStringLiteral("tickets"), recordArray(tickets)},
    };
    // An optional without a value leaves its key out instead of writing null. One that holds an
    // empty list is still written, as [], so the difference survives a round trip.
    if (feedback)
        object.insert(QStringLiteral("feedback"), QJsonArray::fromStringList(*feedback));
    if (pendingJoins)
        object.insert(QStringLiteral("pendingJoins"),
                      mapObject(*pendingJoins, [](const ProfileInvite &card) { return QJsonValue(card.toJson()); }));
    if (shareRequests)
        object.insert(QStringLiteral("shareRequests"), mapObject(*shareRequests, [](const QStringList &people) {
                          return QJsonValue(QJsonArray::fromStringList(people));
                      }));
    if (opened)
        object.insert(QStringLiteral("opened"), mapObject(*opened, [](const QMap<QString, QDateTime> &people) {
                          return mapObject(people, [](const QDateTime &date) { return sharingDateJson(date); });
                      }));
    return object;
}

std::optional<SharingFile> SharingFile::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    auto field = [&o](const char *key) { return o.value(QLatin1String(key)); };

    SharingFile file;
    auto connections = recordList<Connection>(field("connections"), Connection::fromJson);
    auto removed = recordList<Connection>(field("removed"), Connection::fromJson);
    // The outer map's values are maps themselves. {"A": {"p": "open"}} gives one imlet with one
    // person; {"A": {"p": 1}} fails in textOf, then in the inner map, then in the outer one. The
    // permission stays plain text here, so an unknown level is kept as it is.
    auto shares = valueMap<QMap<QString, QString>>(
        field("shares"), [](const QJsonValue &people) { return valueMap<QString>(people, textOf); });
    auto received = recordList<ReceivedImlet>(field("received"), ReceivedImlet::fromJson);
    auto tickets = recordList<PairingTicket>(field("tickets"), PairingTicket::fromJson);
    // Required fields have no default: a document without "tickets" is refused even if everything
    // else reads.
    if (!connections || !removed || !shares || !received || !tickets)
        return std::nullopt;
    file.connections = std::move(*connections);
    file.removed = std::move(*removed);
    file.shares = std::move(*shares);
    file.received = std::move(*received);
    file.tickets = std::move(*tickets);

    // Missing or null leaves the optional empty. A value of the wrong kind, such as 3, must not
    // pass for absent, or the next save would drop it, so it rejects the document. The three
    // fields below follow the same pattern.
    if (!absent(field("feedback"))) {
        file.feedback = textList(field("feedback"));
        if (!file.feedback)
            return std::nullopt;
    }
    if (!absent(field("pendingJoins"))) {
        file.pendingJoins = valueMap<ProfileInvite>(field("pendingJoins"), cardOf);
        if (!file.pendingJoins)
            return std::nullopt;
    }
    if (!absent(field("shareRequests"))) {
        file.shareRequests = valueMap<QStringList>(field("shareRequests"), textList);
        if (!file.shareRequests)
            return std::nullopt;
    }
    if (!absent(field("opened"))) {
        // Imlet, then person, then date; a single date that sharingDate cannot read fails the
        // document.
        file.opened = valueMap<QMap<QString, QDateTime>>(field("opened"), [](const QJsonValue &people) {
            return valueMap<QDateTime>(people, sharingDate);
        });
        if (!file.opened)
            return std::nullopt;
    }
    return file;
}

std::optional<QByteArray> SharingFile::encode() const
{
    // Built on the first call and reused after that.
    static const SharedJsonWriter writer = makeSharedJsonWriter();
    return writer.encode(toJson());
}

std::optional<SharingFile> SharingFile::decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Parsing must succeed in full; text that is cut off or has something after its end gives
    // nothing.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // An array is valid JSON at the top level too, but not a sharing document.
    if (!document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}
