#pragma once

#include <QObject>
#include <QUuid>

// The people the user is connected with and what the sharing file keeps
// about shared imlets. Sharing arrives later; the registry store already
// tells it when an imlet goes away.
class ConnectionStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Removes everything the sharing file keeps about the imlet.
    void forget(const QUuid &imletID);

signals:
    void forgotten(const QUuid &imletID);
};
