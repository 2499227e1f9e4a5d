#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ConnectionStore;
class ProfileStore;

// The hub between the connection store, the transport and the registry. For
// now it owns only the connection store, bound to the user's profile: there
// is no server to start and no connection to check yet.
class SharingCenter : public QObject
{
    Q_OBJECT

public:
    // `folder` holds the registry file; the sharing file lives beside it.
    // The profile must outlive the center.
    SharingCenter(ProfileStore &profile, const QString &folder, QObject *parent = nullptr);

    ConnectionStore *connections() const { return m_connections; }
    ProfileStore &profile() const { return m_profile; }

    // Loads the identity keys, then starts sharing unless it is paused;
    // `then` comes when it has started. Without keys (the profile's
    // keysNotice says why) nothing is started, and `then` still comes.
    void start(const std::function<void()> &then);
    // Checks the connections now and every 20 seconds from then on.
    void startChecks();
    // Checks the connections when the last full check is old.
    void checkIfStale();
    // An "imlet://connect/…" link; whether it was taken.
    bool handleConnectLink(const QString &link);

private:
    ProfileStore &m_profile;
    ConnectionStore *m_connections;
};
