#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The one place that calls OpenSSL. Keys are raw bytes: 32-byte X25519 and
// Ed25519 private keys (an Ed25519 private key is its seed) and public keys,
// and symmetric keys of any length. A failed operation answers nothing (or
// empty bytes where that is the convention), never a half result.
namespace Crypto {

// Bytes that hold a secret. They are wiped when the last holder lets go, so a
// key does not linger in freed memory.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(const QByteArray &bytes);
    SecretBytes(const SecretBytes &other);
    SecretBytes &operator=(const SecretBytes &other);
    SecretBytes(SecretBytes &&other) noexcept;
    SecretBytes &operator=(SecretBytes &&other) noexcept;
    ~SecretBytes();

    const QByteArray &bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // The bytes from `position`, `length` of them (fewer at the end).
    SecretBytes mid(qsizetype position, qsizetype length) const;

private:
    void wipe();
    QByteArray m_bytes;
};

// Wipes bytes the caller is done with (when no other copy shares them).
void cleanse(QByteArray &bytes);

QByteArray randomBytes(int count);
// The same, where a failed random source is an answer rather than the end
// of the process: none then.
std::optional<QByteArray> tryRandomBytes(int count);
// A text of `length` characters, each drawn uniformly from `alphabet` (at most
// 256 characters), without the bias that taking a byte modulo the size gives.
QString randomText(int length, const QByteArray &alphabet);

QByteArray sha256(const QByteArray &data);
QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);
// Compares in time that does not depend on where the bytes differ.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b);

// HKDF with SHA-256. An empty salt is the salt of zeros the algorithm
// defines for "no salt".
std::optional<SecretBytes> hkdfSha256(const QByteArray &inputKey, const QByteArray &salt,
                                      const QByteArray &info, int length);

struct KeyPair {
    SecretBytes privateKey;
    QByteArray publicKey;
};

// X25519 key agreement.
std::optional<KeyPair> newAgreementKey();
// The public key of a 32-byte private key; nothing for another length.
std::optional<QByteArray> agreementPublicKey(const SecretBytes &privateKey);
// The shared secret; nothing when either key is not 32 bytes or the secret
// comes out all zero (a peer key of low order).
std::optional<SecretBytes> agreeX25519(const SecretBytes &privateKey, const QByteArray &peerPublicKey);

// Ed25519 signatures.
std::optional<KeyPair> newSigningKey();
std::optional<QByteArray> signingPublicKey(const SecretBytes &privateKey);
// A 64-byte signature; empty when signing fails.
QByteArray sign(const SecretBytes &privateKey, const QByteArray &message);
// Whether `publicKey` is one Ed25519 can take: exactly 32 bytes.
bool isSigningPublicKey(const QByteArray &publicKey);
bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

// AES-GCM with a 12-byte random nonce and a 16-byte tag. The sealed form is
// nonce ‖ ciphertext ‖ tag. The key's length picks AES-128, -192 or -256.
std::optional<QByteArray> aesGcmSeal(const QByteArray &key, const QByteArray &plaintext,
                                     const QByteArray &associatedData);
std::optional<QByteArray> aesGcmOpen(const QByteArray &key, const QByteArray &sealed,
                                     const QByteArray &associatedData);

// Standard base64 as an encoder writes it, and nothing else: a length that
// is a multiple of four, only the 64 letters, and "=" only as the last one or
// two characters, with no stray bits under the fill. Qt's own decoder lets
// missing fill and stray characters by.
std::optional<QByteArray> fromBase64(const QString &text);
QString toBase64(const QByteArray &bytes);
// The URL-safe form: "-" and "_" in place of "+" and "/", no "=" fill.
QString toBase64URL(const QByteArray &bytes);
// Reads the URL-safe form back by mapping it to the standard one, filling it
// up to a multiple of four and decoding strictly; a text of length 4n + 1 can
// never be filled to valid base64 and reads as nothing.
std::optional<QByteArray> fromBase64URL(const QString &text);

}
