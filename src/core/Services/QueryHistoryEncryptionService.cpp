/*
 * Encrypts and decrypts the query text of the history with AES-256-GCM, under a key hashed from a
 * connection's id and key material held in the keychain. The overloads without key material load
 * it and pass it to those that take it, which do the cipher work and do not touch the keychain.
 * The stored text is the Base64 form of nonce, ciphertext and tag, in that order, and both
 * directions must agree on it. Failures come back as an empty optional, and the loaded material is
 * shared by the whole process.
 */
#include "Services/QueryHistoryEncryptionService.h"

#include "Platform/StrictBase64.h"
#include "Utilities/KeychainHelper.h"
#include "Utilities/StrictUTF8.h"

#include <QCryptographicHash>
#include <QLoggingCategory>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(lcHistoryCrypto, "doc.vorn.QueryHistoryEncryptionService")

constexpr int nonceSize = 12;
// A sealed value is 28 bytes longer than its plaintext: 5 bytes of query make 33 bytes, or 44
// Base64 characters.
constexpr int tagSize = 16;
// 26 characters from an alphabet of 62 carry about 154 bits of randomness.
constexpr int keyMaterialLength = 26;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<QString> randomKeyMaterial()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString material;
    while (material.size() < keyMaterialLength) {
        unsigned char bytes[64];
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            return std::nullopt;
        // A byte of 200 gives 200 % 62 = 14, the letter O, while 250 is skipped. Bytes left over
        // once the material is complete are dropped, and a round with too few usable bytes is
        // followed by another.
        for (unsigned char byte : bytes) {
            // 248 = 4 x 62: rejecting the rest keeps every character equally likely.
            if (byte < 248 && material.size() < keyMaterialLength)
                material += QLatin1Char(alphabet[byte % 62]);
        }
    }
    return material;
}

} // namespace

// Existing material is found under this name. With another name the next load would create new
// material, and history written before could not be decrypted.
QString QueryHistoryEncryptionService::keyMaterialAccount()
{
    return QStringLiteral("queryHistoryKeyMaterial");
}

std::optional<QString> QueryHistoryEncryptionService::loadKeyMaterial()
{
    // One load at a time, and the first one found kept, so that the threads of this process (the
    // history's writers, the listings) never make two on a first run or use two different ones.
    static std::mutex loading;
    // Stays empty after a failed load, so the next call asks the keychain again.
    static std::optional<QString> loaded;
    const std::lock_guard lock(loading);
    if (loaded)
        return loaded;
    const KeychainHelper &keychain = KeychainHelper::shared();
    const QString account = keyMaterialAccount();
    const auto read = [&]() -> std::optional<QString> {
        if (auto material = keychain.retrieve(account); material && !material->isEmpty())
            return material;
        return std::nullopt;
    };
    loaded = read();
    if (loaded)
        return loaded;
    if (keychain.passwordExists(account)) {
        // Made a moment ago by another process, or there and unreadable now. An unreadable item
        // must not be replaced: that would make all earlier history unreadable.
        loaded = read();
        return loaded;
    }
    const auto fresh = randomKeyMaterial();
    if (!fresh || !keychain.store(*fresh, account))
        return std::nullopt;
    // Reads back what was stored, so that the value kept for this process is the one the keychain
    // returns, also if another process has stored its own in the meantime.
    loaded = read();
    return loaded;
}

QByteArray QueryHistoryEncryptionService::deriveKey(const QString &connectionKeychainId, const QString &keyMaterial)
{
    // SHA-256 yields the 32 bytes that AES-256 needs. The order of the two parts and their UTF-8
    // encoding must stay as they are, or stored entries no longer decrypt; the same goes for a
    // connection whose id changes.
    return QCryptographicHash::hash((connectionKeychainId + keyMaterial).toUtf8(), QCryptographicHash::Sha256);
}

std::optional<QString> QueryHistoryEncryptionService::encrypt(const QString &query, const QString &connectionKeychainId)
{
    // Checked before the material is loaded, so that an empty query neither reads the keychain nor
    // creates material.
    if (query.isEmpty())
        return std::nullopt;
    const auto material = loadKeyMaterial();
    if (!material) {
        qCWarning(lcHistoryCrypto) << "Encryption failed: no key material in the Secret Service";
        return std::nullopt;
    }
    return encrypt(query, connectionKeychainId, *material);
}

std::optional<QString> QueryHistoryEncryptionService::decrypt(const std::optional<QString> &encryptedQuery,
                                                              const QString &connectionKeychainId)
{
    if (!encryptedQuery || encryptedQuery->isEmpty())
        return std::nullopt;
    const auto material = loadKeyMaterial();
    if (!material)
        return std::nullopt;
    return decrypt(encryptedQuery, connectionKeychainId, *material);
}

std::optional<QString> QueryHistoryEncryptionService::encrypt(const QString &query, const QString &connectionKeychainId,
                                                              const QString &keyMaterial)
{
    if (query.isEmpty())
        return std::nullopt;
    const QByteArray key = deriveKey(connectionKeychainId, keyMaterial);
    const QByteArray plaintext = query.toUtf8();
    // Left uninitialized because each part is filled below: the nonce by RAND_bytes, the
    // ciphertext by the update and the tag at the end. The nonce is new on each call, so equal
    // queries give different texts and cannot be compared in encrypted form.
    QByteArray box(nonceSize + plaintext.size() + tagSize, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<unsigned char *>(box.data());
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    int finalWritten = 0;
    // The order is fixed: the cipher is chosen first, then the nonce length, then key and nonce
    // are set, and the tag can be read only after the final step. The chain stops at the first
    // failure, including a context that could not be created.
    const bool sealed = context && RAND_bytes(bytes, nonceSize) == 1
        && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), bytes) == 1
        && EVP_EncryptUpdate(context.get(), bytes + nonceSize, &written,
                             reinterpret_cast<const unsigned char *>(plaintext.constData()), int(plaintext.size())) == 1
        && EVP_EncryptFinal_ex(context.get(), bytes + nonceSize + written, &finalWritten) == 1
        && written + finalWritten == plaintext.size()
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, bytes + nonceSize + plaintext.size()) == 1;
    if (!sealed) {
        qCWarning(lcHistoryCrypto) << "Encryption failed: the cipher refused the data";
        return std::nullopt;
    }
    return QString::fromLatin1(box.toBase64());
}

std::optional<QString> QueryHistoryEncryptionService::decrypt(const std::optional<QString> &encryptedQuery,
                                                              const QString &connectionKeychainId,
                                                              const QString &keyMaterial)
{
    if (!encryptedQuery || encryptedQuery->isEmpty())
        return std::nullopt;
    const QByteArray key = deriveKey(connectionKeychainId, keyMaterial);
    const auto box = decodeStrictBase64(encryptedQuery->toLatin1());
    if (!box)
        return std::nullopt;
    // Must come before the subtraction below, which would turn a box of 27 bytes into a size of
    // -1.
    if (box->size() < nonceSize + tagSize) {
        qCDebug(lcHistoryCrypto) << "Decryption failed: the value is too short to be a sealed box";
        return std::nullopt;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(box->constData());
    const int cipherSize = int(box->size()) - nonceSize - tagSize;
    QByteArray plaintext(cipherSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plaintext.data());
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    int finalWritten = 0;
    // The tag has to be set before the final step, which checks it. Until that succeeds the
    // decrypted bytes are unverified, so they are not returned; a wrong key or a changed nonce,
    // ciphertext or tag ends here.
    const bool opened = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()), bytes) == 1
        && EVP_DecryptUpdate(context.get(), out, &written, bytes + nonceSize, cipherSize) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize,
                               const_cast<unsigned char *>(bytes + nonceSize + cipherSize)) == 1
        && EVP_DecryptFinal_ex(context.get(), out + written, &finalWritten) == 1;
    if (!opened) {
        qCDebug(lcHistoryCrypto) << "Decryption failed: authentication failed";
        return std::nullopt;
    }
    // GCM does not pad, so the plaintext is as long as the ciphertext and the buffer needs no
    // trimming.
    return strictUTF8(plaintext);
}

} // namespace vorn
