/*
 * Checks the invite text that carries one profile's card to another: a prefix followed by
 * base64url-coded JSON. Reading has two levels. ProfileInvite::fromLink judges the form alone,
 * while parseInvite also compares the card with the reader's own id and checks the agreement key
 * and its proof, naming the problem it finds. The helpers write cards by hand or decode a real
 * link, alter one field and encode it again, which gives texts that a profile's own makeInvite
 * would not produce.
 */
#include "Crypto.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "InviteProblem.h"
#include "ProfileInvite.h"
#include "ProfileStore.h"

#include "support/InviteProblemName.h"
#include "support/Sandbox.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A fixed key makes the peer id and fingerprint below fixed too. Its 32 bytes become 44 base64
// characters, the last of them a single "=", which is what one row chops off.
const QString keyOfOnes = Crypto::toBase64(QByteArray(32, '\x01'));

// Takes raw bytes and checks nothing, so that broken cards can be wrapped as easily as good ones.
QString inviteOf(const QByteArray &json)
{
    return QStringLiteral("imlet-invite:1:") + Crypto::toBase64URL(json);
}

// The extra text is pasted directly behind the public key's value, so it has to be empty or start
// with a comma. Both placeholders are filled by one arg call, which doesn't search the inserted
// text for further placeholders.
QByteArray cardJson(const QString &publicKey, const QString &extra = {})
{
    return QStringLiteral(R"({"mac":"Studio","name":"Ann Lee","publicKey":"%1"%2})").arg(publicKey, extra).toUtf8();
}

// Expects a link with the standard prefix, not a connect link, because the prefix is cut off by
// length and the decoded result is used unchecked. The key proof is not made anew: a changed
// agreement key ends up next to the proof of the old one, which is what the tampering rows need.
QString reencodedWith(const QString &link, const std::function<void(QJsonObject &)> &change)
{
    const auto json = Crypto::fromBase64URL(link.mid(ProfileInvite::linkPrefix().size()));
    QJsonObject object = QJsonDocument::fromJson(*json).object();
    change(object);
    return inviteOf(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}

class ProfileInviteTest : public Sandbox
{
protected:
    // Every call creates its own key storage, but the profiles share the same Defaults and the
    // same folder. Two profiles in one test are therefore told apart by their keys, not by their
    // settings.
    std::unique_ptr<ProfileStore> newProfile(const QString &name, const QString &mac, const QString &email = {})
    {
        auto profile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Profile")),
                                                      std::make_shared<MemoryIdentityKeyStorage>());
        profile->setName(name);
        profile->setMacName(mac);
        profile->setEmail(email);
        return profile;
    }
};

TEST_F(ProfileInviteTest, ACardWithoutAgreementKeyReadsButIsTooOldToConnect)
{
    const QString text = inviteOf(cardJson(keyOfOnes));
    const auto invite = ProfileInvite::fromLink(text);
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(invite->mac, QStringLiteral("Studio"));
    EXPECT_EQ(invite->peerID(), QStringLiteral("72cd6e8422c407fb6d098690f1130b7d"));
    // The fingerprint is the first 16 digits of the peer id in capitals, in groups of four:
    // 72cd6e8422c407fb becomes 72CD, 6E84, 22C4 and 07FB.
    EXPECT_EQ(invite->fingerprint(), QStringLiteral("72CD \u00B7 6E84 \u00B7 22C4 \u00B7 07FB"));
    // The form is fine, so fromLink reads the card; the missing agreement key is noticed only by
    // parseInvite. The empty own id can't equal a peer id of 32 digits, so this can't come out as
    // the reader's own invite.
    EXPECT_EQ(problemName(parseInvite(text, QString())), "tooOld");
}

TEST_F(ProfileInviteTest, InviteTextReadsOnlyInItsOwnForm)
{
    const QByteArray json = cardJson(keyOfOnes);
    const QString payload = Crypto::toBase64URL(json);
    QString overlong = payload;
    // A base64 text whose length leaves a remainder of one can't be valid: the last character
    // carries 6 bits, too few for a byte. The loop adds at least one character, since an encoded
    // payload has a remainder of 0, 2 or 3; with a remainder of 2 it adds three.
    while (overlong.size() % 4 != 1)
        overlong += u'A';
    // Blanks are accepted around an invite, as other rows show, but not within the payload. The
    // fixed position 20 has to lie inside the payload for this to hold.
    QString spaced = payload;
    spaced.insert(20, u' ');

    struct Row {
        const char *name;
        QString text;
        bool reads;
    } rows[] = {
        {"plain invite text", inviteOf(json), true},
        {"blanks and line breaks around it", QStringLiteral("  \n\t") + inviteOf(json) + QStringLiteral(" \r\n"), true},
        {"a connect link", QStringLiteral("imlet://connect/") + payload, true},
        {"a connect link with blanks around it", QStringLiteral("\n imlet://connect/") + payload + u' ', true},
        {"an extra key is ignored", inviteOf(cardJson(keyOfOnes, QStringLiteral(R"(,"zodiac":"Leo")"))), true},
        {"an offer of the right shape",
         inviteOf(cardJson(keyOfOnes, QStringLiteral(R"(,"offer":{"id":"6F1D8E2A-1B3C-4D5E-8F90-A1B2C3D4E5F6",)"
                                                     R"("name":"Notes","summary":"","kind":"App",)"
                                                     R"("isRunning":false,"canStart":true})"))),
         true},
        {"a later version's prefix", QStringLiteral("imlet-invite:2:") + payload, false},
        {"no prefix at all", payload, false},
        {"one character past a multiple of four", ProfileInvite::linkPrefix() + overlong, false},
        {"a blank inside the payload", ProfileInvite::linkPrefix() + spaced, false},
        {"no mac", inviteOf(QStringLiteral(R"({"name":"Ann Lee","publicKey":"%1"})").arg(keyOfOnes).toUtf8()), false},
        {"a name that is no text",
         inviteOf(QStringLiteral(R"({"mac":"Studio","name":7,"publicKey":"%1"})").arg(keyOfOnes).toUtf8()), false},
        {"a 31-byte public key", inviteOf(cardJson(Crypto::toBase64(QByteArray(31, '\x01')))), false},
        {"a 33-byte public key", inviteOf(cardJson(Crypto::toBase64(QByteArray(33, '\x01')))), false},
        {"a public key without its fill", inviteOf(cardJson(keyOfOnes.chopped(1))), false},
        {"addresses that are no list", inviteOf(cardJson(keyOfOnes, QStringLiteral(R"(,"addresses":"10.0.0.2")"))),
         false},
        {"an offer without its id",
         inviteOf(cardJson(keyOfOnes, QStringLiteral(R"(,"offer":{"name":"Notes","summary":"","kind":"App",)"
                                                     R"("isRunning":false,"canStart":true})"))),
         false},
        {"JSON that is a list", inviteOf("[1,2]"), false},
    };
    for (const Row &row : rows) {
        // The row name goes into the message because the whole table runs in one test. Refused
        // rows must also be named "notAnInvite" by parseInvite, so that a malformed text isn't
        // mistaken for an old invite. Rows that read are not passed on, as their cards have no
        // agreement key.
        EXPECT_EQ(ProfileInvite::fromLink(row.text).has_value(), row.reads) << row.name;
        if (!row.reads) {
            EXPECT_EQ(problemName(parseInvite(row.text, QString())), "notAnInvite") << row.name;
        }
    }
}

TEST_F(ProfileInviteTest, AMadeInviteIsExactlyTheCardAndReadsBackEqual)
{
    // The inputs are chosen for their effects: blanks to be trimmed from the name, a slash that
    // shows how the JSON is escaped, and an e-mail that is empty once trimmed.
    const auto ann = newProfile(QStringLiteral("  Ann Lee\t"), QStringLiteral("Studio/2"), QStringLiteral("   "));
    const ProfileInvite invite = ann->makeInvite();
    EXPECT_FALSE(invite.email) << "an e-mail of blanks is left out";
    EXPECT_EQ(invite.name, QStringLiteral("Ann Lee"));

    const QString link = invite.link();
    ASSERT_TRUE(link.startsWith(QStringLiteral("imlet-invite:1:")));
    // The prefix is 15 characters long, so this walks the payload. It must keep to the URL form of
    // base64, without "+", "/" or the "=" fill, so that it can stand in a link unescaped.
    for (const QChar c : link.mid(15))
        ASSERT_TRUE(c.isLetterOrNumber() || c == u'-' || c == u'_') << link.toStdString();

    const QByteArray json = *Crypto::fromBase64URL(link.mid(15));
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // Comparing the full key list also proves what is absent: fields without a value are left out,
    // not written as null or as empty text.
    EXPECT_EQ(object.keys(), (QStringList {QStringLiteral("agreementKey"), QStringLiteral("keyProof"),
                                           QStringLiteral("mac"), QStringLiteral("name"), QStringLiteral("publicKey")}));
    // The keys appear in that order in the text itself, not only in Qt's map.
    qsizetype last = -1;
    // Searching for the names with their quotes finds keys rather than parts of values. Starting
    // from -1 makes a missing key fail too, since indexOf then returns -1, which is not greater.
    for (const char *key : {"\"agreementKey\"", "\"keyProof\"", "\"mac\"", "\"name\"", "\"publicKey\""}) {
        const qsizetype at = json.indexOf(key);
        EXPECT_GT(at, last) << key;
        last = at;
    }
    // JSON allows a slash both plain and escaped. The escaped form is pinned here, so a writer
    // that leaves slashes plain would change the invite text.
    EXPECT_TRUE(json.contains(R"("mac":"Studio\/2")")) << json.toStdString();
    EXPECT_FALSE(json.contains("\": ") || json.contains(", \"")) << "compact";

    const auto read = ProfileInvite::fromLink(link);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, invite);
    EXPECT_TRUE(read->hasValidKeyProof());
    EXPECT_EQ(read->peerID(), ann->id());
    EXPECT_EQ(read->fingerprint(), ann->fingerprint());

    // The copy fills the optional fields that a plain card leaves empty, again with slashes in
    // some values, to show that writing and reading lose nothing. The last two fields of the offer
    // stay absent and must come back absent.
    ProfileInvite full = invite;
    full.organization = QStringLiteral("North/South");
    full.addresses = QStringList {QStringLiteral("192.168.1.4:47470"), QStringLiteral("Studio.local:47470")};
    full.ticketID = QStringLiteral("3f2b6c1e-0000-4000-8000-00000000000a");
    full.ticketSecret = Crypto::toBase64(Crypto::randomBytes(32));
    full.offer = SharedImletInfo {QUuid(QStringLiteral("6F1D8E2A-1B3C-4D5E-8F90-A1B2C3D4E5F6")),
                                  QStringLiteral("Notes"),
                                  QStringLiteral("A/B"),
                                  QStringLiteral("App"),
                                  true,
                                  false,
                                  std::nullopt,
                                  std::nullopt};
    EXPECT_EQ(ProfileInvite::fromLink(full.link()), full) << "every field survives the text";
    // An invite with a ticket is identified by the ticket's id, one without by the public key.
    EXPECT_EQ(full.id(), *full.ticketID);
    EXPECT_EQ(invite.id(), invite.publicKey);
}

// Ben is the reader in every row, so his own link is "isMine" and Ann's is "reads", the name for
// an invite without a problem.
TEST_F(ProfileInviteTest, ParsingTellsOwnTamperedAndOldInvitesApart)
{
    const auto ann = newProfile(QStringLiteral("Ann Lee"), QStringLiteral("Studio"));
    const auto ben = newProfile(QStringLiteral("Ben Ode"), QStringLiteral("Attic"));
    const QString annLink = ann->makeInvite().link();

    struct Row {
        const char *name;
        QString text;
        const char *expected;
    } rows[] = {
        {"someone else's invite", annLink, "reads"},
        {"the same as a connect link", QStringLiteral("imlet://connect/") + annLink.mid(15), "reads"},
        {"my own invite", ben->makeInvite().link(), "isMine"},
        {"another valid agreement key under the old proof", reencodedWith(annLink, [](QJsonObject &o) {
             // The new key is valid in itself; what fails is that the proof was made for the
             // previous one.
             o.insert(QStringLiteral("agreementKey"), Crypto::toBase64(Crypto::newAgreementKey()->publicKey));
         }),
         "notAnInvite"},
        {"a proof by another key", reencodedWith(annLink, [&](QJsonObject &o) {
             // Ben's proof is genuine but belongs to his own keys, so it must not vouch for Ann's
             // card.
             o.insert(QStringLiteral("keyProof"), ben->makeInvite().keyProof.value());
         }),
         "notAnInvite"},
        {"a proof that is not base64",
         reencodedWith(annLink, [](QJsonObject &o) { o.insert(QStringLiteral("keyProof"), QStringLiteral("QQ")); }),
         "notAnInvite"},
        {"a 31-byte agreement key", reencodedWith(annLink, [](QJsonObject &o) {
             // A key of the wrong length counts as no usable key and gives "tooOld", although the
             // old proof doesn't fit it either. The key is thus judged before the proof; in the
             // other order this row would give "notAnInvite".
             o.insert(QStringLiteral("agreementKey"), Crypto::toBase64(QByteArray(31, '\x05')));
         }),
         "tooOld"},
        {"no key proof", reencodedWith(annLink, [](QJsonObject &o) { o.remove(QStringLiteral("keyProof")); }),
         "tooOld"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(problemName(parseInvite(row.text, ben->id())), row.expected) << row.name;
}

TEST_F(ProfileInviteTest, ProblemsSayWhatToDo)
{
    // The second argument is the host named in the offline text. The text for an old invite names
    // no host, so it is given an empty one.
    EXPECT_EQ(InviteProblems::description(InviteProblem::offline, QStringLiteral("imlet.app")),
              QStringLiteral("Couldn't reach imlet.app to open this invite. Check your connection and try again."));
    EXPECT_EQ(InviteProblems::description(InviteProblem::tooOld, {}),
              QStringLiteral("This invite is from an older Imlet and can't be used to connect. Ask them to update "
                             "and send a new one."));
}
