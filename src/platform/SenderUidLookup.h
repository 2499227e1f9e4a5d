#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDBusConnection;
class QObject;

// Who is on the other end of a message: the uid of the process behind a bus
// name, as the bus daemon saw it connect. Behind an interface, so a test can
// play a sender of another user, or a daemon that is slow to answer.
class SenderUidLookup
{
public:
    // The uid, or none when the bus cannot tell (the sender has gone, or the
    // question failed).
    using Answer = std::function<void(std::optional<uint> uid)>;

    virtual ~SenderUidLookup() = default;

    // Asks about `busName` and hands the answer to `answer` once, on the
    // thread of `context`, and never after `context` is gone. Nothing waits
    // for it: the answer may come before this returns or long after, and
    // the caller goes on handling events meanwhile.
    virtual void lookUp(const QString &busName, QObject *context, Answer answer) = 0;

    // Asks the daemon of `bus` (org.freedesktop.DBus.GetConnectionUnixUser).
    static std::unique_ptr<SenderUidLookup> onBus(const QDBusConnection &bus);
};
