#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

// Members of a JSON object that are passed on without being read, each kept
// as the exact text it had in the file. Written back, they change nothing:
// not a digit of a number a double cannot hold (a 20-digit integer, -0.0,
// 1e400), not the spelling of a string, not the layout of a nested object.
class RawJsonMembers
{
public:
    bool isEmpty() const { return m_members.isEmpty(); }
    qsizetype size() const { return m_members.size(); }
    bool contains(const QString &key) const { return m_members.contains(key); }
    QStringList keys() const { return m_members.keys(); }
    // The member's JSON text; empty when there is no such member.
    QByteArray text(const QString &key) const { return m_members.value(key); }
    // The member as Qt reads its text, which may round numbers; undefined
    // when there is no such member or Qt cannot hold it.
    QJsonValue value(const QString &key) const;
    const QMap<QString, QByteArray> &members() const { return m_members; }

    // `text` must be one whole JSON value; it replaces any member of that key.
    void insert(const QString &key, const QByteArray &text) { m_members.insert(key, text); }

    bool operator==(const RawJsonMembers &) const = default;

private:
    QMap<QString, QByteArray> m_members;
};
