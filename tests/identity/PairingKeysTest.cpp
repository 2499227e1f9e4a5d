/*
 * Checks how two profiles arrive at one pairing key and how further keys are derived from it.
 * Expected values do not come from the code under test: the key pairs are a published X25519
 * example, and HKDF is computed again by the openssl command, which must be installed. The
 * remaining tests feed in malformed peer keys, a profile without keys and broken base64, and
 * expect no key back instead of a wrong one.
 */
#include "Crypto.h"
#include "CryptoLabels.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "PairingKeys.h"
#include "ProfileStore.h"

#include "support/Sandbox.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The X25519 example of RFC 7748, section 6.1.
const QByteArray alicePrivate = QByteArray::fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const QByteArray alicePublic = QByteArray::fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
const QByteArray bobPrivate = QByteArray::fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
const QByteArray bobPublic = QByteArray::fromHex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
// Kept as hex text, because the openssl command takes its input key in that form.
const char sharedSecretHex[] = "4a5a2c0d4eaf78d3bb62920725a17ba97daac1fa1ee86fda5540968d09d91c47";

// HKDF-SHA256 as the openssl command computes it, for 32 bytes.
QByteArray opensslHkdf(const QByteArray &keyHex, const QByteArray &saltHex, const QByteArray &info)
{
    QStringList arguments {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"),
                           QStringLiteral("-kdfopt"), QStringLiteral("digest:SHA256"), QStringLiteral("-kdfopt"),
                           QStringLiteral("hexkey:") + QString::fromLatin1(keyHex)};
    // Without a salt the option is left out altogether. HKDF then uses a block of zeros as long as
    // the hash output.
    if (!saltHex.isEmpty())
        arguments << QStringLiteral("-kdfopt") << QStringLiteral("hexsalt:") + QString::fromLatin1(saltHex);
    arguments << QStringLiteral("-kdfopt") << QStringLiteral("info:") + QString::fromLatin1(info)
              << QStringLiteral("HKDF");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    // Also reached when openssl cannot be started. The message is returned in place of a key, so
    // the caller's comparison fails and prints the reason.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return "openssl failed: " + openssl.readAllStandardError();
    // openssl prints upper-case hex with colons, such as 0A:FF, while toHex gives 0aff. This
    // brings the first into the form of the second.
    return openssl.readAllStandardOutput().trimmed().replace(":", "").toLower();
}

}

class PairingKeysTest : public Sandbox
{
protected:
    // A profile whose agreement key is the given one, beside a fresh signing key.
    std::unique_ptr<ProfileStore> profileWith(const QByteArray &agreementPrivate)
    {
        auto storage = std::make_shared<MemoryIdentityKeyStorage>();
        // The stored key is 64 bytes: 32 for signing, then 32 for agreement. Swapping the halves
        // would make the agreement key random, and the published example would no longer apply.
        storage->key = Crypto::randomBytes(32) + agreementPrivate;
        return std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Profile")), storage);
    }
};

// Both public keys form the salt, ordered by value and not by whose they are. Here 85 is below de
// in the first byte, so that key leads on either side; if each side put its own first, the results
// would differ.
TEST_F(PairingKeysTest, BothSidesDeriveTheSameKeyAsHkdfOverTheOrderedPublicKeys)
{
    const auto alice = profileWith(alicePrivate);
    const auto bob = profileWith(bobPrivate);
    // Confirms that the given private key really is in use before anything is derived from it.
    ASSERT_EQ(alice->agreementPublicKey().toHex(), alicePublic.toHex());

    const auto fromAlice = PairingKeys::pairingKey(*alice, Crypto::toBase64(bobPublic));
    const auto fromBob = PairingKeys::pairingKey(*bob, Crypto::toBase64(alicePublic));
    ASSERT_TRUE(fromAlice && fromBob);
    EXPECT_EQ(fromAlice->bytes().toHex(), fromBob->bytes().toHex());
    // Alice's key is the smaller one, so it leads the salt on both sides.
    EXPECT_EQ(fromAlice->bytes().toHex(),
              opensslHkdf(sharedSecretHex, alicePublic.toHex() + bobPublic.toHex(), CryptoLabels::pairing));
}

// The local profile is sound throughout, so a refusal can only come from the peer's key. Lengths
// 31 and 33 enclose the one valid length, 32, and "QQ" lacks the fill that base64 needs.
TEST_F(PairingKeysTest, PeerKeysThatAreNoKeyGiveNoPairingKey)
{
    const auto alice = profileWith(alicePrivate);
    struct Row {
        const char *name;
        QString agreementKey;
    } rows[] = {
        {"31 bytes", Crypto::toBase64(QByteArray(31, '\x07'))},
        {"33 bytes", Crypto::toBase64(QByteArray(33, '\x07'))},
        {"all zero", Crypto::toBase64(QByteArray(32, '\0'))},
        {"not base64", QStringLiteral("QQ")},
        {"empty", QString()},
    };
    for (const Row &row : rows)
        EXPECT_FALSE(PairingKeys::pairingKey(*alice, row.agreementKey)) << row.name;
}

TEST_F(PairingKeysTest, AProfileWithoutKeysPairsWithNobody)
{
    class FailingStorage : public IdentityKeyStorage
    {
    public:
        // A default result gives the profile no key, and the refused save below keeps it from
        // storing a new one.
        IdentityLoad load() override { return {}; }
        bool save(const QByteArray &) override { return false; }
    };
    ProfileStore locked(Defaults::shared(), path(QStringLiteral("Profile")), std::make_shared<FailingStorage>());
    // The peer's key is a valid one, so the missing result is due to the profile alone.
    EXPECT_FALSE(PairingKeys::pairingKey(locked, Crypto::toBase64(bobPublic)));
}

TEST_F(PairingKeysTest, DerivedKeysAreHkdfWithoutSaltAndDifferByLabel)
{
    // Random input suffices, as openssl works out the expected value from the same bytes.
    const Crypto::SecretBytes pairing(Crypto::randomBytes(32));
    const Crypto::SecretBytes tls = PairingKeys::deriveKey(pairing, QString::fromLatin1(CryptoLabels::tlsKey));
    const Crypto::SecretBytes handshake = PairingKeys::deriveKey(pairing, QString::fromLatin1(CryptoLabels::handshake));
    EXPECT_EQ(tls.size(), 32);
    EXPECT_EQ(tls.bytes().toHex(), opensslHkdf(pairing.bytes().toHex(), {}, CryptoLabels::tlsKey));
    // The label is the only difference between the two calls, so it alone must keep keys for
    // different uses apart.
    EXPECT_NE(tls.bytes(), handshake.bytes());
    // The same input must give the same key again, or two computers could not derive it
    // separately.
    EXPECT_EQ(PairingKeys::deriveKey(pairing, QString::fromLatin1(CryptoLabels::tlsKey)).bytes(), tls.bytes());
}

TEST_F(PairingKeysTest, TicketSecretsBecomeKeysOnlyWhenBase64)
{
    const QByteArray secret = Crypto::randomBytes(32);
    const auto key = PairingKeys::symmetricKey(Crypto::toBase64(secret));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->bytes(), secret);
    // 32 bytes make 44 characters of base64, the last being "=". Without it the text is refused,
    // even though the remaining 43 still hold every bit.
    EXPECT_FALSE(PairingKeys::symmetricKey(Crypto::toBase64(secret).chopped(1))) << "fill cut off";
    EXPECT_FALSE(PairingKeys::symmetricKey(QStringLiteral("not base64!")));
}
