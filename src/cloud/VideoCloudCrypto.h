#pragma once

#include "VideoCloudError.h"

#include <QByteArray>

#include <optional>

// The few OpenSSL primitives the session vault needs.
namespace VideoCloudCrypto {

inline constexpr int keySize = 32;
inline constexpr int nonceSize = 12;
inline constexpr int tagSize = 16;

// Bytes from the system's cryptographically secure generator; nothing when it fails.
std::optional<QByteArray> randomBytes(int count);

// HKDF with SHA-256; nothing when the library refuses.
std::optional<QByteArray> hkdfSha256(const QByteArray &inputKey, const QByteArray &salt,
                                     const QByteArray &info, int length);

// AES-256-GCM with a fresh random nonce; returns nonce, ciphertext and tag in one piece.
std::optional<QByteArray> seal(const QByteArray &key, const QByteArray &plaintext,
                               const QByteArray &associatedData);

// Opens the combined form made by seal(). A box shorter than nonce plus tag, or one that does not
// authenticate under the key and associated data, fails with a Crypto error.
VideoCloudResult<QByteArray> open(const QByteArray &key, const QByteArray &combined,
                                  const QByteArray &associatedData);

} // namespace VideoCloudCrypto
