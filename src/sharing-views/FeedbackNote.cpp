/*
 * Parses the JSON list of feedback notes strictly, from the outside in: decodeList takes the
 * array, noteOf each note and pinOf each pin, with small helpers for dates, ids and optional
 * texts. Each level answers with an empty optional on the first value it can't accept, and its
 * caller passes that on, so one bad pin discards the entire list.
 */
#include "FeedbackNote.h"

#include "Timestamp.h"
#include "UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The notes file keeps whole seconds.
std::optional<QDateTime> dateOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return wholeSecondDate(value.toString());
}

std::optional<QUuid> uuidOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return parseUuid(value.toString());
}

// Returns whether the value is acceptable, not whether there is one: a missing key or null leaves
// `out` unset and succeeds, while a present value of another type, such as 5, fails.
bool optionalText(const QJsonObject &object, const char *key, std::optional<QString> &out)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

std::optional<FeedbackNote::Pin> pinOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    FeedbackNote::Pin pin;
    if (!o.value(QLatin1String("x")).isDouble() || !o.value(QLatin1String("y")).isDouble()
        || !o.value(QLatin1String("note")).isString() || !optionalText(o, "element", pin.element))
        return std::nullopt;
    pin.x = o.value(QLatin1String("x")).toDouble();
    pin.y = o.value(QLatin1String("y")).toDouble();
    pin.note = o.value(QLatin1String("note")).toString();
    return pin;
}

std::optional<FeedbackNote> noteOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    FeedbackNote note;
    const auto id = uuidOf(o.value(QLatin1String("id")));
    const auto imletID = uuidOf(o.value(QLatin1String("imletID")));
    const auto receivedAt = dateOf(o.value(QLatin1String("receivedAt")));
    if (!id || !imletID || !receivedAt || !o.value(QLatin1String("from")).isString()
        || !o.value(QLatin1String("note")).isString())
        return std::nullopt;
    note.id = *id;
    note.imletID = *imletID;
    note.receivedAt = *receivedAt;
    note.from = o.value(QLatin1String("from")).toString();
    note.note = o.value(QLatin1String("note")).toString();
    if (!optionalText(o, "mac", note.mac) || !optionalText(o, "imageFile", note.imageFile))
        return std::nullopt;
    const QJsonValue sent = o.value(QLatin1String("sentToAI"));
    if (!sent.isUndefined() && !sent.isNull()) {
        note.sentToAI = dateOf(sent);
        // A present but unreadable date rejects the note; otherwise it would pass for one that was
        // never sent.
        if (!note.sentToAI)
            return std::nullopt;
    }
    const QJsonValue pins = o.value(QLatin1String("pins"));
    if (!pins.isUndefined() && !pins.isNull()) {
        if (!pins.isArray())
            return std::nullopt;
        QList<FeedbackNote::Pin> list;
        for (const QJsonValue &p : pins.toArray()) {
            auto pin = pinOf(p);
            if (!pin)
                return std::nullopt;
            list.append(*pin);
        }
        // An empty array is kept as an empty list, distinct from a note without pins.
        note.pins = list;
    }
    return note;
}

}

std::optional<QList<FeedbackNote>> FeedbackNote::decodeList(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Empty input is a parse error and gives nothing, while "[]" gives an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<FeedbackNote> notes;
    for (const QJsonValue &value : document.array()) {
        auto note = noteOf(value);
        if (!note)
            return std::nullopt;
        notes.append(*note);
    }
    return notes;
}
