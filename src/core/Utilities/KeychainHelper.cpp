/*
 * Stores, reads, finds and deletes secrets through libsecret's blocking calls, across two stores
 * that differ only in their schema. The public methods turn the key into UTF-8 and decide which
 * store is tried and in what order; the helpers above them each do one operation on one store.
 * Every helper hands libsecret an ErrorSlot and judges failure by the error left in it, then logs
 * the key and the store's label. A read that succeeds only in the legacy store also writes, since
 * it copies the secret to the first store.
 */
#include "Utilities/KeychainHelper.h"

// GLib's headers use `signals` as a field name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QByteArray>
#include <QByteArrayView>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QStringEncoder>

#include <memory>
#include <utility>

namespace vorn {

namespace {

Q_LOGGING_CATEGORY(keychainLog, "doc.vorn.KeychainHelper", QtInfoMsg)

constexpr const char *serviceName = "Vorn";

// One Secret Service schema per store. Both match their schema name, so that an item of one
// store is never found, replaced or deleted through the other.
const SecretSchema dataProtectionSchema = {
    "doc.vorn.Password",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};
// Has the same two attributes as the schema above, so the schema name alone tells the items of the
// two stores apart.
const SecretSchema legacySchema = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

// Pairs a schema with its log label, so that one set of helpers serves both stores.
struct Store {
    const SecretSchema *schema;
    const char *label; // names the store in log lines
};
constexpr Store dataProtectionStore{&dataProtectionSchema, "data protection keychain"};
constexpr Store legacyStore{&legacySchema, "legacy keychain"};

// GLib allocates its errors itself, so they must go back through g_error_free, not delete.
struct ErrorDeleter {
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPointer = std::unique_ptr<GError, ErrorDeleter>;

// Drops one reference; the secret's memory goes when the last one is dropped.
struct ValueDeleter {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
using ValuePointer = std::unique_ptr<SecretValue, ValueDeleter>;

// Collects a GError out-parameter and frees it.
class ErrorSlot {
public:
    // GLib expects the location to hold null before a call, so use a fresh slot for each call.
    GError **out() { return &raw_; }
    // Ownership moves to the caller and the slot is emptied, so the destructor cannot free the
    // same error twice. The result is null when the call succeeded.
    ErrorPointer take() { return ErrorPointer(std::exchange(raw_, nullptr)); }
    ~ErrorSlot()
    {
        if (raw_)
            g_error_free(raw_);
    }

private:
    GError *raw_ = nullptr;
};

// Strict: a lone surrogate fails instead of turning into a replacement character.
std::optional<QByteArray> encodeUtf8(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // The conversion runs when the result is turned into a QByteArray. With auto here it would not
    // have run yet, and hasError() below would have nothing to report.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

// Strict, and a leading byte-order mark is part of the secret.
std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless
                                                     | QStringConverter::Flag::ConvertInitialBom);
    // As in encodeUtf8, the declared QString type forces the decoding before the error is checked.
    // Being stateless, the decoder also reports a sequence cut off at the end of the bytes.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Gives nothing for a missing item, a failed lookup and undecodable bytes alike; only the log
// tells them apart.
std::optional<QString> readPassword(const QByteArray &key, const Store &store)
{
    ErrorSlot error;
    // The attributes are passed as name and value pairs, and the closing nullptr ends the list;
    // without it the call would read past its arguments.
    ValuePointer value(secret_password_lookup_binary_sync(store.schema, nullptr, error.out(),
                                                          "service", serviceName, "account",
                                                          key.constData(), nullptr));
    if (ErrorPointer failure = error.take()) {
        qCCritical(keychainLog, "Keychain retrieve failed for '%s' in %s: %d (%s)", key.constData(),
                   store.label, failure->code, failure->message);
        return std::nullopt;
    }
    // The lookup returns null both on failure and when there is no item. The error was ruled out
    // above, so null now means no item.
    if (!value)
        return std::nullopt; // a missing item is silent
    gsize length = 0;
    // The buffer belongs to `value`, so it is decoded into a QString of its own before `value`
    // goes out of scope. The length comes from libsecret, so a zero byte inside the secret does
    // not end it.
    const gchar *data = secret_value_get(value.get(), &length);
    std::optional<QString> text = decodeUtf8(QByteArrayView(data, qsizetype(length)));
    if (!text)
        qCCritical(keychainLog, "Keychain item '%s' in %s contained invalid UTF-8", key.constData(),
                   store.label);
    return text;
}

// Adds the item or replaces the secret of the one with the same attributes.
bool upsertPassword(const QByteArray &bytes, const QByteArray &key, const Store &store)
{
    // The explicit size keeps zero bytes inside the password and lets an empty password be stored
    // as an item of length 0.
    ValuePointer value(secret_value_new(bytes.constData(), bytes.size(), "text/plain"));
    const QByteArray itemLabel = QByteArray(serviceName) + ": " + key;
    ErrorSlot error;
    secret_password_store_binary_sync(store.schema, SECRET_COLLECTION_DEFAULT, itemLabel.constData(),
                                      value.get(), nullptr, error.out(), "service", serviceName,
                                      "account", key.constData(), nullptr);
    if (ErrorPointer failure = error.take()) {
        qCCritical(keychainLog, "Keychain store failed for '%s' in %s: %d (%s)", key.constData(),
                   store.label, failure->code, failure->message);
        return false;
    }
    return true;
}

// Asks for matching items rather than their secrets: without the load flag, the search does not
// fetch them. A failed search is logged and answered like a missing item.
bool itemExists(const QByteArray &key, const Store &store)
{
    ErrorSlot error;
    GList *items = secret_password_search_sync(store.schema, SECRET_SEARCH_NONE, nullptr,
                                               error.out(), "service", serviceName, "account",
                                               key.constData(), nullptr);
    // Noted before the list is freed, because the pointer must not be used afterwards. Freeing a
    // null list does nothing.
    const bool found = items != nullptr;
    g_list_free_full(items, g_object_unref);
    if (ErrorPointer failure = error.take()) {
        qCCritical(keychainLog, "Keychain lookup failed for '%s' in %s: %d (%s)", key.constData(),
                   store.label, failure->code, failure->message);
        return false;
    }
    return found;
}

// True when the store holds no item for the key afterwards; a missing item is success.
bool deleteItems(const QByteArray &key, const Store &store)
{
    ErrorSlot error;
    secret_password_clear_sync(store.schema, nullptr, error.out(), "service", serviceName,
                               "account", key.constData(), nullptr);
    // The call's own result is false also when there was nothing to remove, so only the error
    // counts as failure.
    if (ErrorPointer failure = error.take()) {
        qCCritical(keychainLog, "Keychain delete failed for '%s' in %s: %d (%s)", key.constData(),
                   store.label, failure->code, failure->message);
        return false;
    }
    return true;
}

} // namespace

const KeychainHelper &KeychainHelper::shared()
{
    // Built on the first call; C++ makes this initialization thread-safe.
    static const KeychainHelper instance;
    return instance;
}

bool KeychainHelper::store(const QString &password, const QString &key) const
{
    const QByteArray account = key.toUtf8();
    const std::optional<QByteArray> bytes = encodeUtf8(password);
    if (!bytes) {
        qCCritical(keychainLog, "Failed to UTF-8 encode password for '%s'", account.constData());
        return false;
    }
    // The legacy store is written only when this fails. After a success, an older legacy item may
    // remain, but retrieve() reads this store first and so returns the new password.
    if (upsertPassword(*bytes, account, dataProtectionStore))
        return true;
    qCCritical(keychainLog, "Falling back to legacy keychain storage for '%s'", account.constData());
    return upsertPassword(*bytes, account, legacyStore);
}

std::optional<QString> KeychainHelper::retrieve(const QString &key) const
{
    const QByteArray account = key.toUtf8();
    // An empty password is still a value here, so it is returned and does not lead on to the
    // legacy store.
    if (std::optional<QString> text = readPassword(account, dataProtectionStore))
        return text;
    std::optional<QString> legacy = readPassword(account, legacyStore);
    if (!legacy)
        return std::nullopt;
    // The legacy item stays: an older build may still read it.
    if (upsertPassword(legacy->toUtf8(), account, dataProtectionStore))
        qCInfo(keychainLog, "Migrated legacy keychain item '%s' on access", account.constData());
    else
        qCCritical(keychainLog, "Using legacy keychain item '%s' because migration failed",
                   account.constData());
    // Returned whether or not the copy succeeded; after a failed copy, the next call tries again.
    return legacy;
}

bool KeychainHelper::deletePassword(const QString &key) const
{
    const QByteArray account = key.toUtf8();
    // Both deletions run before their results are combined. Joined directly with &&, a failure in
    // the first store would leave the legacy item untouched.
    const bool dataProtectionDeleted = deleteItems(account, dataProtectionStore);
    const bool legacyDeleted = deleteItems(account, legacyStore);
    return dataProtectionDeleted && legacyDeleted;
}

bool KeychainHelper::passwordExists(const QString &key) const
{
    const QByteArray account = key.toUtf8();
    // The second search is skipped when the first finds an item.
    return itemExists(account, dataProtectionStore) || itemExists(account, legacyStore);
}

} // namespace vorn
