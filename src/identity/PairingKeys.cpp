/*
 * Turns a key agreement between two computers into symmetric keys. The profile overload decodes
 * the peer's key, loads the profile's own and hands both to the raw overload, which agrees on a
 * secret and stretches it with HKDF. deriveKey() then splits further keys off by label.
 */
#include "PairingKeys.h"

#include "CryptoLabels.h"
#include "ProfileStore.h"

#include <algorithm>

namespace PairingKeys {

std::optional<Crypto::SecretBytes> pairingKey(ProfileStore &profile, const QString &agreementKey)
{
    const auto peer = Crypto::fromBase64(agreementKey);
    // loadKeys() must succeed before the two key getters below are used.
    if (!peer || peer->size() != 32 || !profile.loadKeys())
        return std::nullopt;
    return pairingKey(profile.agreementPrivateKey(), profile.agreementPublicKey(), *peer);
}

std::optional<Crypto::SecretBytes> pairingKey(const Crypto::SecretBytes &ownPrivateKey, const QByteArray &ownPublicKey,
                                              const QByteArray &peerPublicKey)
{
    if (peerPublicKey.size() != 32)
        return std::nullopt;
    const auto shared = Crypto::agreeX25519(ownPrivateKey, peerPublicKey);
    if (!shared)
        return std::nullopt;
    // Unsigned byte order, a proper prefix first; on a tie the peer's key
    // leads, so both sides write the same salt.
    const auto unsignedLess = [](char a, char b) { return uchar(a) < uchar(b); };
    // Bytes compare as unsigned because the sign of char differs between platforms: 0x80 must sort
    // after 0x7F on both computers, or their salts and keys would differ.
    const bool ownFirst = std::lexicographical_compare(ownPublicKey.begin(), ownPublicKey.end(), peerPublicKey.begin(),
                                                       peerPublicKey.end(), unsignedLess);
    const QByteArray salt = ownFirst ? ownPublicKey + peerPublicKey : peerPublicKey + ownPublicKey;
    return Crypto::hkdfSha256(shared->bytes(), salt, QByteArray(CryptoLabels::pairing), 32);
}

Crypto::SecretBytes deriveKey(const Crypto::SecretBytes &key, const QString &label)
{
    // A failed derivation comes out as an empty key here, not as an absent one.
    return Crypto::hkdfSha256(key.bytes(), QByteArray(), label.toUtf8(), 32).value_or(Crypto::SecretBytes());
}

std::optional<Crypto::SecretBytes> symmetricKey(const QString &base64)
{
    auto bytes = Crypto::fromBase64(base64);
    if (!bytes)
        return std::nullopt;
    Crypto::SecretBytes key(*bytes);
    // Wipes the plain decoded bytes once the key has been built from them.
    Crypto::cleanse(*bytes);
    return key;
}

}
