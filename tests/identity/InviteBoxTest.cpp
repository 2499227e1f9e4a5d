/*
 * Checks how an invite becomes a web link and how that link leads back to the same invite. The
 * sealing tests work on a box directly, while the link tests run the full path: the invite is
 * sealed, the box goes to a shelf, the link is found again in text, and the box is opened with
 * what the link carries. A scripted shelf stands in for the service, so storing can be made to
 * succeed or fail at will. When storing fails, the invite itself must travel inside the link.
 */
#include "Crypto.h"
#include "InviteBox.h"
#include "ProfileInvite.h"
#include "WebInviteShelf.h"

#include "support/WaitFor.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Passed both to make and to find. The dot has to be matched as a plain dot: one row below puts a
// letter in its place and expects nothing to be found.
const QString host = QStringLiteral("imlet.app");

// Flattens a search result into one string, so a single comparison covers the kind and the fields
// that count for that kind. A miss becomes "nothing", which lets table rows state it like a hit.
std::string shown(const std::optional<InviteBox::Found> &found)
{
    if (!found)
        return "nothing";
    if (found->kind == InviteBox::Found::Kind::whole)
        return "whole " + found->payload.toStdString();
    return "stored " + found->id.toStdString() + " " + found->key.toStdString();
}

// A shelf that answers every put with a fixed outcome and keeps the box.
class ScriptedShelf : public InviteShelf
{
public:
    explicit ScriptedShelf(bool stores) : m_stores(stores) {}
    // Records its arguments first and calls `done` before returning, so a caller must cope with an
    // answer that arrives inside its own call. A refused put is recorded too.
    void put(const QString &id, const QString &box, const QString &revokeHash, std::function<void(bool)> done) override
    {
        this->id = id;
        keptBox = box;
        this->revokeHash = revokeHash;
        done(m_stores);
    }
    // Answers with a default-made fetch. The tests open `keptBox` themselves and do not fetch
    // through the shelf.
    void box(const QString &, std::function<void(InviteShelfFetch)> done) override { done({}); }
    void revoke(const QString &, const QString &) override {}

    QString id;
    QString keptBox;
    QString revokeHash;

private:
    bool m_stores;
};

ProfileInvite offeringInvite()
{
    ProfileInvite invite(QStringLiteral("Ann Lee"), QStringLiteral("Studio"), std::nullopt, std::nullopt,
                         Crypto::toBase64(QByteArray(32, '\x01')), Crypto::toBase64(QByteArray(32, '\x02')));
    invite.ticketID = QStringLiteral("3f2b6c1e-0000-4000-8000-00000000000a");
    // Random on every call, so two invites from this function are never expected to be equal. A
    // test keeps one invite and compares with that.
    invite.ticketSecret = Crypto::toBase64(Crypto::randomBytes(32));
    invite.offer = SharedImletInfo {QUuid(QStringLiteral("6F1D8E2A-1B3C-4D5E-8F90-A1B2C3D4E5F6")),
                                    QStringLiteral("Notes"),
                                    QString(),
                                    QStringLiteral("App"),
                                    false,
                                    true,
                                    std::nullopt,
                                    QByteArray("\xFF\xD8\xFF icon", 8)};
    return invite;
}

// Turns the callback of make into a return value. The wait covers a callback that comes later as
// well as one that comes at once. If none comes, the failure is recorded and an empty link goes
// back, so nothing dereferences an unset optional here.
InviteBox::Link made(const ProfileInvite &invite, InviteShelf *shelf)
{
    std::optional<InviteBox::Link> link;
    InviteBox::make(invite, shelf, host, [&](InviteBox::Link l) { link = l; });
    EXPECT_TRUE(waitUntil([&] { return link.has_value(); }));
    return link.value_or(InviteBox::Link {});
}

}

TEST(InviteBoxTest, LinksAreFoundInTextOnlyInTheirExactForm)
{
    const QString id = QStringLiteral("AbCdEf0123");
    // 22 characters of base64url hold 16 bytes, the key size used for sealing below. The rows with
    // 21 and 23 characters sit on either side of that length.
    const QString key = QStringLiteral("0123456789abcdefghij_-");
    struct Row {
        const char *name;
        QString text;
        std::string expected;
    } rows[] = {
        {"a short link among words", QStringLiteral("Try https://imlet.app/i/%1#%2 tonight").arg(id, key),
         "stored AbCdEf0123 0123456789abcdefghij_-"},
        {"the first of two links wins",
         QStringLiteral("https://imlet.app/i/%1#%2 or https://imlet.app/i/#eyJh").arg(id, key),
         "stored AbCdEf0123 0123456789abcdefghij_-"},
        {"an empty path is a whole invite", QStringLiteral("(https://imlet.app/i/#eyJhZ-_x)"), "whole eyJhZ-_x"},
        {"a path of 9 characters", QStringLiteral("https://imlet.app/i/%1#%2").arg(id.left(9), key), "nothing"},
        {"a path of 11 characters", QStringLiteral("https://imlet.app/i/%1X#%2").arg(id, key), "nothing"},
        {"a fragment of 21 characters", QStringLiteral("https://imlet.app/i/%1#%2").arg(id, key.left(21)),
         "nothing"},
        {"a fragment of 23 characters", QStringLiteral("https://imlet.app/i/%1#%2x").arg(id, key), "nothing"},
        {"another host", QStringLiteral("https://imletXapp/i/#eyJh"), "nothing"},
        {"plain http", QStringLiteral("http://imlet.app/i/#eyJh"), "nothing"},
        {"other letter case", QStringLiteral("https://IMLET.APP/i/#eyJh"), "nothing"},
        {"a second fragment mark", QStringLiteral("https://imlet.app/i/%1#%2#more").arg(id, key),
         "stored AbCdEf0123 0123456789abcdefghij_-"},
    };
    // The over-long rows matter because a search could match the first 22 characters and drop the
    // rest. With "x" appended the whole link must be refused, while a second "#" cannot belong to
    // the key and simply ends the match.
    for (const Row &row : rows)
        EXPECT_EQ(shown(InviteBox::find(row.text, host)), row.expected) << row.name;
}

// The id goes into the seal as associated data, so a box moved to another id fails its tag check
// even under the right key.
TEST(InviteBoxTest, ABoxOpensOnlyUnderItsIdAndKey)
{
    const QByteArray key = Crypto::randomBytes(16);
    const QString id = InviteBox::newID();
    const auto box = InviteBox::seal(QStringLiteral("payload-ünï"), id, key);
    ASSERT_TRUE(box);
    EXPECT_EQ(InviteBox::open(*box, key, id), QStringLiteral("payload-ünï"));

    // Byte C3 opens a two-byte UTF-8 sequence and 28 cannot continue it. The bytes are sealed
    // under the right key and id, so decryption succeeds and the text check alone can refuse them.
    const auto notText = Crypto::aesGcmSeal(key, QByteArray("\xC3\x28", 2), InviteBox::associatedData(id));
    struct Row {
        const char *name;
        QString box;
        QByteArray key;
        QString id;
    } rows[] = {
        {"another id", *box, key, InviteBox::newID()},
        {"another key", *box, Crypto::randomBytes(16), id},
        {"cut below nonce and tag", Crypto::toBase64URL(InviteBox::data(*box)->left(27)), key, id},
        {"not base64", QStringLiteral("***"), key, id},
        {"a plaintext that is not UTF-8", Crypto::toBase64URL(*notText), key, id},
    };
    // The cut row keeps 27 bytes, one fewer than a 12-byte nonce and a 16-byte tag need together.
    for (const Row &row : rows)
        EXPECT_FALSE(InviteBox::open(row.box, row.key, row.id)) << row.name;

    const QString newID = InviteBox::newID();
    EXPECT_EQ(newID.size(), 10);
    // The well-known SHA-256 example for "abc", which also fixes the output as lower-case hex.
    EXPECT_EQ(InviteBox::sha256Hex(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(InviteBoxTest, AStoredBoxGivesAShortLinkThatOpensToTheWholeInvite)
{
    const ProfileInvite invite = offeringInvite();
    ScriptedShelf shelf(true);
    const InviteBox::Link link = made(invite, &shelf);

    ASSERT_TRUE(link.id && link.revokeToken);
    EXPECT_EQ(*link.id, shelf.id);
    // 32 bytes written as base64url without fill take 43 characters.
    EXPECT_EQ(link.revokeToken->size(), 43);
    EXPECT_EQ(shelf.revokeHash, InviteBox::sha256Hex(*link.revokeToken)) << "the service gets only the hash";
    const auto found = InviteBox::find(QStringLiteral("open ") + link.url, host);
    ASSERT_TRUE(found && found->kind == InviteBox::Found::Kind::stored) << link.url.toStdString();
    EXPECT_EQ(found->id, shelf.id);

    // Key and id come from the link as it was found in text, and the box from the shelf, so
    // nothing kept by the maker is needed to open it.
    const auto payload = InviteBox::open(shelf.keptBox, *InviteBox::data(found->key), found->id);
    ASSERT_TRUE(payload);
    const auto opened = ProfileInvite::fromLink(QStringLiteral("imlet://connect/") + *payload);
    EXPECT_EQ(opened, invite) << "the box keeps the icon";
}

TEST(InviteBoxTest, WithoutAStoredBoxTheWholeInviteTravelsWithoutItsIcon)
{
    const ProfileInvite invite = offeringInvite();
    ScriptedShelf refusing(false);
    // The casts give both list entries one type. A null shelf is a supported input and must end
    // like a refused put.
    for (InviteShelf *shelf : {static_cast<InviteShelf *>(&refusing), static_cast<InviteShelf *>(nullptr)}) {
        const InviteBox::Link link = made(invite, shelf);
        EXPECT_FALSE(link.id || link.revokeToken);
        ASSERT_TRUE(link.url.startsWith(QStringLiteral("https://imlet.app/i/#"))) << link.url.toStdString();
        const auto found = InviteBox::find(link.url, host);
        ASSERT_TRUE(found && found->kind == InviteBox::Found::Kind::whole);
        const auto opened = ProfileInvite::fromLink(QStringLiteral("imlet://connect/") + found->payload);
        ASSERT_TRUE(opened && opened->offer);
        EXPECT_FALSE(opened->offer->icon);
        // Rebuilds the expected invite by clearing the icon alone, so the comparison fails if
        // another field is lost on the way.
        SharedImletInfo offer = invite.offer.value();
        offer.icon = std::nullopt;
        ProfileInvite withoutIcon = invite;
        withoutIcon.offer = offer;
        EXPECT_EQ(*opened, withoutIcon);
    }
}
