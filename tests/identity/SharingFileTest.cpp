/*
 * Checks that a sharing document survives being read and written, and that one bad field makes the
 * whole read fail. Most tests start from the JSON text kFullSharingFile, parse it to a
 * QJsonObject, change something through a callback and hand the new bytes to SharingFile::decode.
 * Results are compared as parsed JSON or as decoded documents, so spacing and key order do not
 * matter to the comparison. The rejection cases are rows of one parameterised test, and they mean
 * something only as long as the unchanged text decodes.
 */
#include "SharingFile.h"

#include "FullSharingFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Parses the text anew on each call, so a caller can change its object without affecting another
// test.
QJsonObject fullObject()
{
    return QJsonDocument::fromJson(kFullSharingFile).object();
}

// Applies the change to a fresh copy and returns the bytes. One call can make several changes,
// since the callback gets the whole object.
QByteArray with(const std::function<void(QJsonObject &)> &change)
{
    QJsonObject o = fullObject();
    change(o);
    return QJsonDocument(o).toJson();
}

// Changes one field of the first element of a list under `key`.
void setInFirst(QJsonObject &o, const char *list, const char *field, const QJsonValue &value)
{
    // Qt's JSON containers are values: toArray and toObject return copies. The changed element
    // therefore has to go back into the array, and the array back into the document, or the edit
    // is lost.
    QJsonArray array = o.value(QLatin1String(list)).toArray();
    QJsonObject first = array.at(0).toObject();
    // Undefined asks for the field to be taken out, while a null QJsonValue is written as JSON
    // null. The two must stay apart, because a missing field and a null one are tested separately.
    if (value.isUndefined())
        first.remove(QLatin1String(field));
    else
        first.insert(QLatin1String(field), value);
    // replace needs an existing element, so the list must have at least one entry in the full
    // file.
    array.replace(0, first);
    o.insert(QLatin1String(list), array);
}

TEST(SharingFile, AFileWithEveryKeyWritesBackTheSameJsonValue)
{
    // A fixture that does not parse gives an empty object, and the JSON comparison below would
    // then have nothing to compare against.
    ASSERT_FALSE(fullObject().isEmpty());
    const auto file = SharingFile::decode(kFullSharingFile);
    ASSERT_TRUE(file);
    const auto bytes = file->encode();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(QJsonDocument::fromJson(*bytes).object(), fullObject());
    // Both sides are optionals. file is known to hold a value here, so a second read that failed
    // would also show up as a difference.
    EXPECT_EQ(SharingFile::decode(*bytes), file);
}

TEST(SharingFile, AFileWithoutTheOptionalKeysKeepsThemAbsent)
{
    const QByteArray bytes = with([](QJsonObject &o) {
        for (const char *key : {"feedback", "pendingJoins", "shareRequests", "opened"})
            o.remove(QLatin1String(key));
    });
    const auto file = SharingFile::decode(bytes);
    ASSERT_TRUE(file);
    // Each of these is an optional, so a key that is absent is told apart from one that holds an
    // empty list or object.
    EXPECT_FALSE(file->feedback || file->pendingJoins || file->shareRequests || file->opened);
    const QJsonObject written = QJsonDocument::fromJson(*file->encode()).object();
    // QJsonObject::keys returns the names sorted, which is why the expected list is alphabetical.
    EXPECT_EQ(written.keys(), (QStringList{"connections", "received", "removed", "shares", "tickets"}));
}

TEST(SharingFile, ANewDocumentWritesTheFiveRequiredKeysEmpty)
{
    // Required keys are written even when there is nothing in them, because decode refuses a
    // document that lacks one, as the no_tickets and no_shares rows show. Note that shares is an
    // object while the other four are arrays.
    const auto bytes = SharingFile().encode();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(QJsonDocument::fromJson(*bytes).object(),
              QJsonDocument::fromJson(R"({"connections":[],"removed":[],"shares":{},"received":[],"tickets":[]})")
                  .object());
}

TEST(SharingFile, DatesAreWrittenInWholeSecondsAndReadBackWithoutTheFraction)
{
    SharingFile file;
    PairingTicket ticket;
    ticket.id = QStringLiteral("t");
    ticket.secret = QStringLiteral("s");
    // The 589 milliseconds are there to be lost. The time is cut and not rounded: 09:26:53.589 is
    // written as 09:26:53, where rounding would give 09:26:54.
    ticket.createdAt = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589), Qt::UTC);
    file.tickets.append(ticket);

    const QByteArray bytes = *file.encode();
    EXPECT_TRUE(bytes.contains("\"2025-03-14T09:26:53Z\"")) << bytes.constData();
    // Looks through the whole output for a digit, a dot, more digits and a Z, so a fraction in any
    // date of the document is caught, not just in createdAt.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("\\d\\.\\d+Z")).match(QString::fromUtf8(bytes)).hasMatch());
    const auto back = SharingFile::decode(bytes);
    ASSERT_TRUE(back);
    // The ticket read back is not equal to the one written, since the fraction is gone; the
    // expected time is therefore built without it.
    EXPECT_EQ(back->tickets.at(0).createdAt, QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC));
}

TEST(SharingFile, AnImletDescriptionWithoutItsOptionalFieldsRoundTrips)
{
    // The values are given by position, so this list depends on the order in which the fields are
    // declared; the two nullopt values at the end are the optional ones.
    const SharedImletInfo info{QUuid::createUuid(), QStringLiteral("Notes"), QStringLiteral("s"),
                               QStringLiteral("App"), true, false, std::nullopt, std::nullopt};
    const QJsonObject json = info.toJson();
    // An empty optional leaves its key out altogether and is not written as null.
    EXPECT_FALSE(json.contains(QLatin1String("acceptsFeedback")));
    EXPECT_FALSE(json.contains(QLatin1String("icon")));
    EXPECT_EQ(SharedImletInfo::fromJson(json), info);
}

// One way to spoil the full file. The name becomes part of the test's name, so it must be unique
// among the rows and keep to letters, digits and underscores.
struct BadFileRow {
    const char *name;
    std::function<void(QJsonObject &)> change;
};

// GoogleTest finds this function through the type of its argument. Without it a failing row would
// be printed as raw bytes.
void PrintTo(const BadFileRow &row, std::ostream *os)
{
    *os << row.name;
}

class SharingFileRejects : public ::testing::TestWithParam<BadFileRow>
{
};

TEST_P(SharingFileRejects, TheWholeDocument)
{
    // Holds when decode returns an empty optional: a single fault costs the whole document, and no
    // partly filled one comes back.
    EXPECT_FALSE(SharingFile::decode(with(GetParam().change)));
}

// Passed to setInFirst to remove a field. QJsonValue() would not do, as it stands for null.
const QJsonValue kAbsent = QJsonValue(QJsonValue::Undefined);

INSTANTIATE_TEST_SUITE_P(
    SharingFile, SharingFileRejects,
    ::testing::Values(
        BadFileRow{"no_tickets", [](QJsonObject &o) { o.remove(QStringLiteral("tickets")); }},
        BadFileRow{"tickets_null", [](QJsonObject &o) { o.insert(QStringLiteral("tickets"), QJsonValue()); }},
        BadFileRow{"no_shares", [](QJsonObject &o) { o.remove(QStringLiteral("shares")); }},
        BadFileRow{"unknown_connection_state",
                   [](QJsonObject &o) { setInFirst(o, "connections", "state", QStringLiteral("blocked")); }},
        BadFileRow{"state_in_other_case",
                   [](QJsonObject &o) { setInFirst(o, "connections", "state", QStringLiteral("Connected")); }},
        BadFileRow{"unknown_received_state",
                   [](QJsonObject &o) { setInFirst(o, "received", "state", QStringLiteral("gone")); }},
        BadFileRow{"fractional_date",
                   [](QJsonObject &o) {
                       // The same text without .589 is the form that encode writes and decode
                       // accepts, so the fraction alone is the fault here.
                       setInFirst(o, "connections", "addedAt", QStringLiteral("2025-03-14T09:26:53.589Z"));
                   }},
        BadFileRow{"zoneless_date",
                   [](QJsonObject &o) { setInFirst(o, "tickets", "createdAt", QStringLiteral("2025-03-10T12:00:00")); }},
        BadFileRow{"date_as_number", [](QJsonObject &o) { setInFirst(o, "tickets", "createdAt", 763300800); }},
        BadFileRow{"bad_opened_date",
                   [](QJsonObject &o) {
                       // A space stands where the T belongs. The date lies two objects deep under
                       // opened, out of reach of setInFirst, so the whole key is replaced.
                       o.insert(QStringLiteral("opened"),
                                QJsonObject{{"X", QJsonObject{{"p", "2025-03-16 09:30:00Z"}}}});
                   }},
        BadFileRow{"bad_imlet_uuid",
                   [](QJsonObject &o) { setInFirst(o, "tickets", "imletID", QStringLiteral("{6F9619FF}")); }},
        BadFileRow{"missing_required_field", [](QJsonObject &o) { setInFirst(o, "removed", "mac", kAbsent); }},
        BadFileRow{"flag_as_text", [](QJsonObject &o) { setInFirst(o, "tickets", "isReusable", QStringLiteral("true")); }},
        BadFileRow{"address_not_text",
                   [](QJsonObject &o) { setInFirst(o, "connections", "addresses", QJsonArray{1}); }},
        BadFileRow{"permission_not_text",
                   [](QJsonObject &o) { o.insert(QStringLiteral("shares"), QJsonObject{{"X", QJsonObject{{"p", 1}}}}); }},
        BadFileRow{"icon_without_fill",
                   [](QJsonObject &o) {
                       // The icon sits in info, one level below the list element, so each level is
                       // copied out and put back by hand. Its text has 10 characters; Base64 comes
                       // in groups of four, so two closing = signs are absent.
                       QJsonArray received = o.value(QLatin1String("received")).toArray();
                       QJsonObject first = received.at(0).toObject();
                       QJsonObject info = first.value(QLatin1String("info")).toObject();
                       info.insert(QStringLiteral("icon"), QStringLiteral("/9j/4AAQ+w"));
                       first.insert(QStringLiteral("info"), info);
                       received.replace(0, first);
                       o.insert(QStringLiteral("received"), received);
                   }},
        BadFileRow{"pending_join_without_key",
                   [](QJsonObject &o) {
                       // The key pendingJoins may be absent, but an entry that is there must be
                       // complete: this one has a name and a mac only, and it fails the document.
                       o.insert(QStringLiteral("pendingJoins"), QJsonObject{{"p", QJsonObject{{"name", "Bo"}, {"mac", "L"}}}});
                   }},
        BadFileRow{"feedback_not_a_list",
                   [](QJsonObject &o) { o.insert(QStringLiteral("feedback"), QStringLiteral("X")); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SharingFile, NullOptionalFieldsReadAsAbsent)
{
    // Null passes for a field or list that may be absent. A required list gets no such leniency,
    // as the tickets_null row shows.
    const QByteArray bytes = with([](QJsonObject &o) {
        setInFirst(o, "connections", "lastSeen", QJsonValue());
        setInFirst(o, "connections", "email", QJsonValue());
        o.insert(QStringLiteral("feedback"), QJsonValue());
    });
    const auto file = SharingFile::decode(bytes);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->connections.at(0).lastSeen);
    EXPECT_FALSE(file->connections.at(0).email);
    EXPECT_FALSE(file->feedback);
}

TEST(SharingFile, KeysNoRecordKnowsAreIgnored)
{
    // One unknown key goes in at the top level and one inside a record, as each level is read on
    // its own.
    const QByteArray bytes = with([](QJsonObject &o) {
        o.insert(QStringLiteral("future"), 1);
        setInFirst(o, "connections", "colour", QStringLiteral("blue"));
    });
    const auto file = SharingFile::decode(bytes);
    ASSERT_TRUE(file);
    // Equality with the unchanged file shows that the extra keys neither disturb their neighbours
    // nor leave a trace in the decoded document.
    EXPECT_EQ(*file, *SharingFile::decode(kFullSharingFile));
}

TEST(SharingFile, NotAnObjectDoesNotRead)
{
    // "[]" is well-formed JSON with the wrong root, "{" is cut short and "" holds no value at all.
    // Each must give an empty optional and not an empty document.
    for (const char *text : {"[]", "", "{", "null", "\"text\""})
        EXPECT_FALSE(SharingFile::decode(text)) << text;
}

}
