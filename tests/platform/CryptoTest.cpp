/*
 * Holds the functions of Crypto to published reference vectors, to round trips and to the refusal
 * of malformed input. Most failures come back as an empty optional, so the tables list either the
 * expected bytes or nullopt, and shown() turns both into text that a failed comparison can print.
 * sign() differs in that it reports a bad key with an empty signature. Fixed vectors pin the exact
 * output, while fresh random bytes cover lengths and properties that no single vector shows.
 */
#include "Crypto.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// QByteArray::fromHex skips characters that are not hex digits instead of failing, so a mistyped
// vector comes out shorter or shifted without any complaint here.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

Crypto::SecretBytes secretHex(const char *text)
{
    return Crypto::SecretBytes(hex(text));
}

// Keeps a refusal apart from an empty result: nullopt prints as "nothing", which hex digits can
// never spell, and an empty array prints as an empty text.
std::string shown(const std::optional<QByteArray> &bytes)
{
    return bytes ? bytes->toHex().toStdString() : std::string("nothing");
}

}

TEST(CryptoTest, StandardBase64IsReadOnlyAsAnEncoderWritesIt)
{
    // QQ== and QR== both begin with the eight bits of A, 01000001. Q leaves 0000 under the fill,
    // as an encoder writes it, and R leaves 0001, so QR== is refused. That way each byte string
    // has exactly one accepted text.
    struct Row {
        const char *name;
        const char *text;
        std::optional<QByteArray> expected;
    } rows[] = {
        {"full fill", "QQ==", QByteArray("A")},
        {"one fill", "QUI=", QByteArray("AB")},
        {"no fill needed", "QUJD", QByteArray("ABC")},
        {"empty text", "", QByteArray()},
        {"fill missing", "QQ", std::nullopt},
        {"lone last letter", "Q", std::nullopt},
        {"letter after the fill", "QQ=A", std::nullopt},
        {"stray bits under the fill", "QR==", std::nullopt},
        {"three fill characters", "Q===", std::nullopt},
        {"blank inside", "QUJ DREV", std::nullopt},
        {"line break inside", "QUJD\nREVG", std::nullopt},
        {"url-safe letters", "-_8=", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(shown(Crypto::fromBase64(QString::fromLatin1(row.text))), shown(row.expected)) << row.name;
}

TEST(CryptoTest, UrlSafeBase64IsFilledAndReadStrictly)
{
    // In -_8 the letters stand for 62, 63 and 60, the bits 111110 111111 111100, which give fb and
    // ff with two zero bits left over. QUJDR is refused because its fifth letter carries only six
    // bits, too few for a byte.
    struct Row {
        const char *name;
        const char *text;
        std::optional<QByteArray> expected;
    } rows[] = {
        {"dash and underscore stand for plus and slash", "-_8", hex("fbff")},
        {"fill is added", "QQ", QByteArray("A")},
        {"length one past a multiple of four", "QUJDR", std::nullopt},
        {"stray character", "QU*D", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(shown(Crypto::fromBase64URL(QString::fromLatin1(row.text))), shown(row.expected)) << row.name;

    // Sizes 0 to 39 meet each remainder modulo three many times, and with it each length of fill,
    // as well as the empty array.
    for (int size = 0; size < 40; ++size) {
        const QByteArray bytes = Crypto::randomBytes(size);
        const QString url = Crypto::toBase64URL(bytes);
        // The fill and the two letters in which the alphabets differ must not show up in the URL
        // form.
        EXPECT_FALSE(url.contains(u'=') || url.contains(u'+') || url.contains(u'/')) << size;
        EXPECT_EQ(shown(Crypto::fromBase64URL(url)), shown(bytes)) << size;
        EXPECT_EQ(shown(Crypto::fromBase64(Crypto::toBase64(bytes))), shown(bytes)) << size;
    }
}

// The example exchange of RFC 7748, section 6.1.
TEST(CryptoTest, X25519AgreesOnTheReferenceSecretFromBothSides)
{
    const auto alice = secretHex("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb");
    const QByteArray alicePublic = hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    const auto bob = secretHex("5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6");
    const QByteArray bobPublic = hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const QByteArray shared = hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");

    EXPECT_EQ(shown(Crypto::agreementPublicKey(alice)), shown(alicePublic));
    EXPECT_EQ(shown(Crypto::agreementPublicKey(bob)), shown(bobPublic));
    // Each side combines its own private key with the other's public key, and both must reach the
    // same shared bytes.
    const auto fromAlice = Crypto::agreeX25519(alice, bobPublic);
    const auto fromBob = Crypto::agreeX25519(bob, alicePublic);
    // Stops the test here on a failure, since both optionals are dereferenced below.
    ASSERT_TRUE(fromAlice && fromBob);
    EXPECT_EQ(fromAlice->bytes().toHex(), shared.toHex());
    EXPECT_EQ(fromBob->bytes().toHex(), shared.toHex());
}

TEST(CryptoTest, X25519RefusesPeerKeysThatGiveNoSecret)
{
    // A fresh key on each run, because the refusal must not depend on which private key is used.
    const auto own = Crypto::newAgreementKey();
    ASSERT_TRUE(own);
    // The first three rows have a wrong length. The order-two point has the right one, so a length
    // check alone would let it pass.
    struct Row {
        const char *name;
        QByteArray peer;
    } rows[] = {
        {"31 bytes", QByteArray(31, '\x09')},
        {"33 bytes", QByteArray(33, '\x09')},
        {"no bytes", QByteArray()},
        // The point of order one: every private key gives an all-zero secret.
        {"all zero", QByteArray(32, '\0')},
        {"order-two point", hex("0100000000000000000000000000000000000000000000000000000000000000")},
    };
    for (const Row &row : rows)
        EXPECT_FALSE(Crypto::agreeX25519(own->privateKey, row.peer)) << row.name;
}

// RFC 5869, test cases A.1 (with salt and info) and A.3 (neither).
TEST(CryptoTest, HkdfMeetsTheReferenceVectors)
{
    const QByteArray ikm(22, '\x0b');
    // 42 bytes are more than one 32-byte SHA-256 block, so the output needs a second block that is
    // cut after ten bytes.
    const auto withSalt = Crypto::hkdfSha256(ikm, hex("000102030405060708090a0b0c"), hex("f0f1f2f3f4f5f6f7f8f9"), 42);
    ASSERT_TRUE(withSalt);
    EXPECT_EQ(withSalt->bytes().toHex(),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    const auto bare = Crypto::hkdfSha256(ikm, QByteArray(), QByteArray(), 42);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->bytes().toHex(),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
    // No salt means a salt of hash-length zeros.
    EXPECT_EQ(Crypto::hkdfSha256(ikm, QByteArray(32, '\0'), QByteArray(), 42)->bytes(), bare->bytes());
}

// RFC 8032, section 7.1, test 2 (a one-byte message).
TEST(CryptoTest, Ed25519SignsAsTheReferenceAndVerifiesOnlyTheSignedBytes)
{
    const auto key = secretHex("4cc0bbe6d2fb48242cf0f6ae9e468999c0b87fd57e9eccb90b6ea340e32da108");
    const QByteArray publicKey = hex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    const QByteArray message = hex("72");
    const QByteArray expected = hex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                                    "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    EXPECT_EQ(shown(Crypto::signingPublicKey(key)), shown(publicKey));
    // Ed25519 signatures are deterministic, so the result can be compared byte for byte with the
    // reference.
    const QByteArray signature = Crypto::sign(key, message);
    EXPECT_EQ(signature.toHex(), expected.toHex());
    EXPECT_TRUE(Crypto::verify(publicKey, message, signature));

    // One flipped bit is enough. The checks that follow each change a single thing from the call
    // that has just verified, so each refusal has one cause.
    QByteArray flipped = signature;
    flipped[10] = char(flipped[10] ^ 1);
    EXPECT_FALSE(Crypto::verify(publicKey, message, flipped)) << "altered signature";
    EXPECT_FALSE(Crypto::verify(publicKey, hex("73"), signature)) << "other message";
    EXPECT_FALSE(Crypto::verify(publicKey.left(31), message, signature)) << "short public key";
    EXPECT_FALSE(Crypto::verify(publicKey, message, signature.left(63))) << "short signature";
    EXPECT_FALSE(Crypto::isSigningPublicKey(publicKey.left(31)));
    EXPECT_TRUE(Crypto::sign(Crypto::SecretBytes(QByteArray(31, 'k')), message).isEmpty()) << "short private key";
}

// RFC 4231, test case 2.
TEST(CryptoTest, HmacMeetsTheReferenceAndComparesWhole)
{
    const QByteArray mac = Crypto::hmacSha256("Jefe", "what do ya want for nothing?");
    EXPECT_EQ(mac.toHex(), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_TRUE(Crypto::constantTimeEqual(mac, Crypto::hmacSha256("Jefe", "what do ya want for nothing?")));
    // Equal content up to the shorter length is not enough: 31 of the 32 bytes must not count as a
    // match.
    EXPECT_FALSE(Crypto::constantTimeEqual(mac, mac.left(31)));
    EXPECT_EQ(Crypto::sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(CryptoTest, SealedBoxesOpenOnlyWithTheirKeyAndAssociatedData)
{
    const QByteArray key = Crypto::randomBytes(16);
    const QByteArray plaintext = "an invite's payload";
    const auto sealed = Crypto::aesGcmSeal(key, plaintext, "label+id1");
    ASSERT_TRUE(sealed);
    // A box is the 12-byte nonce, then ciphertext as long as the plaintext, then the 16-byte tag.
    // For this 19-byte payload that makes 47.
    EXPECT_EQ(sealed->size(), 12 + plaintext.size() + 16);
    EXPECT_EQ(shown(Crypto::aesGcmOpen(key, *sealed, "label+id1")), shown(plaintext));

    QByteArray tampered = *sealed;
    // Bytes 0 to 11 are the nonce, so byte 14 lies in the ciphertext.
    tampered[14] = char(tampered[14] ^ 1);
    // Each row departs in one thing from the call that opened above. 27 bytes is one less than the
    // 28 of nonce and tag, the size of a box with an empty payload.
    struct Row {
        const char *name;
        QByteArray key;
        QByteArray sealed;
        QByteArray associated;
    } rows[] = {
        {"other associated data", key, *sealed, "label+id2"},
        {"other key", Crypto::randomBytes(16), *sealed, "label+id1"},
        {"altered ciphertext", key, tampered, "label+id1"},
        {"shorter than nonce and tag", key, sealed->left(27), "label+id1"},
        {"key of no AES size", key.left(15), *sealed, "label+id1"},
    };
    for (const Row &row : rows)
        EXPECT_FALSE(Crypto::aesGcmOpen(row.key, row.sealed, row.associated)) << row.name;

    // Key, plaintext and associated data are the same as before, so only the nonce can differ.
    // Using a nonce twice under one GCM key would reveal how the two plaintexts differ.
    const auto again = Crypto::aesGcmSeal(key, plaintext, "label+id1");
    EXPECT_NE(again->left(12), sealed->left(12)) << "every box gets a fresh nonce";
}

TEST(CryptoTest, RandomTextDrawsOnlyFromItsAlphabet)
{
    const QByteArray alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Fifty texts of ten characters make 500 draws from 62 characters, which gives a stray
    // character a fair chance to appear.
    for (int i = 0; i < 50; ++i) {
        const QString text = Crypto::randomText(10, alphabet);
        ASSERT_EQ(text.size(), 10);
        for (const QChar c : text)
            EXPECT_TRUE(alphabet.contains(char(c.unicode()))) << text.toStdString();
    }
}

TEST(CryptoTest, SecretCopiesSurviveTheOriginal)
{
    // Held in an optional so that reset() can destroy it at a chosen moment, while the copies are
    // still in use.
    std::optional<Crypto::SecretBytes> original(Crypto::SecretBytes(QByteArray("key material")));
    const Crypto::SecretBytes copy = *original;
    // Asks for more than there is: of 12 bytes, 8 are left from position 4, and the result ends
    // there instead of failing.
    const Crypto::SecretBytes part = original->mid(4, 100);
    original.reset();
    EXPECT_EQ(copy.bytes(), QByteArray("key material"));
    EXPECT_EQ(part.bytes(), QByteArray("material"));
}
