#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

// The kind of JSON Imlet writes for other programs to read (the status file,
// the sharing file, the feedback notes): indented, the keys of every object
// in sorted order, "/" inside texts written as "\/", and dates as internet
// date-time texts in UTC with whole seconds. QJsonDocument cannot escape the
// slash, so the bytes are made here.
class SharedJsonWriter
{
public:
    // Nothing when the value holds a number JSON cannot carry (NaN or an
    // infinity): a file with such a number would be unreadable everywhere.
    std::optional<QByteArray> encode(const QJsonValue &value) const;

    // "2025-03-14T09:26:53Z": the fraction of the second is dropped.
    QString dateText(const QDateTime &date) const;
};

// Makes a writer of that kind; each file that uses it keeps its own.
SharedJsonWriter makeSharedJsonWriter();
