/*
 * Reads a kept member by wrapping its text in an array, as QJsonDocument holds only arrays and
 * objects: 5 becomes [5].
 */
#include "RawJsonMembers.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonValue RawJsonMembers::value(const QString &key) const
{
    const auto it = m_members.constFind(key);
    if (it == m_members.constEnd())
        return QJsonValue::Undefined;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + *it + ']');
    return wrapped.isArray() && wrapped.array().size() == 1 ? wrapped.array().at(0) : QJsonValue::Undefined;
}
