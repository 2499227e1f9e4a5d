#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// What the command-line helper and the running application agree on: the
// names on the session bus and the form of a command ("start 5D0C…", a word,
// one space and an imlet's id in upper case).
struct CLICommand {
    // The well-known name the running application owns.
    static const QString kBusName;    // "app.imlet.Imlet"
    // The signal that carries a command.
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
