#pragma once

#include <QObject>

class ConnectionStore;

// The hub between the connection store, the transport and the registry. For
// now it owns only the connection store.
class SharingCenter : public QObject
{
    Q_OBJECT

public:
    explicit SharingCenter(QObject *parent = nullptr);

    ConnectionStore *connections() const { return m_connections; }

private:
    ConnectionStore *m_connections;
};
