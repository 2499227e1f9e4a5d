#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUuid>

#include <optional>

// Reads the fields of one JSON object of the sharing records strictly. The
// first field that is missing or of the wrong type marks the whole object
// unreadable; absent and null count as the same for optional fields.
class JsonFields
{
public:
    explicit JsonFields(const QJsonValue &value);

    bool ok() const { return m_ok; }
    const QJsonObject &object() const { return m_object; }

    void text(const char *key, QString &out);
    void optionalText(const char *key, std::optional<QString> &out);
    void flag(const char *key, bool &out);
    void optionalFlag(const char *key, std::optional<bool> &out);
    void uuid(const char *key, QUuid &out);
    void optionalUuid(const char *key, std::optional<QUuid> &out);
    void date(const char *key, QDateTime &out);
    void optionalDate(const char *key, std::optional<QDateTime> &out);
    void texts(const char *key, QStringList &out);
    void optionalTexts(const char *key, std::optional<QStringList> &out);
    void optionalBytes(const char *key, std::optional<QByteArray> &out);

    template<typename State, typename Parse>
    void state(const char *key, State &out, Parse parse)
    {
        QString raw;
        text(key, raw);
        if (!m_ok)
            return;
        if (const auto parsed = parse(raw))
            out = *parsed;
        else
            m_ok = false;
    }

    template<typename Record, typename Read>
    void record(const char *key, Record &out, Read read)
    {
        if (!m_ok)
            return;
        if (const auto parsed = read(m_object.value(QLatin1String(key))))
            out = *parsed;
        else
            m_ok = false;
    }

    template<typename Record, typename Read>
    void optionalRecord(const char *key, std::optional<Record> &out, Read read)
    {
        if (!m_ok || absent(key))
            return;
        record(key, out.emplace(), read);
    }

private:
    bool absent(const char *key) const;

    QJsonObject m_object;
    bool m_ok;
};

// A list of texts and nothing else; nothing when any element is no text.
std::optional<QStringList> textList(const QJsonValue &value);

// Standard base64 with "=" fill, exactly as an encoder writes it, by the
// crypto layer's strict decoder: missing fill, inner blanks and stray bits
// do not read.
std::optional<QByteArray> strictBase64(const QString &text);
