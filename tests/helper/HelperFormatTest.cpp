/*
 * Checks how names are made fit for a terminal: characters that would act on it are spelled out,
 * long names are shortened, and the table of imlets keeps its columns whatever a name holds. The
 * three tests build on each other, as the table relies on both the escaping and the cut.
 */
#include "HelperFormat.h"
#include "UuidText.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// What a terminal is given for a name: nothing in it may move the cursor,
// ring, clear the screen or turn the text around.
TEST(HelperFormatTest, ControlAndReorderingCharactersAreShownAsEscapes)
{
    struct Row {
        const char *what;
        QString text;
        QString shown;
    };
    const Row rows[] = {
        {"plain text stays", QStringLiteral("tally"), QStringLiteral("tally")},
        {"letters of any script stay", QString::fromUtf8("Straße ➜ 日本"), QString::fromUtf8("Straße ➜ 日本")},
        {"an escape sequence", QStringLiteral("a\x1b[2Jb"), QStringLiteral("a\\x1B[2Jb")},
        {"a line break and a tab", QStringLiteral("a\nb\tc"), QStringLiteral("a\\x0Ab\\x09c")},
        {"delete and a C1 control", QStringView(u"a\u007fb\u0085c").toString(), QStringLiteral("a\\x7Fb\\x85c")},
        {"a right-to-left override", QStringView(u"evil\u202Etxt.exe").toString(), QStringLiteral("evil\\u202Etxt.exe")},
        {"an isolate and its end", QStringView(u"\u2066x\u2069").toString(), QStringLiteral("\\u2066x\\u2069")},
        {"the marks of direction", QStringView(u"\u200Fa\u200E\u061C").toString(), QStringLiteral("\\u200Fa\\u200E\\u061C")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(HelperFormat::shown(row.text), row.shown) << row.what;
}

// Lengths are taken after escaping. With a limit of 20 one place goes to the ellipsis; four
// escapes of 4 characters make 16, and a fifth would need 20 of the 19 left.
TEST(HelperFormatTest, LongNamesAreCutAtWholeCharacters)
{
    EXPECT_EQ(HelperFormat::shownName(QString(48, u'a')), QString(48, u'a'));
    // The ellipsis counts towards the limit: 47 letters and the ellipsis make 48.
    EXPECT_EQ(HelperFormat::shownName(QString(300, u'a')), QString(47, u'a') + QChar(0x2026));

    // A flag is two code points (four UTF-16 units); it is kept whole or not at all.
    const QString flag = QString::fromUtf8("🇩🇪");
    // The text has 45 + 4 + 4 = 53 units. Beside the ellipsis 47 fit, which leaves 2 after the
    // letters, half a flag.
    const QString cut = HelperFormat::shownName(QString(45, u'a') + flag + flag, 48);
    EXPECT_EQ(cut, QString(45, u'a') + QChar(0x2026));

    // An escape counts at its shown length.
    EXPECT_EQ(HelperFormat::shownName(QString(10, u'\x1b'), 20), QStringLiteral("\\x1B\\x1B\\x1B\\x1B") + QChar(0x2026));
}

TEST(HelperFormatTest, TheListTableKeepsItsColumnsWithALongOrHostileName)
{
    const QUuid id = QUuid::createUuid();
    const QString table = HelperFormat::listTable(
        {{id, QString(300, u'x') + QStringLiteral("\n\x1b[31m"), QStringLiteral("command"), QStringLiteral("running")},
         {id, QStringLiteral("b"), QStringLiteral("url"), QStringLiteral("stopped")}});
    const QStringList lines = table.split(u'\n', Qt::SkipEmptyParts);
    // The heading and two rows; a raw line break in the first name would make a fourth line.
    ASSERT_EQ(lines.size(), 3) << table.toStdString();
    const qsizetype idColumn = lines.at(0).indexOf(QStringLiteral("ID"));
    // The long name fills its column up to the limit, and two spaces follow it.
    EXPECT_EQ(idColumn, HelperFormat::kNameColumnLimit + 2);
    // 36 is the length of a UUID written with dashes and without braces.
    for (const QString &line : lines.mid(1))
        EXPECT_EQ(line.mid(idColumn, 36), uuidText(id)) << line.toStdString();
}

}
