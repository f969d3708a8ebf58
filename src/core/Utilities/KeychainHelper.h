#pragma once

#include <QString>

#include <optional>

namespace vorn {

// The one place secrets are kept: Secret Service items with the attributes service "Vorn" and
// account = key. Items are written under our own schema and read from it first; an item found
// only under the generic schema (the legacy store) is copied into ours when read. Nothing
// throws: every failure is logged (keys, never secrets) and answered with false or nothing.
// There is no fallback outside the Secret Service. Stateless; synchronous; any thread.
class KeychainHelper {
public:
    static const KeychainHelper &shared();

    KeychainHelper(const KeychainHelper &) = delete;
    KeychainHelper &operator=(const KeychainHelper &) = delete;

    // True when one of the two stores now holds `password` (the empty text included).
    bool store(const QString &password, const QString &key) const;
    // The secret, or nothing when no store has it or it cannot be read.
    std::optional<QString> retrieve(const QString &key) const;
    // True when neither store holds an item for `key` afterwards (also when none existed).
    bool deletePassword(const QString &key) const;
    // True when either store holds an item for `key`; the secret is not read.
    bool passwordExists(const QString &key) const;

private:
    KeychainHelper() = default;
};

} // namespace vorn
