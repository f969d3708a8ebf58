/*
 * Checks that sealed query text opens only under its own key, by exact sizes and by opening a box
 * with OpenSSL directly. The first three tests pass fixed key material to encrypt and decrypt; the
 * last lets the service load its own over the session bus. Sealed text travels as Base64 in an
 * optional string, and two helpers turn it into raw bytes and back so that a test can measure or
 * alter single bytes.
 */
#include "Services/QueryHistoryEncryptionService.h"
#include "Utilities/KeychainHelper.h"

#include "support/TestSupport.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

// Mixed case matters: a later test lowercases this to get a different key from material of the
// same length.
const QString material = QStringLiteral("Ab3dEf6hIj9lMn2pQr5tUv8xYz");
const QString keychainId = QStringLiteral("0E6D7C52-3F0B-4E5A-9C1D-2B8A7F6E5D4C");

// A missing value decodes to an empty array. Qt's default decoding skips characters outside the
// Base64 alphabet, so this helper is more lenient than decrypt has to be.
QByteArray decoded(const std::optional<QString> &value)
{
    return QByteArray::fromBase64(value.value_or(QString()).toLatin1());
}

QString encoded(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

TEST(QueryHistoryEncryptionServiceTest, SealsInTheCombinedLayoutUnderTheDerivedKey)
{
    const auto stored = QueryHistoryEncryptionService::encrypt(QStringLiteral("SELECT 'ü'"), keychainId, material);
    ASSERT_TRUE(stored.has_value());
    const QByteArray box = decoded(stored);
    const QByteArray plaintext = QStringLiteral("SELECT 'ü'").toUtf8();
    // The ü takes two bytes in UTF-8, so ten characters give 11 bytes and the box is 12 + 11 + 16
    // = 39 bytes.
    ASSERT_EQ(box.size(), 12 + plaintext.size() + 16);

    // Opened here with OpenSSL alone: key = SHA-256(keychainId + key material), nonce first,
    // tag last, no additional data. This is the stored format other versions must read.
    const QByteArray key = QCryptographicHash::hash((keychainId + material).toUtf8(), QCryptographicHash::Sha256);
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    const auto *bytes = reinterpret_cast<const unsigned char *>(box.constData());
    QByteArray out(plaintext.size(), '\0');
    int written = 0, finalWritten = 0;
    ASSERT_EQ(EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()), bytes), 1);
    ASSERT_EQ(EVP_DecryptUpdate(context, reinterpret_cast<unsigned char *>(out.data()), &written, bytes + 12, int(plaintext.size())), 1);
    // The tag must be set before the final call, which returns 1 only if the tag matches.
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char *>(bytes + 12 + plaintext.size())), 1);
    EXPECT_EQ(EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char *>(out.data()) + written, &finalWritten), 1);
    EVP_CIPHER_CTX_free(context);
    EXPECT_EQ(out, plaintext);
}

TEST(QueryHistoryEncryptionServiceTest, FreshNoncesAndTheSizeOfOneLetter)
{
    const auto first = QueryHistoryEncryptionService::encrypt(QStringLiteral("SELECT 1"), keychainId, material);
    const auto second = QueryHistoryEncryptionService::encrypt(QStringLiteral("SELECT 1"), keychainId, material);
    ASSERT_TRUE(first && second);
    // Equal text under an equal key must still differ, since GCM breaks down when a nonce is used
    // twice with one key.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(first, keychainId, material), QStringLiteral("SELECT 1"));
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(second, keychainId, material), QStringLiteral("SELECT 1"));

    const auto letter = QueryHistoryEncryptionService::encrypt(QStringLiteral("a"), keychainId, material);
    ASSERT_TRUE(letter.has_value());
    // 12 + 1 + 16 = 29 bytes fill nine Base64 groups and two bytes of a tenth: 40 characters, one
    // '='.
    EXPECT_EQ(decoded(letter).size(), 29);
    EXPECT_EQ(letter->size(), 40);
    EXPECT_TRUE(letter->endsWith(u'=') && !letter->endsWith(QStringLiteral("==")));

    EXPECT_EQ(QueryHistoryEncryptionService::encrypt(QString(), keychainId, material), std::nullopt);
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(QString(), keychainId, material), std::nullopt);
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(std::nullopt, keychainId, material), std::nullopt);
}

TEST(QueryHistoryEncryptionServiceTest, AnythingButTheUntouchedBoxUnderItsOwnKeyGivesNothing)
{
    const auto stored = QueryHistoryEncryptionService::encrypt(QStringLiteral("DELETE FROM t WHERE id = 1"), keychainId, material);
    ASSERT_TRUE(stored.has_value());
    const QByteArray box = decoded(stored);
    // One flipped bit at a time, through nonce, ciphertext and tag alike.
    for (qsizetype i = 0; i < box.size(); ++i) {
        QByteArray tampered = box;
        tampered[i] = char(tampered[i] ^ 0x01);
        EXPECT_EQ(QueryHistoryEncryptionService::decrypt(encoded(tampered), keychainId, material), std::nullopt) << "byte " << i;
    }
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(stored, QStringLiteral("ANOTHER-CONNECTION"), material), std::nullopt);
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(stored, keychainId, material.toLower()), std::nullopt);

    // A lenient Base64 decoder would skip the line break and recover the intact box, so this holds
    // decrypt to strict decoding.
    QString withBreak = *stored;
    withBreak.insert(20, u'\n');
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(withBreak, keychainId, material), std::nullopt);
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(stored->chopped(1), keychainId, material), std::nullopt) << "padding";
    // Nonce and tag alone need 28 bytes: 27 is too short to split, and at 28 the ciphertext is
    // empty and the last 16 bytes are no valid tag.
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(encoded(box.left(27)), keychainId, material), std::nullopt);
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(encoded(box.left(28)), keychainId, material), std::nullopt);
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(QStringLiteral("not base64!"), keychainId, material), std::nullopt);
}

TEST(QueryHistoryEncryptionServiceTest, KeyMaterialIsMadeOnceAndKeptInTheSecretService)
{
    VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
    const auto first = QueryHistoryEncryptionService::loadKeyMaterial();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size(), 26);
    for (const QChar c : *first)
        EXPECT_TRUE(c.unicode() < 128 && c.isLetterOrNumber()) << first->toStdString();
    EXPECT_EQ(QueryHistoryEncryptionService::loadKeyMaterial(), first);
    EXPECT_EQ(KeychainHelper::shared().retrieve(QStringLiteral("queryHistoryKeyMaterial")), first);

    // Without a material argument the service uses the stored one, which the last line proves by
    // opening the same box with it passed explicitly.
    const auto stored = QueryHistoryEncryptionService::encrypt(QStringLiteral("SELECT 2"), keychainId);
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(stored, keychainId), QStringLiteral("SELECT 2"));
    EXPECT_EQ(QueryHistoryEncryptionService::decrypt(stored, keychainId, *first), QStringLiteral("SELECT 2"));
}
