/*
 * Tests the decisions about a feed without a server or an engine: which item to offer, whether the
 * text can be read, whether a signature holds and which keys a setting yields. The first three
 * tests run a table of rows through one UpdateFeed function each and print the row's name on
 * failure. Signing keys are made fresh through Crypto, so no key is stored here.
 */
#include "UpdateFeed.h"

#include "Crypto.h"

#include <gtest/gtest.h>

namespace {

// An empty arch and a minimumBuild of 0 set no condition, so item(59) fits x86_64 at running build
// 57.
UpdateItem item(qint64 build, const QString &arch = {}, qint64 minimumBuild = 0)
{
    UpdateItem made;
    made.version = QString("v%1").arg(build);
    made.build = build;
    made.arch = arch;
    made.minimumBuild = minimumBuild;
    return made;
}

TEST(UpdateFeedTest, ChoosesOnlyANewerBuildThatFits)
{
    struct Row {
        const char *name;
        QList<UpdateItem> items;
        std::optional<qint64> skipped;
        std::optional<qint64> chosen;
    };
    // In the row with a minimum, the running build 57 is below 58, so item 60 is out and 59 wins.
    // A skip matches one build exactly: skipping 58 rules out 58 but not 59.
    const Row rows[] = {
        {"same build is up to date", {item(57)}, {}, {}},
        {"older build is never a downgrade", {item(56), item(57)}, {}, {}},
        {"highest newer build wins, not the first", {item(58), item(60), item(59)}, {}, 60},
        {"other architecture passed over", {item(60, "aarch64"), item(58, "x86_64")}, {}, 58},
        {"needs a newer running build", {item(60, {}, 58), item(59)}, {}, 59},
        {"skipped build passed over", {item(58)}, 58, {}},
        {"skip of an older build leaves a newer one", {item(59)}, 58, 59},
    };
    for (const Row &row : rows) {
        const std::optional<UpdateItem> chosen = UpdateFeed::choose(row.items, 57, "x86_64", row.skipped);
        EXPECT_EQ(chosen ? std::optional<qint64>(chosen->build) : std::nullopt, row.chosen) << row.name;
    }
}

TEST(UpdateFeedTest, RefusesAFeedItCannotFullyRead)
{
    // 32 bytes in hex make 64 characters, the size of a SHA-256 digest. parse() is given no
    // archive, so only the form of the digest matters here.
    const QByteArray digest = QByteArray(32, 'a').toHex();
    // The raw string stops just after the quote that opens the digest. The last piece closes that
    // string, the download and the item.
    const QByteArray good = R"({"version":"2.4","build":58,"download":{"url":"https://h/a.tar.gz","length":10,"sha256":")"
        + digest + "\"}}";
    struct Row {
        const char *name;
        QByteArray feed;
        bool readable;
    };
    const Row rows[] = {
        {"an update with its download", "{\"items\":[" + good + "]}", true},
        {"an information-only item needs no download",
         R"({"items":[{"version":"3.0","build":90,"informationOnly":true,"infoURL":"https://h/3"}]})", true},
        {"no items list", R"({"item":[]})", false},
        {"build as text", R"({"items":[{"version":"2.4","build":"58","informationOnly":true}]})", false},
        {"fractional build", R"({"items":[{"version":"2.4","build":58.5,"informationOnly":true}]})", false},
        {"update without download", R"({"items":[{"version":"2.4","build":58}]})", false},
        {"short digest", R"({"items":[{"version":"2.4","build":58,"download":{"url":"https://h/a","length":1,"sha256":"abcd"}}]})", false},
        {"info link over http", R"({"items":[{"version":"3","build":90,"informationOnly":true,"infoURL":"http://h/3"}]})", false},
        {"one bad item spoils the feed", "{\"items\":[" + good + ",7]}", false},
        {"not JSON", "<rss/>", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(UpdateFeed::parse(row.feed).has_value(), row.readable) << row.name;
}

TEST(UpdateFeedTest, SignatureMustBeStrictAndByAKnownKey)
{
    const auto key = Crypto::newSigningKey();
    const auto other = Crypto::newSigningKey();
    ASSERT_TRUE(key && other);
    const QByteArray feed = R"({"items":[]})";
    const QByteArray signature = Crypto::sign(key->privateKey, feed);
    const QByteArray text = signature.toBase64();
    struct Row {
        const char *name;
        QByteArray feed;
        QByteArray signatureText;
        QList<QByteArray> keys;
        bool checksOut;
    };
    // QByteArray::fromBase64() skips invalid characters by default, so lenient decoding would find
    // the good signature behind %%%, yet that row must be refused. A trailing newline is allowed,
    // and with several keys one match is enough.
    const Row rows[] = {
        {"signed feed", feed, text + "\n", {key->publicKey}, true},
        {"second of two keys (rotation)", feed, text, {other->publicKey, key->publicKey}, true},
        {"body changed after signing", feed + " ", text, {key->publicKey}, false},
        {"another key's signature", feed, Crypto::sign(other->privateKey, feed).toBase64(), {key->publicKey}, false},
        {"63 bytes", feed, signature.left(63).toBase64(), {key->publicKey}, false},
        {"not base64", feed, "%%%" + text, {key->publicKey}, false},
        {"empty signature file", feed, "", {key->publicKey}, false},
        {"no keys built in", feed, text, {}, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(UpdateFeed::signatureChecksOut(row.feed, row.signatureText, row.keys), row.checksOut) << row.name;
}

TEST(UpdateFeedTest, KeysSettingKeepsOnly32ByteKeys)
{
    const auto first = Crypto::newSigningKey();
    const auto second = Crypto::newSigningKey();
    ASSERT_TRUE(first && second);
    const QByteArray a = first->publicKey, b = second->publicKey;
    // Both 31 and 32 bytes encode to 44 base64 characters, so the short key can't be told by its
    // text length, only after decoding. The setting also mixes a comma and a plain space as
    // separators, and the kept keys stay in order.
    const QString setting = a.toBase64() + ", " + a.left(31).toBase64() + " " + b.toBase64();
    EXPECT_EQ(UpdateFeed::keysFromSetting(setting), (QList<QByteArray>{a, b}));
}

}
