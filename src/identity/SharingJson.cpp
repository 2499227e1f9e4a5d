/*
 * Reads the fields of a JSON object one after another while m_ok remembers whether all went well.
 * The first failure clears it and nothing sets it again, so a record can read all its fields in a
 * row and check once at the end. The optional readers skip a missing or null field and hand any
 * other to the required reader.
 */
#include "SharingJson.h"

#include "Crypto.h"
#include "Timestamp.h"
#include "UuidText.h"

#include <QJsonArray>

// toObject gives an empty object for any other kind of value, so m_ok records the kind; otherwise
// a record with only optional fields would read from a number.
JsonFields::JsonFields(const QJsonValue &value)
    : m_object(value.toObject())
    , m_ok(value.isObject())
{
}

bool JsonFields::absent(const char *key) const
{
    const QJsonValue v = m_object.value(QLatin1String(key));
    return v.isUndefined() || v.isNull();
}

void JsonFields::text(const char *key, QString &out)
{
    const QJsonValue v = m_object.value(QLatin1String(key));
    // After an earlier failure the output is left alone even if this field is fine.
    if (!m_ok || !v.isString()) {
        m_ok = false;
        return;
    }
    out = v.toString();
}

void JsonFields::optionalText(const char *key, std::optional<QString> &out)
{
    if (!m_ok || absent(key))
        return;
    // emplace creates an empty value for text to fill. If the field has the wrong type the
    // optional still holds that empty value, so only m_ok tells whether it counts.
    text(key, out.emplace());
}

void JsonFields::flag(const char *key, bool &out)
{
    const QJsonValue v = m_object.value(QLatin1String(key));
    if (!m_ok || !v.isBool()) {
        m_ok = false;
        return;
    }
    out = v.toBool();
}

void JsonFields::optionalFlag(const char *key, std::optional<bool> &out)
{
    if (!m_ok || absent(key))
        return;
    flag(key, out.emplace());
}

void JsonFields::uuid(const char *key, QUuid &out)
{
    QString raw;
    text(key, raw);
    // Covers both an earlier failure and a field that is no text.
    if (!m_ok)
        return;
    if (const auto parsed = parseUuid(raw))
        out = *parsed;
    else
        m_ok = false;
}

void JsonFields::optionalUuid(const char *key, std::optional<QUuid> &out)
{
    if (!m_ok || absent(key))
        return;
    uuid(key, out.emplace());
}

void JsonFields::date(const char *key, QDateTime &out)
{
    QString raw;
    text(key, raw);
    if (!m_ok)
        return;
    if (const auto parsed = wholeSecondDate(raw))
        out = *parsed;
    else
        m_ok = false;
}

void JsonFields::optionalDate(const char *key, std::optional<QDateTime> &out)
{
    if (!m_ok || absent(key))
        return;
    date(key, out.emplace());
}

void JsonFields::texts(const char *key, QStringList &out)
{
    if (!m_ok)
        return;
    if (const auto list = textList(m_object.value(QLatin1String(key))))
        out = *list;
    else
        m_ok = false;
}

void JsonFields::optionalTexts(const char *key, std::optional<QStringList> &out)
{
    if (!m_ok || absent(key))
        return;
    texts(key, out.emplace());
}

void JsonFields::optionalBytes(const char *key, std::optional<QByteArray> &out)
{
    if (!m_ok || absent(key))
        return;
    // Decodes into a local first, so `out` keeps its old value when the text is not valid Base64.
    QString raw;
    text(key, raw);
    if (!m_ok)
        return;
    if (auto bytes = strictBase64(raw))
        out = std::move(*bytes);
    else
        m_ok = false;
}

// One element that is not a string rejects the list: ["a", 1] gives nothing, while [] gives an
// empty list.
std::optional<QStringList> textList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

std::optional<QByteArray> strictBase64(const QString &text)
{
    return Crypto::fromBase64(text);
}
