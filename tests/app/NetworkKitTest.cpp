/*
 * Checks the NetworkKit functions that turn connections and records into display values: initials,
 * a person's status line and a stack of icons with a "+n" for the rest. They are called directly
 * on values built here, and the status line gets the current time handed in, so no store, network
 * or real clock has a part in the results. Most results are variant maps read by key.
 */
#include "NetworkKit.h"

#include <gtest/gtest.h>

TEST(NetworkKitTest, InitialsAreTheFirstLettersOfTheFirstTwoWords)
{
    struct Row {
        const char *catches;
        QString name;
        QString initials;
    };
    // Words are split at blanks and their first letters put in upper case, so "<b>x</b> y" gives
    // "<" and "Y". A letter here is what a reader sees as one: "e" with its combining accent is
    // two code points, and U+1D4D0 is two UTF-16 units, so taking a single QChar would lose the
    // accent or leave half a surrogate pair.
    const Row rows[] = {
        {"a third word is left out", "Ann Lee Marsh", "AL"},
        {"blanks around one word", "  ann  ", "A"},
        {"an empty name", "", "?"},
        {"only blanks", "   ", "?"},
        {"a letter made of two code points stays whole", "e\u0301mile zola", "E\u0301Z"},
        {"a letter outside the basic plane is not cut", "\U0001D4D0da", "\U0001D4D0"},
        {"markup is only text", "<b>x</b> y", "<Y"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(NetworkKit::initials(row.name), row.initials) << row.catches;
}

TEST(NetworkKitTest, TheStatusLineFollowsTheStateAndReachability)
{
    const QDateTime now(QDate(2027, 1, 1), QTime(12, 0), Qt::UTC);
    // Sets just the state and the last-seen time; the other fields keep their defaults.
    const auto person = [](Connection::State state, std::optional<QDateTime> seen) {
        Connection c;
        c.state = state;
        c.lastSeen = seen;
        return c;
    };
    const QString away = QStringLiteral("Their computer may be asleep, on another network, or Imlet is closed there");
    struct Row {
        const char *catches;
        Connection person;
        bool online;
        QString text;
        QString tip;
        QString dot;
        bool secondary;
    };
    using S = Connection::State;
    // The state is looked at before reachability: someone who needs my OK reads the same though
    // online is true. Reachability and the last-seen time count for connected people, where being
    // reached wins, so "three days ago" is ignored in the first row. Otherwise the age is taken
    // from now: 300 seconds become "5 minutes ago", one day "yesterday".
    const Row rows[] = {
        {"reached just now", person(S::connected, now.addDays(-3)), true, "Online",
         "Imlet reached their computer just now", "live", false},
        {"never seen and not reached", person(S::connected, std::nullopt), false, "Not seen yet", away, "idle", false},
        {"seen before", person(S::connected, now.addSecs(-300)), false, "Last seen 5 minutes ago", away, "idle", false},
        {"seen yesterday", person(S::connected, now.addDays(-1)), false, "Last seen yesterday", away, "idle", false},
        {"waiting for my OK, reached or not", person(S::needsMyApproval, std::nullopt), true, "Needs your OK", "", "busy", false},
        {"removed me: no dot", person(S::removedByThem, now), true, "Removed you", "", "", true},
        {"waiting for them", person(S::waiting, std::nullopt), false, "Waiting", "", "busy", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.catches);
        // A missing key would read as an empty text or false, so it is the rows with a text or
        // true that show a key exists.
        const QVariantMap status = NetworkKit::status(row.person, row.online, now);
        EXPECT_EQ(status.value(QStringLiteral("text")).toString(), row.text);
        EXPECT_EQ(status.value(QStringLiteral("tip")).toString(), row.tip);
        EXPECT_EQ(status.value(QStringLiteral("dot")).toString(), row.dot);
        EXPECT_EQ(status.value(QStringLiteral("secondary")).toBool(), row.secondary);
    }
}

TEST(NetworkKitTest, AStackShowsFourIconsAndNamesTheRestInOrder)
{
    // Six records, two more than a stack shows.
    QList<ProjectRecord> records;
    for (const char *name : {"A", "B", "C", "D", "Eve's", "F"}) {
        ProjectRecord record;
        record.id = QUuid::createUuid();
        record.name = QString::fromLatin1(name);
        records << record;
    }
    // The callback gives the help of each icon, here the name with an addition; the text for the
    // rest uses the names alone. With six records, four icons stay and "+2" names "Eve's, F", its
    // apostrophe unchanged.
    const QVariantMap stack = NetworkKit::iconStack(
        NetworkKit::stackIcons(records, [](const ProjectRecord &r) { return r.name + QStringLiteral(" \u00B7 can open"); }));
    const QVariantList icons = stack.value(QStringLiteral("icons")).toList();
    // Fatal on a mismatch, since the fourth icon is read next.
    ASSERT_EQ(icons.size(), 4);
    EXPECT_EQ(icons.at(3).toMap().value(QStringLiteral("help")), QStringLiteral("D \u00B7 can open"));
    EXPECT_EQ(stack.value(QStringLiteral("more")), QStringLiteral("+2"));
    EXPECT_EQ(stack.value(QStringLiteral("moreHelp")), QStringLiteral("Eve's, F"));

    // Exactly four is the limit: all of them stay and there is no rest to count.
    const QVariantMap four = NetworkKit::iconStack(icons);
    EXPECT_EQ(four.value(QStringLiteral("more")), QString());
    EXPECT_EQ(four.value(QStringLiteral("icons")).toList().size(), 4);
}
