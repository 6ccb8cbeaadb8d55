/*
 * Wraps OpenSSL to draw random bytes, derive keys, and seal or open data with AES-256-GCM. A
 * sealed box is laid out as nonce, ciphertext and tag, so 64 bytes of plaintext become 12 + 64 +
 * 16 = 92 bytes, and open() finds the parts from the size alone. The functions share no state of
 * their own: each call that needs a context makes and frees it. When a step fails, the caller gets
 * an empty optional or an error and no partial output.
 */
#include "VideoCloudCrypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

namespace VideoCloudCrypto {

namespace {
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The deleter travels with the pointer, so the early returns in seal() and open() free the context
// too. The pointer is null when OpenSSL cannot allocate, which both callers test before use.
CipherContext newContext()
{
    return {EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free};
}

auto bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

auto bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}
} // namespace

std::optional<QByteArray> randomBytes(int count)
{
    QByteArray result(count, Qt::Uninitialized);
    // RAND_bytes reports success only with 1; on 0 or -1 the buffer is still uninitialized and
    // must not be handed out.
    if (RAND_bytes(bytes(result), count) != 1)
        return std::nullopt;
    return result;
}

std::optional<QByteArray> hkdfSha256(const QByteArray &inputKey, const QByteArray &salt,
                                     const QByteArray &info, int length)
{
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf)
        return std::nullopt;
    EVP_KDF_CTX *context = EVP_KDF_CTX_new(kdf);
    // The context holds its own reference to the algorithm, so the fetched one is released here,
    // ahead of the null check, and neither path leaks it.
    EVP_KDF_free(kdf);
    if (!context)
        return std::nullopt;
    // OSSL_PARAM wants mutable pointers; the library only reads these buffers.
    QByteArray key = inputKey, saltCopy = salt, infoCopy = info;
    char digest[] = "SHA256";
    // A length of 0 makes OpenSSL measure the digest name itself. The entries point into the local
    // copies, which must live until the derivation is done.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, key.data(), size_t(key.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), size_t(infoCopy.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray output(length, Qt::Uninitialized);
    const bool ok = EVP_KDF_derive(context, bytes(output), size_t(length), params) == 1;
    EVP_KDF_CTX_free(context);
    if (!ok)
        return std::nullopt;
    return output;
}

std::optional<QByteArray> seal(const QByteArray &key, const QByteArray &plaintext,
                               const QByteArray &associatedData)
{
    if (key.size() != keySize)
        return std::nullopt;
    const auto nonce = randomBytes(nonceSize);
    CipherContext context = newContext();
    if (!nonce || !context)
        return std::nullopt;
    QByteArray combined = *nonce;
    // GCM ciphertext is as long as its plaintext, so the final size is known up front. Growing the
    // array keeps the nonce at its start.
    combined.resize(nonceSize + plaintext.size() + tagSize);
    unsigned char *out = bytes(combined) + nonceSize;
    int written = 0, finalWritten = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded. The update with a null output feeds in the associated data, which is
    // authenticated but not stored in the box. The tag can be fetched only after the final call.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(*nonce)) != 1
        || EVP_EncryptUpdate(context.get(), nullptr, &written, bytes(associatedData),
                             int(associatedData.size())) != 1
        || EVP_EncryptUpdate(context.get(), out, &written, bytes(plaintext), int(plaintext.size())) != 1
        || EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) != 1
        || written + finalWritten != plaintext.size()
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + plaintext.size()) != 1)
        return std::nullopt;
    return combined;
}

VideoCloudResult<QByteArray> open(const QByteArray &key, const QByteArray &combined,
                                  const QByteArray &associatedData)
{
    // The smallest box that passes is 12 + 16 = 28 bytes, an empty plaintext, so cipherSize below
    // cannot be negative.
    if (combined.size() < nonceSize + tagSize)
        return VideoCloudError::crypto(QStringLiteral("The sealed session has an incorrect size."));
    const VideoCloudError failed =
        VideoCloudError::crypto(QStringLiteral("The sealed session could not be authenticated."));
    CipherContext context = newContext();
    if (key.size() != keySize || !context)
        return failed;
    const qsizetype cipherSize = combined.size() - nonceSize - tagSize;
    const unsigned char *nonce = bytes(combined);
    const unsigned char *cipher = nonce + nonceSize;
    QByteArray tag = combined.right(tagSize);
    QByteArray plaintext(cipherSize, Qt::Uninitialized);
    int written = 0, finalWritten = 0;
    // The update writes plaintext before anything is authenticated. The final call compares the
    // tag, which must be set before it, and the plaintext is returned only once that succeeds.
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), nonce) != 1
        || EVP_DecryptUpdate(context.get(), nullptr, &written, bytes(associatedData),
                             int(associatedData.size())) != 1
        || EVP_DecryptUpdate(context.get(), bytes(plaintext), &written, cipher, int(cipherSize)) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + written, &finalWritten) != 1)
        return failed;
    return plaintext;
}

} // namespace VideoCloudCrypto
