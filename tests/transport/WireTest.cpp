/*
 * Checks the messages two peers exchange, from a filled-in Wire to its JSON text, to the
 * length-prefixed frame and back. One group of tests pins what goes out, meaning the field names,
 * the spelling of values and the size limit. Another feeds hand-written text to the reader and
 * expects either an equal message or nothing. The last two tests cover neighbours of the format:
 * turning an address text into an endpoint, and the sentences a sharing error shows. The tests
 * share no mutable state, so they can run in any order.
 */
#include "Wire.h"

#include "SharingError.h"
#include "SharingTLS.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

const char someImlet[] = "{\"type\":\"check\",\"imlet\":\"6F1C2E3A-0B4D-4C5E-9F60-718293A4B5C6\"}";

// Sets all fourteen members that the key list in the first test names. A field added to Wire needs
// a value here and a name there, or the round trip compares two absent values and proves nothing
// about it.
Wire everyField()
{
    Wire wire = Wire::of(QStringLiteral("join"));
    wire.nonce = QStringLiteral("bm9uY2U=");
    wire.peer = QStringLiteral("0123456789abcdef0123456789abcdef");
    wire.mac = QStringLiteral("bWFj");
    wire.ticketID = QStringLiteral("5f0d8c1e-2b3a-4c5d-8e9f-a0b1c2d3e4f5");
    ProfileInvite card(QStringLiteral("Ada \"the\" Lovelace"), QStringLiteral("Ada's computer"),
                       QStringLiteral("ada@example.org"), std::nullopt,
                       QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="), std::nullopt);
    card.addresses = QStringList{QStringLiteral("192.168.1.5:47470")};
    wire.identity = card;
    wire.signature = QStringLiteral("c2lnbmF0dXJl");
    wire.imlet = QUuid(QStringLiteral("6F1C2E3A-0B4D-4C5E-9F60-718293A4B5C6"));
    wire.refusal = ShareRefusal::awaitingApproval;
    wire.state = Connection::State::needsMyApproval;
    SharedImletInfo info;
    info.id = QUuid(QStringLiteral("0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9"));
    info.name = QStringLiteral("Notes / ünïcödé");
    info.summary = QStringLiteral("a summary");
    info.kind = QStringLiteral("App");
    info.isRunning = true;
    // The length is given because the bytes hold a zero. Without the 8, QByteArray would stop at
    // that zero and keep three bytes, and the icon would no longer show that binary data survives
    // the trip.
    info.icon = QByteArray("\xff\xd8\xff\x00icon", 8);
    // The same item goes in twice, so a reader that merged duplicates or kept one entry would fail
    // the comparison.
    wire.items = QList<SharedImletInfo>{info, info};
    wire.addresses = QStringList{QStringLiteral("10.0.0.2:47470"), QStringLiteral("box.local:47470")};
    wire.note = QStringLiteral("line one\nline two 🎉");
    wire.image = QStringLiteral("aW1hZ2U=");
    return wire;
}

}

TEST(WireTest, EveryFieldTravelsUnderItsOwnName)
{
    const Wire sent = everyField();
    const QByteArray json = sent.toJson();
    EXPECT_EQ(Wire::fromJson(json), sent);

    // Peers read these names; a round trip alone would not notice one renamed.
    const QStringList keys = QJsonDocument::fromJson(json).object().keys();
    // QJsonObject hands its keys back sorted, so this list is alphabetical and does not follow the
    // order in which the fields were set.
    EXPECT_EQ(keys, QStringList({"addresses", "identity", "image", "imlet", "items", "mac", "nonce", "note", "peer",
                                 "refusal", "signature", "state", "ticketID", "type"}));
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(object.value("refusal").toString(), "awaitingApproval");
    EXPECT_EQ(object.value("state").toString(), "needsMyApproval");
    // The id travels in upper case without braces, while QUuid::toString() on its own gives lower
    // case in braces.
    EXPECT_EQ(object.value("imlet").toString(), "6F1C2E3A-0B4D-4C5E-9F60-718293A4B5C6");
}

TEST(WireTest, AnOkCarriesOnlyItsTypeInSeventeenBytes)
{
    EXPECT_EQ(Wire::fromJson("{\"type\":\"ok\"}"), Wire::of("ok")) << "every other field reads as absent";
    // The frame is a four-byte big-endian length followed by the JSON. The text {"type":"ok"} has
    // 13 bytes, hence 0x0d, and 4 + 13 = 17. The explicit 17 keeps the literal from ending at its
    // first zero byte.
    EXPECT_EQ(Wire::of("ok").frame(), QByteArray("\0\0\0\x0d{\"type\":\"ok\"}", 17));
    // Null is how some writers spell absent.
    EXPECT_EQ(Wire::fromJson("{\"type\":\"ok\",\"note\":null,\"items\":null}"), Wire::of("ok"));
    // Unknown members come from newer peers and are passed over.
    EXPECT_EQ(Wire::fromJson("{\"type\":\"ok\",\"later\":{\"x\":[1,2.5,true]}}"), Wire::of("ok"));
    EXPECT_EQ(Wire::fromJson(someImlet)->imlet, QUuid(QStringLiteral("6F1C2E3A-0B4D-4C5E-9F60-718293A4B5C6")));
}

// One text that has to be refused, with a label for the failure message. The text is a QByteArray
// so that rows can be joined from generated pieces.
struct Unreadable {
    const char *name;
    QByteArray json;
};

TEST(WireTest, NoMalformedTextYieldsAMessage)
{
    // 200,000 bytes of balanced brackets. A parser that recursed once per level without a bound
    // could run out of stack here, so the reader has to give up with nullopt instead.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    // The rows go from broken JSON through broken text encoding to single fields of the wrong
    // kind. A member the reader would pass over still has to be well formed, as the rows with
    // "later" and the unknown key show. "\xfe" and "b" are separate literals because b would
    // otherwise be read as another hex digit. The icon "QQ" is refused for lacking its "=="
    // padding.
    const Unreadable rows[] = {
        {"no type", "{\"nonce\":\"abc\"}"},
        {"type not a text", "{\"type\":5}"},
        {"type null", "{\"type\":null}"},
        {"not an object", "[{\"type\":\"ok\"}]"},
        {"empty text", ""},
        {"cut short", "{\"type\":\"ok\""},
        {"garbage after the object", "{\"type\":\"ok\"}x"},
        {"two objects", "{\"type\":\"ok\"}{\"type\":\"ok\"}"},
        {"nesting 100000 deep", "{\"type\":\"ok\",\"later\":" + deep + "}"},
        {"nesting 100000 deep alone", deep},
        {"a 400-digit number", "{\"type\":\"ok\",\"later\":" + QByteArray(400, '9') + "}"},
        {"invalid UTF-8 in a text", "{\"type\":\"ok\",\"note\":\"a\xff\xfe" "b\"}"},
        {"overlong UTF-8 slash", "{\"type\":\"ok\",\"note\":\"\xc0\xaf\"}"},
        {"UTF-8 of a surrogate", "{\"type\":\"ok\",\"note\":\"\xed\xa0\x80\"}"},
        {"escaped lone surrogate", "{\"type\":\"ok\",\"note\":\"\\ud800\"}"},
        {"escaped lone surrogate in an unknown key", "{\"type\":\"ok\",\"\\udc00\":1}"},
        {"nonce a number", "{\"type\":\"hello\",\"nonce\":5}"},
        {"peer a flag", "{\"type\":\"hello\",\"peer\":true}"},
        {"mac a list", "{\"type\":\"auth\",\"mac\":[\"bWFj\"]}"},
        {"ticketID an object", "{\"type\":\"join\",\"ticketID\":{}}"},
        {"identity a text", "{\"type\":\"join\",\"identity\":\"Ada\"}"},
        {"identity without its key", "{\"type\":\"join\",\"identity\":{\"name\":\"Ada\",\"mac\":\"m\"}}"},
        {"identity with a bad offer",
         "{\"type\":\"join\",\"identity\":{\"name\":\"A\",\"mac\":\"m\",\"publicKey\":\"k\",\"offer\":{\"id\":1}}}"},
        {"signature a number", "{\"type\":\"join\",\"signature\":1}"},
        {"imlet not a UUID", "{\"type\":\"open\",\"imlet\":\"not-a-uuid\"}"},
        {"imlet in braces", "{\"type\":\"open\",\"imlet\":\"{6F1C2E3A-0B4D-4C5E-9F60-718293A4B5C6}\"}"},
        {"imlet a number", "{\"type\":\"open\",\"imlet\":7}"},
        {"refusal not a raw value", "{\"type\":\"refused\",\"refusal\":\"gone\"}"},
        {"refusal in another case", "{\"type\":\"refused\",\"refusal\":\"NotRunning\"}"},
        {"refusal a number", "{\"type\":\"refused\",\"refusal\":3}"},
        {"state not a raw value", "{\"type\":\"joined\",\"state\":\"friends\"}"},
        {"state a flag", "{\"type\":\"joined\",\"state\":false}"},
        {"items an object", "{\"type\":\"items\",\"items\":{}}"},
        {"items holding a number", "{\"type\":\"items\",\"items\":[5]}"},
        {"an item without its fields", "{\"type\":\"items\",\"items\":[{\"id\":\"6F1C2E3A-0B4D-4C5E-9F60-718293A4B5C6\"}]}"},
        {"an item icon not base64",
         "{\"type\":\"items\",\"items\":[{\"id\":\"6F1C2E3A-0B4D-4C5E-9F60-718293A4B5C6\",\"name\":\"n\",\"summary\":\"\","
         "\"kind\":\"App\",\"isRunning\":false,\"canStart\":false,\"icon\":\"QQ\"}]}"},
        {"addresses a text", "{\"type\":\"ok\",\"addresses\":\"10.0.0.2:47470\"}"},
        {"addresses holding a number", "{\"type\":\"ok\",\"addresses\":[\"10.0.0.2:47470\",47470]}"},
        {"note a flag", "{\"type\":\"feedback\",\"note\":false}"},
        {"image a number", "{\"type\":\"feedback\",\"image\":5}"},
    };
    for (const Unreadable &row : rows)
        EXPECT_EQ(Wire::fromJson(row.json), std::nullopt) << row.name;
}

TEST(WireTest, AFrameHoldsAtMostTheLimit)
{
    // A note that brings the JSON to exactly the limit, then one byte over.
    Wire wire = Wire::of("feedback");
    // The note is present but empty, so the measured overhead already includes its key and quotes.
    // Each x added afterwards costs exactly one byte, as it needs no escape.
    wire.note = QString();
    const qsizetype overhead = wire.toJson().size();
    wire.note = QString(Wire::maximumLength - overhead, QLatin1Char('x'));
    const QByteArray atLimit = wire.frame();
    ASSERT_EQ(atLimit.size(), 4 + Wire::maximumLength);
    // The prefix counts the JSON alone and leaves out its own four bytes.
    EXPECT_EQ(qFromBigEndian<quint32>(atLimit.constData()), quint32(Wire::maximumLength));
    EXPECT_EQ(Wire::fromJson(atLimit.mid(4)), wire);

    wire.note->append(QLatin1Char('x'));
    EXPECT_TRUE(wire.frame().isEmpty()) << "nothing over the limit ever goes out";
    // The limit counts UTF-8 bytes, not characters.
    wire.note = QString(Wire::maximumLength / 2, QChar(0x00e9));
    // Each é takes two bytes in UTF-8, so half the limit in characters fills the whole limit in
    // bytes, and the rest of the JSON pushes it over.
    EXPECT_TRUE(wire.frame().isEmpty());
}

TEST(WireTest, AddressTextsBecomeEndpoints)
{
    struct Row {
        const char *name;
        const char *address;
        std::optional<SharingTLS::Endpoint> endpoint;
    };
    // The port must be plain digits from 1 to 65535. QString's own number conversion would take
    // "+80" and " 80", so those rows demand a stricter check. "fe80::1:80" splits into the host
    // "fe80" and the port ":1:80", which is no number. The twenty nines do not fit in 64 bits
    // either, so overflow must not wrap into a valid port.
    const Row rows[] = {
        {"numeric host", "192.168.1.5:47470", SharingTLS::Endpoint{"192.168.1.5", 47470, {}}},
        {"host name", "box.local:1", SharingTLS::Endpoint{"box.local", 1, {}}},
        {"highest port", "10.0.0.2:65535", SharingTLS::Endpoint{"10.0.0.2", 65535, {}}},
        {"split at the first colon", "fe80::1:80", std::nullopt},
        {"no colon", "192.168.1.5", std::nullopt},
        {"letters after the colon", "192.168.1.5:http", std::nullopt},
        {"digits then letters", "192.168.1.5:80x", std::nullopt},
        {"sign before the port", "192.168.1.5:+80", std::nullopt},
        {"blank before the port", "192.168.1.5: 80", std::nullopt},
        {"port 0", "192.168.1.5:0", std::nullopt},
        {"port 65536", "192.168.1.5:65536", std::nullopt},
        {"port far out of range", "192.168.1.5:99999999999999999999", std::nullopt},
        {"no port", "192.168.1.5:", std::nullopt},
        {"no host", ":47470", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(SharingTLS::endpoint(QString::fromUtf8(row.address)), row.endpoint) << row.name;
}

TEST(WireTest, ErrorsSayWhatWentWrongInTheUsersWords)
{
    EXPECT_EQ(SharingError::refused(ShareRefusal::notRunning).description(), "Refused: notRunning.");
    EXPECT_EQ(SharingError::refused(ShareRefusal::awaitingApproval).description(), "Refused: awaitingApproval.");
    EXPECT_EQ(SharingError::unreachable().description(), "Their computer isn't reachable right now.");
    EXPECT_EQ(SharingError::notPaired().description(), "Their Imlet doesn't have you as a connection yet.");
    EXPECT_EQ(SharingError::failed().description(), "The connection didn't complete.");
    // Two refusals with different reasons are different errors, so the reason takes part in the
    // comparison.
    EXPECT_NE(SharingError::refused(ShareRefusal::removed), SharingError::refused(ShareRefusal::unshared));
}
