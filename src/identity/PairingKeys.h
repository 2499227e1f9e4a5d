#pragma once

#include "Crypto.h"

#include <QString>

#include <optional>

class ProfileStore;

// The keys two paired computers derive without ever sending a secret: the
// pairing key from each side's own agreement key and the other's public one,
// and from it (or from a ticket's secret) the TLS pre-shared keys and the
// handshake keys. Nothing is cached; callers derive again when they need a
// key. Every failure is an absent key.
namespace PairingKeys {

// The pairing key with the peer whose X25519 public key `agreementKey` holds
// as standard base64: X25519 of the profile's private key and that key, then
// HKDF-SHA256 salted with both public keys in byte order, so both sides get
// the same 32 bytes. Nothing for text that is not base64, a key that is not
// 32 bytes, a profile without keys or a failed agreement.
std::optional<Crypto::SecretBytes> pairingKey(ProfileStore &profile, const QString &agreementKey);
// The same from raw keys, for callers that hold them already.
std::optional<Crypto::SecretBytes> pairingKey(const Crypto::SecretBytes &ownPrivateKey, const QByteArray &ownPublicKey,
                                              const QByteArray &peerPublicKey);

// HKDF-SHA256 of `key` with no salt and `label` as info: 32 bytes.
Crypto::SecretBytes deriveKey(const Crypto::SecretBytes &key, const QString &label);

// A symmetric key of exactly the bytes strict standard base64 decodes to
// (a ticket's secret); nothing when the text is not base64.
std::optional<Crypto::SecretBytes> symmetricKey(const QString &base64);

}
