/*
 * Wraps OpenSSL's EVP calls in functions on Qt byte arrays, which report failure by an empty
 * optional, empty bytes or false; a failed random source in randomBytes() ends the process
 * instead. Agreement and signing keys share the raw-key helpers, which build an OpenSSL key for
 * one call and free it on return. New private keys and derived secrets land in a plain array, are
 * copied into SecretBytes, and the plain array is then wiped. No state is kept between calls.
 * Sealing and opening share one byte layout, and both base64 readers end in the same strict
 * decoder.
 */
#include "Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace Crypto {

namespace {

// These deleters let unique_ptr free the OpenSSL objects on every early return.
struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct KdfFree {
    void operator()(EVP_KDF *kdf) const { EVP_KDF_free(kdf); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX *ctx) const { EVP_KDF_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// constData() does not detach, so reading a shared array makes no extra copy of its bytes.
const unsigned char *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// data() detaches first, so what OpenSSL writes reaches this array alone. The pointer holds only
// until the array is resized.
unsigned char *bytesOf(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

// Private keys, public keys and the X25519 shared secret all have this length.
constexpr int rawKeySize = 32;

Pkey privateKeyOf(int type, const SecretBytes &raw)
{
    if (raw.size() != rawKeySize)
        return nullptr;
    return Pkey(EVP_PKEY_new_raw_private_key(type, nullptr, bytesOf(raw.bytes()), size_t(raw.size())));
}

Pkey publicKeyOf(int type, const QByteArray &raw)
{
    if (raw.size() != rawKeySize)
        return nullptr;
    return Pkey(EVP_PKEY_new_raw_public_key(type, nullptr, bytesOf(raw), size_t(raw.size())));
}

std::optional<QByteArray> rawPublicKey(EVP_PKEY *key)
{
    QByteArray out(rawKeySize, '\0');
    size_t length = size_t(out.size());
    // `length` goes in as the room available and comes back as the bytes written, so both the
    // result and the length are checked.
    if (EVP_PKEY_get_raw_public_key(key, bytesOf(out), &length) != 1 || length != rawKeySize)
        return std::nullopt;
    return out;
}

std::optional<KeyPair> newKeyPair(const char *name)
{
    const Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, name));
    if (!key)
        return std::nullopt;
    QByteArray raw(rawKeySize, '\0');
    size_t length = size_t(raw.size());
    if (EVP_PKEY_get_raw_private_key(key.get(), bytesOf(raw), &length) != 1 || length != rawKeySize) {
        cleanse(raw);
        return std::nullopt;
    }
    const auto publicKey = rawPublicKey(key.get());
    // The pair is built before `publicKey` is checked so that `raw` is wiped whether or not the
    // public key could be read. SecretBytes makes its own copy, which leaves `raw` unshared and
    // lets cleanse() work on it.
    KeyPair pair {SecretBytes(raw), publicKey.value_or(QByteArray())};
    cleanse(raw);
    if (!publicKey)
        return std::nullopt;
    return pair;
}

std::optional<QByteArray> publicKeyFromPrivate(int type, const SecretBytes &privateKey)
{
    const Pkey key = privateKeyOf(type, privateKey);
    if (!key)
        return std::nullopt;
    return rawPublicKey(key.get());
}

// The six-bit value of one base64 letter, or -1 for anything else. "=" is also -1, so fill in the
// middle of a text is refused.
int base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

}

// Copies through pointer and size on purpose: copying the QByteArray itself would share its
// buffer, and cleanse() skips shared buffers.
SecretBytes::SecretBytes(const QByteArray &bytes)
    : m_bytes(bytes.constData(), bytes.size())
{
}

SecretBytes::SecretBytes(const SecretBytes &other)
    : m_bytes(other.m_bytes.constData(), other.m_bytes.size())
{
}

SecretBytes &SecretBytes::operator=(const SecretBytes &other)
{
    // Without this check, assigning an object to itself would wipe the secret before copying it.
    if (this != &other) {
        wipe();
        m_bytes = QByteArray(other.m_bytes.constData(), other.m_bytes.size());
    }
    return *this;
}

// The buffer changes hands without being copied, so no second copy of the secret is left to wipe.
SecretBytes::SecretBytes(SecretBytes &&other) noexcept
    : m_bytes(std::move(other.m_bytes))
{
    other.m_bytes = QByteArray();
}

SecretBytes &SecretBytes::operator=(SecretBytes &&other) noexcept
{
    if (this != &other) {
        wipe();
        m_bytes = std::move(other.m_bytes);
        other.m_bytes = QByteArray();
    }
    return *this;
}

SecretBytes::~SecretBytes()
{
    wipe();
}

// From 32 bytes, mid(30, 10) gives the last 2, and a position of 32 or more gives an empty result.
// Neither argument may be negative.
SecretBytes SecretBytes::mid(qsizetype position, qsizetype length) const
{
    SecretBytes part;
    if (position < m_bytes.size())
        part.m_bytes = QByteArray(m_bytes.constData() + position, qMin(length, m_bytes.size() - position));
    return part;
}

void SecretBytes::wipe()
{
    cleanse(m_bytes);
    m_bytes = QByteArray();
}

// Takes a reference because a by-value parameter would share the caller's buffer and so not count
// as detached.
void cleanse(QByteArray &bytes)
{
    // Wiping bytes another copy still shares would change that copy behind
    // its back; the last holder wipes them.
    if (!bytes.isEmpty() && bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    if (count > 0 && RAND_bytes(bytesOf(out), count) != 1)
        qFatal("The system's random source failed");
    return out;
}

// A count of zero or less is also answered with nothing, whereas randomBytes(0) gives empty bytes.
std::optional<QByteArray> tryRandomBytes(int count)
{
    QByteArray out(count, '\0');
    if (count <= 0 || RAND_bytes(bytesOf(out), count) != 1)
        return std::nullopt;
    return out;
}

QString randomText(int length, const QByteArray &alphabet)
{
    Q_ASSERT(!alphabet.isEmpty() && alphabet.size() <= 256);
    // Bytes at or above the largest multiple of the alphabet's size are drawn
    // again, so every character is equally likely.
    const int size = int(alphabet.size());
    // With 62 characters, 256 % 62 is 8, so the limit is 248 and bytes 248 to 255 are dropped;
    // each character then has exactly 4 byte values. With 256 characters nothing is dropped.
    const int limit = 256 - 256 % size;
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        // More than half of all byte values lie below the limit, so twice the length is usually
        // enough; if not, the loop draws another batch.
        const QByteArray batch = randomBytes(length * 2);
        for (const char c : batch) {
            // char may be signed; without the cast a byte of 128 or more could turn negative, pass
            // the limit check and give a negative index.
            const int value = static_cast<unsigned char>(c);
            if (value < limit && text.size() < length)
                text.append(QLatin1Char(alphabet.at(value % size)));
        }
    }
    return text;
}

QByteArray sha256(const QByteArray &data)
{
    QByteArray out(32, '\0');
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), bytesOf(out), &length, EVP_sha256(), nullptr) != 1)
        return {};
    return out;
}

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data)
{
    QByteArray out(32, '\0');
    size_t length = 0;
    // EVP_Q_mac returns a pointer, null on failure, so it is tested with "!" and not against 1
    // like the other calls.
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.constData(), size_t(key.size()),
                   bytesOf(data), size_t(data.size()), bytesOf(out), size_t(out.size()), &length)
        || length != 32)
        return {};
    return out;
}

// A difference in length returns at once; only the contents are compared in constant time.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

std::optional<SecretBytes> hkdfSha256(const QByteArray &inputKey, const QByteArray &salt, const QByteArray &info,
                                      int length)
{
    const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf || length <= 0)
        return std::nullopt;
    const std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        return std::nullopt;
    char digest[] = "SHA256";
    // Room for digest, key, salt, info and the end mark. The entries point at the callers' bytes
    // and copy nothing, so those must stay alive until the derive call; the const_casts are there
    // because the constructors take writable pointers.
    OSSL_PARAM params[5];
    int n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char *>(inputKey.constData()),
                                                    size_t(inputKey.size()));
    // Leaving the salt out gives the algorithm's zero salt, as an empty one does.
    if (!salt.isEmpty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char *>(salt.constData()),
                                                        size_t(salt.size()));
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info.constData()),
                                                    size_t(info.size()));
    params[n] = OSSL_PARAM_construct_end();
    QByteArray out(length, '\0');
    // HKDF with SHA-256 can give at most 255 * 32 = 8160 bytes, so a greater length fails here.
    if (EVP_KDF_derive(ctx.get(), bytesOf(out), size_t(length), params) != 1) {
        cleanse(out);
        return std::nullopt;
    }
    SecretBytes key(out);
    cleanse(out);
    return key;
}

std::optional<KeyPair> newAgreementKey()
{
    return newKeyPair("X25519");
}

std::optional<QByteArray> agreementPublicKey(const SecretBytes &privateKey)
{
    return publicKeyFromPrivate(EVP_PKEY_X25519, privateKey);
}

// Each side combines its own private key with the other's public key, and both arrive at the same
// 32 bytes.
std::optional<SecretBytes> agreeX25519(const SecretBytes &privateKey, const QByteArray &peerPublicKey)
{
    const Pkey own = privateKeyOf(EVP_PKEY_X25519, privateKey);
    const Pkey peer = publicKeyOf(EVP_PKEY_X25519, peerPublicKey);
    if (!own || !peer)
        return std::nullopt;
    const std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1)
        return std::nullopt;
    // OpenSSL refuses a derive whose secret is all zero: the peer sent a
    // point of small order, and no key may come from it.
    QByteArray secret(rawKeySize, '\0');
    size_t length = size_t(secret.size());
    if (EVP_PKEY_derive(ctx.get(), bytesOf(secret), &length) != 1 || length != rawKeySize) {
        cleanse(secret);
        return std::nullopt;
    }
    SecretBytes shared(secret);
    cleanse(secret);
    return shared;
}

std::optional<KeyPair> newSigningKey()
{
    return newKeyPair("ED25519");
}

std::optional<QByteArray> signingPublicKey(const SecretBytes &privateKey)
{
    return publicKeyFromPrivate(EVP_PKEY_ED25519, privateKey);
}

QByteArray sign(const SecretBytes &privateKey, const QByteArray &message)
{
    const Pkey key = privateKeyOf(EVP_PKEY_ED25519, privateKey);
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest stays null because Ed25519 does its own hashing. It also needs the whole message
    // in one call, hence EVP_DigestSign without separate updates.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return {};
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    if (EVP_DigestSign(ctx.get(), bytesOf(signature), &length, bytesOf(message), size_t(message.size())) != 1
        || length != 64)
        return {};
    return signature;
}

bool isSigningPublicKey(const QByteArray &publicKey)
{
    return bool(publicKeyOf(EVP_PKEY_ED25519, publicKey));
}

// A malformed key, a signature of the wrong length and a signature that does not match all give
// the same false.
bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    const Pkey key = publicKeyOf(EVP_PKEY_ED25519, publicKey);
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!key || !ctx || signature.size() != 64
        || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // A mismatch gives 0 and other errors may give a negative number, so the result is compared
    // with 1; as a bool, a negative one would count as true.
    return EVP_DigestVerify(ctx.get(), bytesOf(signature), size_t(signature.size()), bytesOf(message),
                            size_t(message.size()))
        == 1;
}

namespace {

constexpr int nonceSize = 12;
constexpr int tagSize = 16;

// Any other key length gives nullptr, which makes both sealing and opening answer nothing.
const EVP_CIPHER *gcmFor(const QByteArray &key)
{
    switch (key.size()) {
    case 16:
        return EVP_aes_128_gcm();
    case 24:
        return EVP_aes_192_gcm();
    case 32:
        return EVP_aes_256_gcm();
    default:
        return nullptr;
    }
}

}

std::optional<QByteArray> aesGcmSeal(const QByteArray &key, const QByteArray &plaintext,
                                     const QByteArray &associatedData)
{
    const EVP_CIPHER *cipher = gcmFor(key);
    const std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx)
        return std::nullopt;
    // GCM loses its protection when a nonce repeats under one key, so each call draws a new one.
    const QByteArray nonce = randomBytes(nonceSize);
    QByteArray out = nonce;
    out.resize(nonceSize + plaintext.size() + tagSize);
    // Taken after the resize, which may move the buffer. For 5 bytes of plaintext `out` has 12 + 5
    // + 16 = 33 bytes, with the ciphertext at offset 12 and the tag at 17.
    unsigned char *body = bytesOf(out) + nonceSize;
    int length = 0;
    int total = 0;
    // The order is fixed: key and nonce, then the associated data (a null output marks it as
    // such), then the plaintext.
    if (EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, bytesOf(key), bytesOf(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytesOf(associatedData), int(associatedData.size())) != 1
        || EVP_EncryptUpdate(ctx.get(), body, &length, bytesOf(plaintext), int(plaintext.size())) != 1)
        return std::nullopt;
    total = length;
    if (EVP_EncryptFinal_ex(ctx.get(), body + total, &length) != 1)
        return std::nullopt;
    total += length;
    // GCM ciphertext is as long as its plaintext, so the tag belongs right at `total`. It can be
    // fetched only after the final call.
    if (total != plaintext.size()
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, body + total) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> aesGcmOpen(const QByteArray &key, const QByteArray &sealed,
                                     const QByteArray &associatedData)
{
    const EVP_CIPHER *cipher = gcmFor(key);
    const std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx || sealed.size() < nonceSize + tagSize)
        return std::nullopt;
    // 33 sealed bytes leave a body of 5; exactly 28 leave 0, a sealed empty plaintext, which is
    // valid.
    const qsizetype bodySize = sealed.size() - nonceSize - tagSize;
    const unsigned char *nonce = bytesOf(sealed);
    const unsigned char *body = nonce + nonceSize;
    // A copy, because the control call takes a writable pointer while `sealed` is const.
    QByteArray tag = sealed.right(tagSize);
    QByteArray out(bodySize, '\0');
    int length = 0;
    if (EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, bytesOf(key), nonce) != 1
        || EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytesOf(associatedData), int(associatedData.size())) != 1
        || EVP_DecryptUpdate(ctx.get(), bytesOf(out), &length, body, int(bodySize)) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytesOf(tag)) != 1)
        return std::nullopt;
    int rest = 0;
    // The tag is checked here; until it passes, nothing decrypted is used.
    if (EVP_DecryptFinal_ex(ctx.get(), bytesOf(out) + length, &rest) != 1) {
        // Reached when the key, nonce, ciphertext, tag or associated data differs from what was
        // sealed; the caller cannot tell which.
        cleanse(out);
        return std::nullopt;
    }
    return out;
}

// Empty text decodes to empty bytes, which is a success and not the same as nothing.
std::optional<QByteArray> fromBase64(const QString &text)
{
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return std::nullopt;
    qsizetype fill = 0;
    if (n > 0 && text.at(n - 1) == u'=')
        fill = (n > 1 && text.at(n - 2) == u'=') ? 2 : 1;
    QByteArray out;
    out.reserve(n / 4 * 3);
    quint32 group = 0;
    for (qsizetype i = 0; i < n - fill; ++i) {
        const int value = base64Value(text.at(i).unicode());
        if (value < 0)
            return std::nullopt;
        // Four letters fill 24 bits, which are three bytes: "TWFu" is 19, 22, 5, 46 and gives
        // "Man".
        group = (group << 6) | quint32(value);
        if (i % 4 == 3) {
            out.append(char(group >> 16));
            out.append(char(group >> 8));
            out.append(char(group));
            group = 0;
        }
    }
    // Two letters left over hold 12 bits, one byte and 4 spare bits: "QQ==" is 16, 16, so 1040 >>
    // 4 = 65, "A". "QR==" gives 65 as well, but encodes back to "QQ==" and is refused below.
    if (fill == 2) {
        out.append(char(group >> 4));
    } else if (fill == 1) {
        // Three letters hold 18 bits, two bytes and 2 spare bits, so "TWE=" gives "Ma".
        out.append(char(group >> 10));
        out.append(char(group >> 2));
    }
    // Bits below the last byte must be zero, or two texts would give the
    // same bytes.
    if (fill > 0 && toBase64(out) != text)
        return std::nullopt;
    return out;
}

QString toBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QString toBase64URL(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> fromBase64URL(const QString &text)
{
    QString standard = text;
    // Only "-" and "_" are mapped, so text already written with "+" and "/" reads the same way.
    standard.replace(u'-', u'+').replace(u'_', u'/');
    // "QQ" becomes "QQ==". Five letters get three "=", of which fromBase64() takes two as fill and
    // refuses the third as a letter.
    while (standard.size() % 4 != 0)
        standard.append(u'=');
    return fromBase64(standard);
}

}
