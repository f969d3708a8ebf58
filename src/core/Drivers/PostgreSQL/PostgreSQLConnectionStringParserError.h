/*
 * Carries why a connection string was refused, as a case for code and as a sentence for people.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vorn {

class PostgreSQLConnectionStringParserError : public std::exception {
public:
    enum class Case { invalidURL, invalidHost };

    explicit PostgreSQLConnectionStringParserError(Case errorCase)
        : case_(errorCase), what_(errorDescription().toUtf8())
    {
    }

    Case errorCase() const noexcept { return case_; }
    QString errorDescription() const
    {
        switch (case_) {
        case Case::invalidURL:
            return QStringLiteral("Invalid PostgreSQL connection string");
        case Case::invalidHost:
            return QStringLiteral("Invalid PostgreSQL connection string: host is missing");
        }
        return {};
    }
    const char *what() const noexcept override { return what_.constData(); }

private:
    // Must stay declared before what_: members are initialized in this order, and what_ is built
    // by errorDescription(), which reads case_.
    Case case_;
    QByteArray what_;
};

} // namespace vorn
