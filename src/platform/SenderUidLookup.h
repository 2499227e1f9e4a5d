#pragma once

#include <QString>

#include <memory>
#include <optional>

class QDBusConnection;

// Who is on the other end of a message: the uid of the process behind a bus
// name, as the bus daemon saw it connect. Behind an interface, so a test can
// play a sender of another user.
class SenderUidLookup
{
public:
    virtual ~SenderUidLookup() = default;
    // None when the bus cannot tell (the sender is gone, or the call failed).
    virtual std::optional<uint> uidOf(const QString &busName) = 0;

    // Asks the daemon of `bus` (org.freedesktop.DBus.GetConnectionUnixUser).
    static std::unique_ptr<SenderUidLookup> onBus(const QDBusConnection &bus);
};
