#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// What the command-line helper and the running application agree on: the
// names on the session bus and the form of a command ("start 5D0C…", a word,
// one space and an imlet's id in upper case). The helper calls the method
// kMember on kBusName with the command's text and waits for a CLIOutcome;
// other senders may send a signal of the same path, interface and member,
// which gets no answer.
struct CLICommand {
    // The well-known name the running application owns.
    static const QString kBusName;    // "app.imlet.Imlet"
    // The object, interface and member of the method and of the signal.
    static const QString kPath;       // "/app/imlet/cli"
    static const QString kInterface;  // "app.imlet.cli"
    static const QString kMember;     // "command"

    QString word; // as sent; the receiver decides what it means
    QUuid id;

    // The word and the id of a command text; nothing when it is not exactly
    // "<word> <id>". Leading spaces are passed over; only U+0020 separates.
    static std::optional<CLICommand> parse(const QString &text);
    QString text() const;

    bool operator==(const CLICommand &) const = default;
};
