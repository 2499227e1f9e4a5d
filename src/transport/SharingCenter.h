#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ConnectionStore;

// The hub between the connection store, the transport and the registry. For
// now it owns only the connection store: there is no server to start, no
// connection to check and no invite it can read yet.
class SharingCenter : public QObject
{
    Q_OBJECT

public:
    // `folder` holds the registry file; the sharing file lives beside it.
    explicit SharingCenter(const QString &folder, QObject *parent = nullptr);

    ConnectionStore *connections() const { return m_connections; }

    // Starts sharing unless it is paused; `then` comes when it has started.
    void start(const std::function<void()> &then);
    // Checks the connections now and every 20 seconds from then on.
    void startChecks();
    // Checks the connections when the last full check is old.
    void checkIfStale();
    // An "imlet://connect/…" link; whether it was taken.
    bool handleConnectLink(const QString &link);

private:
    ConnectionStore *m_connections;
};
