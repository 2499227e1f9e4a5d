/*
 * Tests how DesktopEntry turns values and command lines into the text of a desktop file and back.
 * Each table row runs as a test of its own: the expected text is compared first, then a whole
 * entry is built, written into the sandbox and given to desktop-file-validate, so a wrong
 * expectation in a table can be caught by a second reader. The plain tests cover what needs no
 * file: unescaping, which group counts, and the keys and arguments that are refused.
 */
#include "DesktopEntry.h"
#include "support/Sandbox.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// What the desktop's own validator says about a file; empty when it finds
// nothing wrong.
QString validatorComplaints(const QString &path)
{
    QProcess validator;
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    // A program that cannot be started ends up here too, so a machine without the validator fails
    // the tests instead of passing them unchecked.
    if (!validator.waitForFinished(60000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString said = QString::fromUtf8(validator.readAllStandardOutput() + validator.readAllStandardError());
    // A failing exit returns the whole output, hints included. The filter below only sees runs
    // that exited with 0 and may still have printed warnings.
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0)
        return said.isEmpty() ? QStringLiteral("desktop-file-validate failed") : said;
    // Hints are advice about categories; errors and warnings are faults.
    QStringList faults;
    for (const QString &line : said.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.contains(QLatin1String("error:")) || line.contains(QLatin1String("warning:")))
            faults << line;
    }
    return faults.join(QLatin1Char('\n'));
}

// The value goes in, escaped is its text in the file, and readBack is what parsing returns. The
// last differs from the first only in rows where control characters are dropped for good.
struct ValueRow {
    const char *name;
    QString value;
    QString escaped;
    QString readBack;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ValueRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const ValueRow &row, std::ostream *out)
{
    *out << row.name;
}

class DesktopEntryValueTest : public Sandbox, public ::testing::WithParamInterface<ValueRow>
{
};

TEST_P(DesktopEntryValueTest, EscapesReadsBackAndValidates)
{
    const ValueRow &row = GetParam();
    EXPECT_EQ(DesktopEntry::escapeValue(row.value), row.escaped);

    DesktopEntry entry;
    ASSERT_TRUE(entry.setValue("Type", "Application"));
    ASSERT_TRUE(entry.setValue("Name", row.value));
    ASSERT_TRUE(entry.setValue("Exec", "/usr/bin/true"));
    // Four line ends are the group header, Type, Name and Exec. A raw line break in the name would
    // make five and start a line that reads as a key.
    const QByteArray bytes = entry.toBytes();
    // However the name reads, it stays on its one line.
    EXPECT_EQ(bytes.count('\n'), 4) << bytes.constData();

    const auto parsed = DesktopEntry::parse(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->keys(), QStringList({"Type", "Name", "Exec"}));
    EXPECT_EQ(parsed->value("Name"), row.readBack);

    const QString file = writeFile("entry.desktop", bytes);
    EXPECT_EQ(validatorComplaints(file), QString());
}

// In "\x07 bell" the bell is dropped first, which makes the space the leading one, so it is
// written as \s. Of two leading spaces only the first needs escaping. Literals are split after
// some hex escapes because "\x01b" would be read as one longer escape. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, DesktopEntryValueTest,
    ::testing::Values(
        ValueRow{"plain_text_unchanged", "Notes app", "Notes app", "Notes app"},
        ValueRow{"line_break_cannot_add_a_key", "Evil\nExec=/bin/sh -c 'rm -rf ~'", "Evil\\nExec=/bin/sh -c 'rm -rf ~'",
                 "Evil\nExec=/bin/sh -c 'rm -rf ~'"},
        ValueRow{"tab_and_carriage_return", "a\tb\rc", "a\\tb\\rc", "a\tb\rc"},
        ValueRow{"backslash_doubled", "C:\\new", "C:\\\\new", "C:\\new"},
        ValueRow{"leading_space_kept", "  two spaces", "\\s two spaces", "  two spaces"},
        ValueRow{"inner_and_trailing_spaces_plain", "a b ", "a b ", "a b "},
        ValueRow{"control_characters_dropped", QString::fromUtf8("a\x01" "b\x1b[31mc\x7f" "d\xc2\x85"), "ab[31mcd",
                 "ab[31mcd"},
        ValueRow{"dropped_character_before_a_space", QString::fromUtf8("\x07 bell"), "\\sbell", " bell"},
        ValueRow{"quotes_and_unicode_unchanged", QString::fromUtf8("\"Caf\xc3\xa9\" \xe2\x9e\x9c"),
                 QString::fromUtf8("\"Caf\xc3\xa9\" \xe2\x9e\x9c"), QString::fromUtf8("\"Caf\xc3\xa9\" \xe2\x9e\x9c")}),
    [](const ::testing::TestParamInfo<ValueRow> &info) { return std::string(info.param.name); });

TEST(DesktopEntry, UnescapesOnlyTheEscapesOfPlainValues)
{
    EXPECT_EQ(DesktopEntry::unescapeValue("\\s\\n\\t\\r\\\\"), " \n\t\r\\");
    // List separators are the list reader's business; a lone backslash at
    // the end stays.
    EXPECT_EQ(DesktopEntry::unescapeValue("a\\;b\\"), "a\\;b\\");
}

TEST(DesktopEntry, ReadsOnlyItsOwnGroup)
{
    // Blanks around the equals sign go before unescaping, so of "Name =  \sSpaced" only the space
    // written as \s survives. The action's group and the repeated entry group change nothing: Exec
    // keeps its first value.
    const auto entry = DesktopEntry::parse("# made by hand\n"
                                           "Stray=before any group\n"
                                           "\n"
                                           "[Desktop Entry]\n"
                                           "Name =  \\sSpaced\n"
                                           "Exec=/usr/bin/true\n"
                                           "[Desktop Action New]\n"
                                           "Name=Not the entry's\n"
                                           "[Desktop Entry]\n"
                                           "Exec=a second group\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Name"), " Spaced");
    EXPECT_EQ(entry->value("Exec"), "/usr/bin/true");
    EXPECT_FALSE(entry->value("Stray"));

    // Without a [Desktop Entry] group there is no entry at all, rather than an empty one.
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nName=x\n"));
}

TEST(DesktopEntry, RefusesKeysAKeyFileCannotHold)
{
    DesktopEntry entry;
    for (const char *bad : {"", "Name=x", "Na me", "Name\n", "Név", "Name[de]"})
        EXPECT_FALSE(entry.setValue(QString::fromUtf8(bad), "value")) << bad;
    EXPECT_TRUE(entry.keys().isEmpty());
    EXPECT_TRUE(entry.setValue("X-Imlet-Id", "one"));
    // Setting a key again replaces its value and must not list the key twice.
    EXPECT_TRUE(entry.setValue("X-Imlet-Id", "two"));
    EXPECT_EQ(entry.keys(), QStringList{"X-Imlet-Id"});
    EXPECT_EQ(entry.value("X-Imlet-Id"), "two");
}

struct ExecRow {
    const char *name;
    QStringList arguments;
    QString exec;
};

void PrintTo(const ExecRow &row, std::ostream *out)
{
    *out << row.name;
}

class DesktopEntryExecTest : public Sandbox, public ::testing::WithParamInterface<ExecRow>
{
};

TEST_P(DesktopEntryExecTest, QuotesWhatTheExecRulesReserve)
{
    const ExecRow &row = GetParam();
    const auto exec = DesktopEntry::execValue(row.arguments);
    ASSERT_TRUE(exec);
    EXPECT_EQ(*exec, row.exec);

    DesktopEntry entry;
    entry.setValue("Type", "Application");
    entry.setValue("Name", "Runner");
    // The command still gets the ordinary value escaping when the entry is written, so a \$ in it
    // stands as \\$ in the file. The validator therefore checks both layers together.
    entry.setValue("Exec", *exec);
    const QString file = writeFile("exec.desktop", entry.toBytes());
    EXPECT_EQ(validatorComplaints(file), QString()) << entry.toBytes().constData();
}

// Quotes are put around single arguments, not the whole command: the path with a space gets them,
// the x after it does not. A percent sign is doubled without quotes, and an empty argument needs
// "" or it would vanish between the blanks.
INSTANTIATE_TEST_SUITE_P(
    Exec, DesktopEntryExecTest,
    ::testing::Values(
        ExecRow{"plain_path_and_link",
                {"/opt/imlet/bin/imlet-app", "imlet://start/0F8FAD5B-D9CB-469F-A165-70867728950E"},
                "/opt/imlet/bin/imlet-app imlet://start/0F8FAD5B-D9CB-469F-A165-70867728950E"},
        ExecRow{"space_in_path_quoted", {"/home/me/My Apps/imlet-app", "x"}, "\"/home/me/My Apps/imlet-app\" x"},
        ExecRow{"shell_characters_escaped_inside_quotes",
                {"/tmp/a\"b`c$d\\e/imlet-app"},
                "\"/tmp/a\\\"b\\`c\\$d\\\\e/imlet-app\""},
        ExecRow{"percent_never_a_field_code", {"/tmp/100%/imlet-app", "%U"}, "/tmp/100%%/imlet-app %%U"},
        ExecRow{"empty_argument_kept", {"/usr/bin/true", ""}, "/usr/bin/true \"\""}),
    [](const ::testing::TestParamInfo<ExecRow> &info) { return std::string(info.param.name); });

TEST(DesktopEntry, ExecRefusesControlCharacters)
{
    // One control character in any argument refuses the whole command. Dropping it, as plain
    // values do, would name a different path.
    EXPECT_FALSE(DesktopEntry::execValue({"/tmp/line\nbreak/imlet-app"}));
    EXPECT_FALSE(DesktopEntry::execValue({"/usr/bin/true", QString::fromUtf8("a\x1b" "b")}));
}

}
