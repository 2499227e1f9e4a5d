/*
 * Checks how the helper's words, without the program name, become a command or an error. The
 * parser's result holds either the arguments or, when they are refused, the error text. One table
 * covers accepted usage and compares every field, including defaults; the other covers refusals
 * and compares the whole message.
 */
#include "HelperArguments.h"

#include <gtest/gtest.h>

using Command = HelperArguments::Command;
using namespace std::chrono_literals;

TEST(HelperArgumentsTest, ReadsWhatEachCommandTakes)
{
    struct Row {
        const char *name;
        QStringList arguments;
        Command command;
        const char *target;
        bool json;
        bool noWait;
        std::chrono::milliseconds wait;
    };
    // Rows without --timeout expect the default wait of 15 seconds. Seconds may be fractional, so
    // "2.5" becomes 2500ms, and 0 is a valid wait, not a missing one. After "--" a word is a name
    // even if it starts with a dash. --help is accepted although "frob" and "--what" would each be
    // refused without it.
    const Row rows[] = {
        {"options after the command", {"list", "--json"}, Command::list, "", true, false, 15s},
        {"options before the command", {"--json", "status"}, Command::status, "", true, false, 15s},
        {"a name with spaces is one argument", {"start", "my app"}, Command::start, "my app", false, false, 15s},
        {"no wait", {"stop", "--no-wait", "tally"}, Command::stop, "tally", false, true, 15s},
        {"timeout as its own word", {"restart", "tally", "--timeout", "2.5"}, Command::restart, "tally", false,
         false, 2500ms},
        {"timeout joined by =", {"start", "--timeout=0", "tally"}, Command::start, "tally", false, false, 0ms},
        {"a name that begins with a dash after --", {"open", "--", "-x-"}, Command::open, "-x-", false, false, 15s},
        {"help wins over wrong usage", {"frob", "--what", "--help"}, Command::help, "", false, false, 15s},
        {"version", {"-V"}, Command::version, "", false, false, 15s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ParsedArguments parsed = HelperArguments::parse(row.arguments);
        // The checks below dereference the arguments, so a refused row has to end the test here.
        ASSERT_TRUE(parsed.arguments) << parsed.error.toStdString();
        EXPECT_EQ(parsed.arguments->command, row.command);
        EXPECT_EQ(parsed.arguments->target, QString::fromUtf8(row.target));
        EXPECT_EQ(parsed.arguments->json, row.json);
        EXPECT_EQ(parsed.arguments->noWait, row.noWait);
        EXPECT_EQ(parsed.arguments->wait, row.wait);
    }
}

TEST(HelperArgumentsTest, RefusesWrongUsage)
{
    struct Row {
        const char *name;
        QStringList arguments;
        const char *error; // empty: the usage alone
    };
    // An empty list and a list of options alone are different cases: the first has no error text,
    // the second says that no command was given. Options are also checked against the command, so
    // --json is refused for start although list takes it. A negative timeout is refused, whereas 0
    // is accepted in the table above.
    const Row rows[] = {
        {"no arguments", {}, ""},
        {"only options", {"--json"}, "no command given."},
        {"unknown command", {"frob"}, "unknown command \"frob\"."},
        {"unknown option", {"list", "--all"}, "unknown option --all."},
        {"start without an imlet", {"start"}, "start needs the name or id of an imlet."},
        {"two imlets at once", {"stop", "a", "b"}, "stop takes one imlet; put a name with spaces in quotes."},
        {"list with an argument", {"list", "tally"}, "list takes no arguments."},
        {"json where no JSON is printed", {"start", "tally", "--json"}, "--json works with list and status only."},
        {"no wait on list", {"list", "--no-wait"}, "--no-wait and --timeout work with start, stop and restart only."},
        {"no wait on open", {"open", "tally", "--no-wait"},
         "--no-wait and --timeout work with start, stop and restart only."},
        {"timeout without a value", {"start", "tally", "--timeout"}, "--timeout needs a number of seconds."},
        {"timeout that is no number", {"start", "tally", "--timeout", "soon"},
         "--timeout needs a number of seconds, not \"soon\"."},
        {"negative timeout", {"start", "tally", "--timeout=-1"}, "--timeout needs a number of seconds, not \"-1\"."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ParsedArguments parsed = HelperArguments::parse(row.arguments);
        // Refusal shows as absent arguments; the error text alone can't tell, since it is empty
        // for the first row.
        EXPECT_FALSE(parsed.arguments);
        EXPECT_EQ(parsed.error, QString::fromUtf8(row.error));
    }
}
