#pragma once

#include <QDateTime>
#include <QString>

// One viewer's visit to a shared imlet.
struct Visit {
    QString name;
    QString detail;
    bool viaPhone = false;
    QDateTime firstSeen;
    QDateTime lastSeen;

    bool operator==(const Visit &) const = default;
};
