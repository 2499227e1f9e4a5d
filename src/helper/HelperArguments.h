#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

struct ParsedArguments;

// What one invocation of the helper asks for, read from its arguments.
struct HelperArguments {
    enum class Command { list, status, start, stop, restart, open, help, version };

    static constexpr std::chrono::milliseconds kDefaultWait{15000};

    Command command = Command::help;
    // The imlet's name or id, for the commands that act on one.
    QString target;
    bool json = false;
    bool noWait = false;
    std::chrono::milliseconds wait = kDefaultWait;

    // `arguments` without the program name. Options may stand anywhere;
    // "--" ends them, so a name that begins with "-" can still be given.
    static ParsedArguments parse(const QStringList &arguments);

    // The command word as the bridge and the messages spell it.
    static QString word(Command command);
};

struct ParsedArguments {
    std::optional<HelperArguments> arguments;
    // Why the arguments are wrong usage; empty with no arguments at all,
    // where the usage alone says it.
    QString error;
};
