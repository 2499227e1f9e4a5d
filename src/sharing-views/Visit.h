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

    // Seen within the last two minutes; a visit exactly 120 s old no
    // longer counts. One that cannot be compared with `now` is not recent.
    bool isRecent(const QDateTime &now) const
    {
        return lastSeen.isValid() && now.isValid() && lastSeen.msecsTo(now) < 120 * 1000;
    }

    bool operator==(const Visit &) const = default;
};
