/*
 * Checks a detached Ed25519 signature with OpenSSL: both texts are decoded from Base64, the key
 * bytes become an EVP key, and one verification call runs over the whole data. A step that fails
 * returns false at once, so true can come only from the last comparison.
 */
#include "Services/UpdateSignature.h"

#include "Platform/StrictBase64.h"

#include <openssl/evp.h>

#include <memory>

namespace vorn::UpdateSignature {

bool verify(QByteArrayView data, const QString &signature, const QString &publicKey)
{
    const auto key = decodeStrictBase64(publicKey.trimmed().toLatin1());
    const auto sig = decodeStrictBase64(signature.trimmed().toLatin1());
    if (!key || key->size() != 32 || !sig || sig->size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(key->constData()),
                                    static_cast<size_t>(key->size())),
        &EVP_PKEY_free);
    if (!pkey)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest argument has to be null.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // OpenSSL answers 1 for a match and zero or a negative number otherwise, so only equality with
    // 1 counts.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(sig->constData()),
                            static_cast<size_t>(sig->size()), reinterpret_cast<const unsigned char *>(data.data()),
                            static_cast<size_t>(data.size()))
        == 1;
}

} // namespace vorn::UpdateSignature
