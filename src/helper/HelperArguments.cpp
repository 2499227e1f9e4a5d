/*
 * Turns the argument list into a HelperArguments or a line that says what is wrong. One pass sorts
 * the words into options and positional words, and the checks on how they combine come after it,
 * since options may follow the command they belong to. A bad --timeout is the exception: it ends
 * the pass at once, even when --help stands later.
 */
#include "HelperArguments.h"

#include <cmath>

namespace {

using Command = HelperArguments::Command;

std::optional<Command> commandNamed(const QString &word)
{
    // The match is exact, so "List" is unknown. version is left out of the table: it is reached
    // through its option, and the bare word is an unknown command.
    static const std::pair<const char *, Command> names[] = {
        {"list", Command::list},   {"status", Command::status},   {"start", Command::start},
        {"stop", Command::stop},   {"restart", Command::restart}, {"open", Command::open},
        {"help", Command::help},
    };
    for (const auto &[name, command] : names) {
        if (word == QLatin1String(name))
            return command;
    }
    return std::nullopt;
}

bool actsOnOne(Command command)
{
    return command == Command::start || command == Command::stop || command == Command::restart
           || command == Command::open;
}

// open acts on one imlet as well but is not among these, so it refuses --no-wait and --timeout.
bool waits(Command command)
{
    return command == Command::start || command == Command::stop || command == Command::restart;
}

std::optional<std::chrono::milliseconds> secondsFrom(const QString &text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // A day is far beyond any start; the bound keeps the conversion finite.
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
        return std::nullopt;
    // Rounded to whole milliseconds: "2.5" gives 2500, and "0.0004" gives 0, which is accepted as
    // a wait of no time.
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

ParsedArguments wrong(const QString &error)
{
    return {std::nullopt, error};
}

}

ParsedArguments HelperArguments::parse(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return wrong(QString());

    HelperArguments result;
    QStringList positional;
    bool optionsEnded = false;
    bool help = false;
    bool version = false;
    bool waitGiven = false;
    QString unknownOption;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" is a positional word, not an option, and so is whatever follows "--".
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            positional.append(argument);
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
        } else if (argument == QLatin1String("--version") || argument == QLatin1String("-V")) {
            version = true;
        } else if (argument == QLatin1String("--json")) {
            result.json = true;
        } else if (argument == QLatin1String("--no-wait")) {
            result.noWait = true;
        } else if (argument == QLatin1String("--timeout") || argument.startsWith(QLatin1String("--timeout="))) {
            QString value;
            if (argument.contains(QLatin1Char('='))) {
                // Everything after the first "=" is the value. "--timeout=" yields an empty text,
                // which secondsFrom refuses.
                value = argument.section(QLatin1Char('='), 1);
            } else if (i + 1 < arguments.size()) {
                // Takes the next word whatever it looks like and moves the index past it, so
                // "--timeout --json" complains about "--json" as a number.
                value = arguments.at(++i);
            } else {
                return wrong(QStringLiteral("--timeout needs a number of seconds."));
            }
            const std::optional<std::chrono::milliseconds> wait = secondsFrom(value);
            if (!wait)
                return wrong(QStringLiteral("--timeout needs a number of seconds, not \"%1\".").arg(value));
            // When the option is given twice, the last value holds.
            result.wait = *wait;
            waitGiven = true;
        } else if (unknownOption.isEmpty()) {
            // Only noted here, the first one found, because a later --help or --version still
            // takes precedence over it.
            unknownOption = argument;
        }
    }

    // Asking for help or the version is never wrong usage.
    if (help) {
        result.command = Command::help;
        return {result, QString()};
    }
    if (version) {
        result.command = Command::version;
        return {result, QString()};
    }
    if (!unknownOption.isEmpty())
        return wrong(QStringLiteral("unknown option %1.").arg(unknownOption));
    if (positional.isEmpty())
        return wrong(QStringLiteral("no command given."));

    const std::optional<Command> command = commandNamed(positional.first());
    if (!command)
        return wrong(QStringLiteral("unknown command \"%1\".").arg(positional.first()));
    result.command = *command;
    const QString name = word(*command);

    if (actsOnOne(*command)) {
        if (positional.size() < 2)
            return wrong(QStringLiteral("%1 needs the name or id of an imlet.").arg(name));
        if (positional.size() > 2)
            return wrong(QStringLiteral("%1 takes one imlet; put a name with spaces in quotes.").arg(name));
        result.target = positional.at(1);
    } else if (positional.size() > 1) {
        return wrong(QStringLiteral("%1 takes no arguments.").arg(name));
    }

    if (result.json && *command != Command::list && *command != Command::status)
        return wrong(QStringLiteral("--json works with list and status only."));
    // waitGiven is needed because the value alone can't tell: "--timeout 15" equals the default,
    // yet it is still wrong with list.
    if ((result.noWait || waitGiven) && !waits(*command))
        return wrong(QStringLiteral("--no-wait and --timeout work with start, stop and restart only."));
    return {result, QString()};
}

QString HelperArguments::word(Command command)
{
    switch (command) {
    case Command::list: return QStringLiteral("list");
    case Command::status: return QStringLiteral("status");
    case Command::start: return QStringLiteral("start");
    case Command::stop: return QStringLiteral("stop");
    case Command::restart: return QStringLiteral("restart");
    case Command::open: return QStringLiteral("open");
    case Command::help: return QStringLiteral("help");
    case Command::version: return QStringLiteral("version");
    }
    // The switch names each enumerator. One added without a case would reach this point, which is
    // undefined behaviour.
    Q_UNREACHABLE();
}
