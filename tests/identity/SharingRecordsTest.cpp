/*
 * Pins down the small rules of the sharing records: how long a ticket lives, how a received imlet
 * is named and described, which raw texts name a state and what counts as Base64. isLive and
 * daysLeft take the current time as an argument, so the tests fix kNow and move the creation date
 * instead, and no result depends on when they run. The readers of text return optionals, and a
 * text that is not an exact match gives an empty one.
 */
#include "SharingRecords.h"

#include "SharingJson.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <ostream>

namespace {

const QDateTime kNow(QDate(2026, 12, 31), QTime(20, 0), Qt::UTC);

// ageMs is how long before kNow the ticket was made; a negative age puts it after kNow. daysLeft
// is checked for dead tickets too.
struct LifeRow {
    const char *name;
    qint64 ageMs;
    bool live;
    int daysLeft;
};

void PrintTo(const LifeRow &row, std::ostream *os)
{
    *os << row.name;
}

class TicketLife : public ::testing::TestWithParam<LifeRow>
{
};

TEST_P(TicketLife, IsSevenDaysLong)
{
    PairingTicket ticket;
    ticket.createdAt = kNow.addMSecs(-GetParam().ageMs);
    EXPECT_EQ(ticket.isLive(kNow), GetParam().live);
    EXPECT_EQ(ticket.daysLeft(kNow), GetParam().daysLeft);
}

// In milliseconds, the unit that addMSecs takes.
constexpr qint64 kSecond = 1000;
constexpr qint64 kDay = 86400 * kSecond;

// Days left are rounded up and do not fall below 1: at half a day old, 6.5 days remain and read as
// 7, while at exactly one day old, 6 remain and read as 6. A ticket dated an hour ahead has 7 days
// and an hour left, hence 8. Life ends on the exact millisecond: 604800 * 1000 - 1 is live, 604800
// * 1000 is not.
INSTANTIATE_TEST_SUITE_P(
    PairingTicket, TicketLife,
    ::testing::Values(LifeRow{"made_a_moment_ago", 0, true, 7},
                      LifeRow{"half_a_day_old", kDay / 2, true, 7},
                      LifeRow{"six_days_and_a_second_left", kDay - kSecond, true, 7},
                      LifeRow{"exactly_six_days_left", kDay, true, 6},
                      LifeRow{"six_and_a_half_days_old", 6 * kDay + kDay / 2, true, 1},
                      LifeRow{"one_second_short_of_seven_days", 604799 * kSecond, true, 1},
                      LifeRow{"a_millisecond_short_of_seven_days", 604800 * kSecond - 1, true, 1},
                      LifeRow{"exactly_seven_days_old", 604800 * kSecond, false, 1},
                      LifeRow{"eight_days_old", 8 * kDay, false, 1},
                      LifeRow{"dated_an_hour_ahead", -3600 * kSecond, true, 8}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReceivedImlet, IsNamedByItsOwnerAndTheUpperCaseUuid)
{
    ReceivedImlet item;
    item.ownerID = QStringLiteral("0123456789abcdef0123456789abcdef");
    // The uuid goes in as lower case and must come out of id() as upper case, while the owner's
    // part keeps its case. The result is dereferenced at once, so the object has to hold each
    // required field; icon and acceptsFeedback may be left out.
    item.info = *SharedImletInfo::fromJson(QJsonObject{
        {"id", "a1b2c3d4-0000-4000-8000-00000000000f"}, {"name", "n"}, {"summary", ""}, {"kind", "App"},
        {"isRunning", true}, {"canStart", false}});
    EXPECT_EQ(item.id(), QStringLiteral("0123456789abcdef0123456789abcdef/A1B2C3D4-0000-4000-8000-00000000000F"));
}

TEST(ReceivedImlet, StatusSaysFirstWhetherTheComputerCanBeReached)
{
    ReceivedImlet item;
    item.info.isRunning = true;
    // isRunning is true here, yet the text does not mention it: being out of reach takes
    // precedence over the running state.
    EXPECT_EQ(item.statusText(false), QStringLiteral("Can't reach computer"));
    EXPECT_EQ(item.statusText(true), QStringLiteral("Running"));
    item.info.isRunning = false;
    EXPECT_EQ(item.statusText(true), QStringLiteral("Not running"));
}

// The first character means a whole code point, not a UTF-16 unit. U+10400 takes two units, and
// lowering the first of them alone would change nothing.
TEST(SharingRecords, LowercasedFirstLetterChangesOnlyTheFirstCharacter)
{
    EXPECT_EQ(lowercasedFirstLetter(QStringLiteral("Running")), QStringLiteral("running"));
    EXPECT_EQ(lowercasedFirstLetter(QStringLiteral("Can't reach computer")), QStringLiteral("can't reach computer"));
    EXPECT_EQ(lowercasedFirstLetter(QStringLiteral("ÉTÉ")), QStringLiteral("éTÉ"));
    // An empty text has no first character to look at, and it comes back empty.
    EXPECT_EQ(lowercasedFirstLetter(QString()), QString());
    // DESERET CAPITAL LONG I, outside the basic plane, has a lower case.
    EXPECT_EQ(lowercasedFirstLetter(QString::fromUcs4(U"\U00010400x")), QString::fromUcs4(U"\U00010428x"));
}

TEST(SharingRecords, RawValuesMatchExactly)
{
    EXPECT_EQ(shareRefusal(u"awaitingApproval"), ShareRefusal::awaitingApproval);
    EXPECT_EQ(shareRefusal(u"didNotStart"), ShareRefusal::didNotStart);
    // Letter case and a trailing space both count, so neither text is accepted.
    EXPECT_FALSE(shareRefusal(u"Removed"));
    EXPECT_FALSE(shareRefusal(u"removed "));
    EXPECT_EQ(connectionState(u"removedByThem"), Connection::State::removedByThem);
    EXPECT_FALSE(connectionState(u"removedbythem"));
    EXPECT_EQ(receivedState(u"ownerRemovedMe"), ReceivedImlet::State::ownerRemovedMe);
    EXPECT_FALSE(receivedState(u""));
    // Checks that shareRefusal undoes rawValue. The list is written by hand, so a value added to
    // the enum must be added here to be covered.
    for (ShareRefusal r : {ShareRefusal::removed, ShareRefusal::unshared, ShareRefusal::awaitingApproval,
                           ShareRefusal::notRunning, ShareRefusal::didNotStart, ShareRefusal::unknown})
        EXPECT_EQ(shareRefusal(rawValue(r)), r);
}

// The code people compare is the profile's own fingerprint of the stored key;
// a key that only a lenient decoder reads gives no code rather than a wrong one.
TEST(SharingRecords, AConnectionsFingerprintIsThatOfItsStoredKey)
{
    Connection c;
    c.signingKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");
    EXPECT_EQ(c.fingerprint(), QStringLiteral("72CD \u00B7 6E84 \u00B7 22C4 \u00B7 07FB"));
    // The first text lacks its closing = and the second has a space after four characters.
    // QByteArray::fromBase64 would by default read both, which is why a stricter reader is needed.
    for (const char *bad : {"AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE", "AQEB AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE="}) {
        c.signingKey = QString::fromLatin1(bad);
        EXPECT_FALSE(c.fingerprint()) << bad;
    }
}

TEST(SharingRecords, Base64ReadsOnlyWhatAnEncoderWrites)
{
    EXPECT_EQ(strictBase64(QStringLiteral("QQ==")), QByteArray("A"));
    // Empty text is the encoding of no bytes, so the result holds an empty array; it is not a
    // refusal.
    EXPECT_EQ(strictBase64(QString()), QByteArray());
    // "QR==" is the subtle one. Two letters carry 12 bits, of which 8 make the byte and 4 are left
    // over; Q leaves 0000 but R leaves 0001, which no encoder writes, although a lenient reader
    // would get "A" from both. "QQ-_" uses the URL alphabet.
    for (const char *bad : {"QQ", "Q", "QQ=A", "Q===", "QR==", "QQ ==", "Q Q=", "QQ==\n", "QQ-_"})
        EXPECT_FALSE(strictBase64(QString::fromLatin1(bad))) << bad;
}

}
