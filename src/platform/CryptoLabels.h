#pragma once

// The texts mixed into derivations and signatures so that a key or signature
// made for one purpose can never serve another. Every copy of Imlet must use
// the same bytes, or two computers would derive different keys; they are
// public constants, not secrets.
namespace CryptoLabels {

// Info of the key two paired computers derive from their agreement keys.
inline constexpr char pairing[] = "imlet-pairing-1"; // 15 bytes
// Info of the TLS pre-shared keys.
inline constexpr char tlsKey[] = "tls-psk"; // 7 bytes
// Info of the keys that sign handshake messages.
inline constexpr char handshake[] = "hs-1"; // 4 bytes
// Signed before the agreement key a card carries. It holds a "-", which
// standard base64 never does, so no signed handshake text can equal it.
inline constexpr char keyProof[] = "imlet-agreement-key-proof"; // 25 bytes
// Leads the associated data of a sealed invite box.
inline constexpr char inviteBox[] = "imlet-invite-box-1"; // 18 bytes

static_assert(sizeof pairing - 1 == 15);
static_assert(sizeof tlsKey - 1 == 7);
static_assert(sizeof handshake - 1 == 4);
static_assert(sizeof keyProof - 1 == 25);
static_assert(sizeof inviteBox - 1 == 18);

}
