/*
 * Pins what callers see of a database error: its code, its raw code name, the description built
 * from code and message, and its behaviour as a standard exception. A table walks through the
 * codes in their declared list order, and further tests cover the named constructors, the shared
 * "not selected" instance and an error carrying another exception as its cause. The description
 * and what() have to carry the same text.
 */
#include "Database/DatabaseError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vorn {
namespace {

using Code = DatabaseError::Code;

TEST(DatabaseErrorTest, DescriptionFromCodeAndMessage)
{
    struct Row {
        Code code;
        const char *raw;
        const char *description;
    };
    // Rows stand in the order of DatabaseError::allCodes, because the loop matches them by index.
    // Each description is what the message "boom" turns into: some codes add a prefix, some pass
    // it through, and databaseNotSelected ignores it.
    const std::vector<Row> rows{
        {Code::notImplemented, "NOT_IMPLEMENTED", "boom"},
        {Code::connectionFailed, "CONNECTION_FAILED", "boom"},
        {Code::operationFailed, "OPERATION_FAILED", "boom"},
        {Code::authenticationFailed, "AUTHENTICATION_FAILED", "Authentication failed: boom"},
        {Code::configurationError, "CONFIGURATION_ERROR", "boom"},
        {Code::databaseNotFound, "DATABASE_NOT_FOUND", "Database: boom"},
        {Code::databaseNotSelected, "DATABASE_NOT_SELECTED", "Database not selected"},
        {Code::notConnected, "NOT_CONNECTED", "Not connected: boom"},
        {Code::invalidConnectionString, "INVALID_CONNECTION_STRING",
         "Invalid connection string: boom"},
        {Code::noDatabaseSelected, "NO_DATABASE_SELECTED", "No database selected: boom"},
    };
    // Fatal on purpose: the loop indexes allCodes by row number. A new code needs a new row here.
    ASSERT_EQ(DatabaseError::allCodes.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(DatabaseError::allCodes[i], row.code);
        EXPECT_EQ(rawValue(row.code), QString::fromLatin1(row.raw));
        EXPECT_EQ(DatabaseError::codeFromRawValue(QString::fromLatin1(row.raw)), row.code);
        // Details, position, hint and query are filled in to show that none of them leaks into the
        // description.
        const DatabaseError error(row.code, QStringLiteral("boom"), "details", 3, "hint", "SELECT");
        EXPECT_EQ(error.errorDescription(), QString::fromLatin1(row.description));
        EXPECT_STREQ(error.what(), row.description);
    }
    // Raw names are matched with case, and an unknown one gives an empty optional.
    EXPECT_EQ(DatabaseError::codeFromRawValue(u"not_implemented"), std::nullopt);
}

TEST(DatabaseErrorTest, StaticConstructorsSetTheirFieldsOnly)
{
    const DatabaseError failed = DatabaseError::operationFailed(
        QStringLiteral("syntax error"), QStringLiteral("near FROM"), 14,
        QStringLiteral("check the list"), QStringLiteral("SELECT , FROM t"));
    EXPECT_EQ(failed.code(), Code::operationFailed);
    EXPECT_EQ(failed.details(), QStringLiteral("near FROM"));
    EXPECT_EQ(failed.position(), 14);
    EXPECT_EQ(failed.hint(), QStringLiteral("check the list"));
    EXPECT_EQ(failed.query(), QStringLiteral("SELECT , FROM t"));
    EXPECT_EQ(failed.errorDescription(), QStringLiteral("syntax error"));

    const DatabaseError auth =
        DatabaseError::authenticationFailed(QStringLiteral("Invalid username or password"));
    EXPECT_EQ(auth.errorDescription(),
              QStringLiteral("Authentication failed: Invalid username or password"));
    // One check covers four optionals, so a failure does not tell which of them was set.
    EXPECT_FALSE(auth.details() || auth.position() || auth.hint() || auth.query());
    EXPECT_FALSE(auth.underlyingError());

    EXPECT_EQ(DatabaseError::databaseNotFound(QStringLiteral("Database does not exist"))
                  .errorDescription(),
              QStringLiteral("Database: Database does not exist"));
    EXPECT_EQ(DatabaseError::noDatabaseSelected("x").code(), Code::noDatabaseSelected);
    EXPECT_EQ(DatabaseError::invalidConnectionString("x").code(), Code::invalidConnectionString);
}

TEST(DatabaseErrorTest, SharedDatabaseNotSelected)
{
    const DatabaseError &shared = DatabaseError::databaseNotSelected();
    // Compares addresses: both calls have to return the same object, not two equal ones.
    EXPECT_EQ(&shared, &DatabaseError::databaseNotSelected());
    EXPECT_EQ(shared.code(), Code::databaseNotSelected);
    EXPECT_EQ(shared.message(), QStringLiteral("Database not selected"));
    EXPECT_FALSE(shared.details() || shared.position() || shared.hint() || shared.query());
    // The code decides here, so a different message leaves the description unchanged.
    const DatabaseError renamed(shared.code(), QStringLiteral("something else"));
    EXPECT_EQ(renamed.errorDescription(), QStringLiteral("Database not selected"));
}

TEST(DatabaseErrorTest, ThrownAsAStandardExceptionWithItsCause)
{
    const auto cause = std::make_exception_ptr(std::runtime_error("socket closed"));
    try {
        // connectionFailed adds no prefix, so what() has to equal the message, with its
        // umlaut-free but non-ASCII quotes encoded as UTF-8.
        throw DatabaseError(Code::connectionFailed,
                            QString::fromUtf8("Verbindung zu «db» fehlgeschlagen"), std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, cause);
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "Verbindung zu «db» fehlgeschlagen");
        // Catching by reference keeps the dynamic type, which lets the cast reach the cause. The
        // fatal check below protects the dereference that follows.
        const auto *database = dynamic_cast<const DatabaseError *>(&error);
        ASSERT_NE(database, nullptr);
        EXPECT_THROW(std::rethrow_exception(database->underlyingError()), std::runtime_error);
    }
}

} // namespace
} // namespace vorn
