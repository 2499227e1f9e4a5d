/*
 * Turns a QJsonValue into indented UTF-8 JSON. encode starts append at depth 0; append calls
 * itself for array elements and object values, and hands strings and numbers to their own helpers,
 * all writing to one growing buffer. A false from appendNumber travels up through every level, and
 * encode then drops the partly filled buffer and returns nothing.
 */
#include "SharedJsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <cmath>

namespace {

constexpr int kIndent = 2;

void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Bytes of a multi-byte character are 0x80 or above and pass through unchanged. As signed
        // char they would be negative and fall into the control branch.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20)
                out += "\\u00" + QByteArray::number(byte, 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
}

bool appendNumber(QByteArray &out, const QJsonValue &value)
{
    // Integers keep every digit; QJsonValue holds them apart from doubles.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        out += QByteArray::number(variant.toLongLong());
        return true;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return false;
    // Whole doubles below the bound print as integers, 3.0 as 3; the bound also keeps the qint64
    // conversion in range. Others, such as 0.1, get the shortest digits that read back as the same
    // double.
    if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
        out += QByteArray::number(qint64(number));
    else
        out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    return true;
}

// The caller has already indented the value's first line, so only inner lines and the closing
// bracket are indented here: an array at depth 1 puts its elements after four spaces and its
// bracket after two.
bool append(QByteArray &out, const QJsonValue &value, int depth)
{
    const QByteArray inner((depth + 1) * kIndent, ' ');
    const QByteArray outer(depth * kIndent, ' ');
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        return true;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return true;
    case QJsonValue::Double:
        return appendNumber(out, value);
    case QJsonValue::String:
        appendString(out, value.toString());
        return true;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            return true;
        }
        out += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += inner;
            if (!append(out, array.at(i), depth + 1))
                return false;
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        out += outer + ']';
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            return true;
        }
        // QJsonObject keeps its keys sorted already.
        const QStringList keys = object.keys();
        out += "{\n";
        for (qsizetype i = 0; i < keys.size(); ++i) {
            out += inner;
            appendString(out, keys.at(i));
            out += " : ";
            if (!append(out, object.value(keys.at(i)), depth + 1))
                return false;
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += outer + '}';
        return true;
    }
    }
    return false;
}

}

std::optional<QByteArray> SharedJsonWriter::encode(const QJsonValue &value) const
{
    QByteArray out;
    if (!append(out, value, 0))
        return std::nullopt;
    return out;
}

QString SharedJsonWriter::dateText(const QDateTime &date) const
{
    const QDateTime utc = date.toUTC();
    // Drops the fraction instead of rounding: 09:26:53.789 becomes 09:26:53.
    const QDateTime whole = utc.addMSecs(-utc.time().msec());
    return whole.toString(Qt::ISODate);
}

SharedJsonWriter makeSharedJsonWriter()
{
    return SharedJsonWriter();
}
