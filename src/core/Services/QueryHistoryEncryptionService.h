#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vorn {

// Enciphers recorded statements for the query history and back: Base64 of an AES-256-GCM box
// in the combined layout (12-byte nonce, ciphertext, 16-byte tag), under a key per connection,
// SHA-256 of the connection's keychainId followed by the key material. The key material is a
// random 26-character text kept in the Secret Service, made on first use, so that neither the
// store file nor the program can read the history without it. No operation throws; every
// failure (no Secret Service included) is an absent result. Stateless; any thread.
class QueryHistoryEncryptionService {
public:
    QueryHistoryEncryptionService() = delete;

    // The Secret Service account of the key material.
    static QString keyMaterialAccount();
    // The key material, made and stored on first use and kept for the process once read; nothing
    // when no Secret Service answers or an existing item cannot be read (it is then never
    // replaced), and asked again next time.
    static std::optional<QString> loadKeyMaterial();

    static std::optional<QString> encrypt(const QString &query, const QString &connectionKeychainId);
    static std::optional<QString> decrypt(const std::optional<QString> &encryptedQuery, const QString &connectionKeychainId);

    // The same with key material already loaded, for callers that handle many entries.
    static std::optional<QString> encrypt(const QString &query, const QString &connectionKeychainId,
                                          const QString &keyMaterial);
    static std::optional<QString> decrypt(const std::optional<QString> &encryptedQuery,
                                          const QString &connectionKeychainId, const QString &keyMaterial);

private:
    static QByteArray deriveKey(const QString &connectionKeychainId, const QString &keyMaterial);
};

} // namespace vorn
