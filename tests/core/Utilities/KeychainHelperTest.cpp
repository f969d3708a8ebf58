// Runs against the Secret Service that scripts/test starts (an unlocked gnome-keyring on a
// private D-Bus session). Each test uses fresh keys and removes its items afterwards.

#include "Utilities/KeychainHelper.h"

#include "support/TestSupport.h"

// GLib's headers use `signals` as a field name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace vorn;

namespace {

// The two stores as the helper addresses them, for writing and checking behind its back.
const SecretSchema dataProtectionSchema = {
    "doc.vorn.Password",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}},
};
const SecretSchema legacySchema = {
    "org.freedesktop.Secret.Generic",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

void storeDirectly(const SecretSchema &schema, const QString &key, const QByteArray &bytes)
{
    SecretValue *value = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
    GError *error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(
        &schema, SECRET_COLLECTION_DEFAULT, "Vorn test item", value, nullptr, &error, "service",
        "Vorn", "account", key.toUtf8().constData(), nullptr);
    secret_value_unref(value);
    ASSERT_TRUE(stored) << (error ? error->message : "no error");
}

// The bytes of the item in one store, or nothing.
std::optional<QByteArray> lookUpDirectly(const SecretSchema &schema, const QString &key)
{
    GError *error = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(&schema, nullptr, &error, "service",
                                                            "Vorn", "account",
                                                            key.toUtf8().constData(), nullptr);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar *data = secret_value_get(value, &length);
    QByteArray bytes(data, qsizetype(length));
    secret_value_unref(value);
    return bytes;
}

void clearDirectly(const SecretSchema &schema, const QString &key)
{
    secret_password_clear_sync(&schema, nullptr, nullptr, "service", "Vorn", "account",
                               key.toUtf8().constData(), nullptr);
}

// Collects every message while installed; the handler is process-wide, so one at a time.
class LogCapture {
public:
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous_); }

    QStringList lines() const
    {
        QMutexLocker locker(&mutex());
        return collected();
    }

    void clear()
    {
        QMutexLocker locker(&mutex());
        collected().clear();
    }

private:
    static QMutex &mutex()
    {
        static QMutex instance;
        return instance;
    }
    static QStringList &collected()
    {
        static QStringList instance;
        return instance;
    }
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        QMutexLocker locker(&mutex());
        collected().append(QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ")
                           + message);
    }

    QtMessageHandler previous_ = nullptr;
};

class KeychainHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORN_REQUIRE_SERVER("DBUS_SESSION_BUS_ADDRESS");
        capture_.clear();
    }

    void TearDown() override
    {
        for (const QString &key : keys_) {
            clearDirectly(dataProtectionSchema, key);
            clearDirectly(legacySchema, key);
        }
        // Whatever a test did, no secret may have reached the log.
        for (const QString &line : capture_.lines()) {
            for (const QString &secret : secrets_) {
                if (!secret.isEmpty())
                    EXPECT_FALSE(line.contains(secret)) << line.toStdString();
            }
        }
    }

    QString freshKey()
    {
        keys_.append(QStringLiteral("vorn-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        return keys_.last();
    }

    // A secret the log must never show.
    QString secret(const QString &text)
    {
        secrets_.append(text);
        return text;
    }

    QStringList logLines() const { return capture_.lines(); }

    const KeychainHelper &keychain = KeychainHelper::shared();

private:
    LogCapture capture_;
    QStringList keys_;
    QStringList secrets_;
};

} // namespace

TEST_F(KeychainHelperTest, StoresRetrievesOverwritesAndDeletes)
{
    const QString values[] = {
        secret(QStringLiteral("s3cret-") + QUuid::createUuid().toString()),
        QString(), // zero bytes of data
        secret(QString::fromUtf8("p\xc3\xa4ssw\xc3\xb6rd \xe2\x9c\x93 \xe7\xa7\x98\xe5\xaf\x86 "
                                 "\xf0\x9f\x94\x91")),
        secret(QString(QChar(0xFEFF)) + QStringLiteral("starts with a byte-order mark")),
    };
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        const QString key = freshKey();
        EXPECT_FALSE(keychain.passwordExists(key));

        ASSERT_TRUE(keychain.store(value, key));
        EXPECT_TRUE(keychain.passwordExists(key));
        EXPECT_EQ(keychain.retrieve(key), value);
        // Written to our own store, in UTF-8, and nowhere else.
        EXPECT_EQ(lookUpDirectly(dataProtectionSchema, key), value.toUtf8());
        EXPECT_EQ(lookUpDirectly(legacySchema, key), std::nullopt);

        const QString replacement = secret(QStringLiteral("replacement-") + QUuid::createUuid().toString());
        ASSERT_TRUE(keychain.store(replacement, key));
        EXPECT_EQ(keychain.retrieve(key), replacement);

        EXPECT_TRUE(keychain.deletePassword(key));
        EXPECT_FALSE(keychain.passwordExists(key));
        EXPECT_EQ(keychain.retrieve(key), std::nullopt);
    }
    EXPECT_EQ(logLines(), QStringList());
}

TEST_F(KeychainHelperTest, MissingKeyReadsAsNothingSilentlyAndDeletesAsSuccess)
{
    const QString key = freshKey();
    EXPECT_EQ(keychain.retrieve(key), std::nullopt);
    EXPECT_FALSE(keychain.passwordExists(key));
    EXPECT_TRUE(keychain.deletePassword(key));
    EXPECT_EQ(logLines(), QStringList());
}

TEST_F(KeychainHelperTest, MigratesALegacyItemOnReadAndKeepsIt)
{
    const QString key = freshKey();
    const QString value = secret(QString::fromUtf8("legacy \xc3\xa9 ") + QUuid::createUuid().toString());
    storeDirectly(legacySchema, key, value.toUtf8());

    EXPECT_TRUE(keychain.passwordExists(key));
    EXPECT_EQ(lookUpDirectly(dataProtectionSchema, key), std::nullopt);

    EXPECT_EQ(keychain.retrieve(key), value);
    EXPECT_EQ(lookUpDirectly(dataProtectionSchema, key), value.toUtf8());
    EXPECT_EQ(lookUpDirectly(legacySchema, key), value.toUtf8());
    EXPECT_EQ(logLines(), QStringList(QStringLiteral("doc.vorn.KeychainHelper: Migrated legacy "
                                                     "keychain item '%1' on access")
                                          .arg(key)));

    // Our own store now answers first, and a later write there leaves the legacy item alone.
    const QString newer = secret(QStringLiteral("newer-") + QUuid::createUuid().toString());
    ASSERT_TRUE(keychain.store(newer, key));
    EXPECT_EQ(keychain.retrieve(key), newer);
    EXPECT_EQ(lookUpDirectly(legacySchema, key), value.toUtf8());

    EXPECT_TRUE(keychain.deletePassword(key));
    EXPECT_EQ(lookUpDirectly(dataProtectionSchema, key), std::nullopt);
    EXPECT_EQ(lookUpDirectly(legacySchema, key), std::nullopt);
    EXPECT_FALSE(keychain.passwordExists(key));
}

TEST_F(KeychainHelperTest, ItemThatIsNotUtf8ReadsAsNothingAndNamesItsStore)
{
    const QString ours = freshKey();
    storeDirectly(dataProtectionSchema, ours, QByteArray("\xff\xfe not text", 11));
    EXPECT_EQ(keychain.retrieve(ours), std::nullopt);
    EXPECT_TRUE(keychain.passwordExists(ours));

    const QString legacy = freshKey();
    storeDirectly(legacySchema, legacy, QByteArray("\xc3(", 2));
    EXPECT_EQ(keychain.retrieve(legacy), std::nullopt);
    EXPECT_EQ(lookUpDirectly(dataProtectionSchema, legacy), std::nullopt); // nothing migrated

    EXPECT_EQ(logLines(),
              QStringList({QStringLiteral("doc.vorn.KeychainHelper: Keychain item '%1' in data "
                                          "protection keychain contained invalid UTF-8")
                               .arg(ours),
                           QStringLiteral("doc.vorn.KeychainHelper: Keychain item '%1' in legacy "
                                          "keychain contained invalid UTF-8")
                               .arg(legacy)}));
}

TEST_F(KeychainHelperTest, TextThatCannotBeUtf8IsNotStored)
{
    const QString key = freshKey();
    const QString loneSurrogate = QStringLiteral("half ") + QChar(0xD800);
    EXPECT_FALSE(keychain.store(loneSurrogate, key));
    EXPECT_FALSE(keychain.passwordExists(key));
    EXPECT_EQ(logLines(), QStringList(QStringLiteral("doc.vorn.KeychainHelper: Failed to UTF-8 "
                                                     "encode password for '%1'")
                                          .arg(key)));
}

namespace {
void printToStderr(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}
} // namespace

// Without a Secret Service nothing is kept anywhere else: every call fails and says so.
TEST(KeychainHelperWithoutService, FailsLoudlyAndKeepsNothing)
{
    const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A fresh process (threadsafe style) so that no earlier connection is reused.
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus");
            qunsetenv("DISPLAY");
            qInstallMessageHandler(&printToStderr);
            const KeychainHelper &keychain = KeychainHelper::shared();
            const bool stored = keychain.store(QStringLiteral("never-written"), QStringLiteral("k"));
            const bool found = keychain.retrieve(QStringLiteral("k")).has_value();
            const bool deleted = keychain.deletePassword(QStringLiteral("k"));
            std::exit(stored || found || deleted ? 1 : 0);
        },
        ::testing::ExitedWithCode(0),
        "Keychain store failed for 'k' in data protection keychain.*\n"
        "Falling back to legacy keychain storage for 'k'\n"
        "Keychain store failed for 'k' in legacy keychain.*\n"
        "Keychain retrieve failed for 'k' in data protection keychain.*\n"
        "Keychain retrieve failed for 'k' in legacy keychain.*\n"
        "Keychain delete failed for 'k' in data protection keychain.*\n"
        "Keychain delete failed for 'k' in legacy keychain");
    GTEST_FLAG_SET(death_test_style, previousStyle);
}
