#pragma once

#include "Models/ConnectionColor.h"
#include "Models/ConnectionEnvironment.h"
#include "Models/DatabaseType.h"
#include "Platform/PersistentModel.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace vorn {

// A saved connection: how to reach a database again and how to show it. Either a connection
// string (`url`) or host fields; its secret is never a stored field but lives in the Secret
// Service under `keychainId`.
class Connection final : public PersistentModel {
    Q_OBJECT
public:
    // The field form's values.
    struct Fields {
        DatabaseType databaseType = DatabaseType::postgres;
        QString name;
        ConnectionColor color = ConnectionColor::blue;
        std::optional<ConnectionEnvironment> environment;
        QString hostname;
        QString port;
        QString username;
        std::optional<QString> password;
        std::optional<QString> database;
        std::optional<QString> sslMode;
    };

    // URI form. Inserts nothing; the caller inserts and saves.
    Connection(DatabaseType databaseType, QString url, QString name, ConnectionColor color,
               ConnectionEnvironment environment, std::optional<QString> defaultDatabase);
    // Field form. A non-empty password is written to the Secret Service before this returns.
    explicit Connection(const Fields &fields);

    static const ModelSchema &modelSchema();
    const ModelSchema &schema() const override { return modelSchema(); }
    // Identity is the store's: equal exactly when the same stored record.
    PersistentIdentifier id() const { return persistentModelID(); }

    const QString &name() const { return name_; }
    DatabaseType databaseType() const { return databaseType_; }
    ConnectionColor color() const { return color_; }
    const std::optional<ConnectionEnvironment> &environment() const { return environment_; }
    const std::optional<QString> &url() const { return url_; }
    const std::optional<QString> &defaultDatabase() const { return defaultDatabase_; }
    const QDateTime &createdAt() const { return createdAt_; }
    const QDateTime &lastOpenedAt() const { return lastOpenedAt_; }
    const QDateTime &updatedAt() const { return updatedAt_; }
    const std::optional<QString> &hostname() const { return hostname_; }
    const std::optional<QString> &port() const { return port_; }
    const std::optional<QString> &username() const { return username_; }
    const std::optional<QString> &sslMode() const { return sslMode_; }
    const QString &keychainId() const { return keychainId_; }

    void setName(QString value) { assign(this, name_, std::move(value), &Connection::nameChanged); }
    void setDatabaseType(DatabaseType value) { assign(this, databaseType_, value, &Connection::databaseTypeChanged); }
    void setColor(ConnectionColor value) { assign(this, color_, value, &Connection::colorChanged); }
    void setEnvironment(std::optional<ConnectionEnvironment> value) { assign(this, environment_, value, &Connection::environmentChanged); }
    void setUrl(std::optional<QString> value) { assign(this, url_, std::move(value), &Connection::urlChanged); }
    void setDefaultDatabase(std::optional<QString> value) { assign(this, defaultDatabase_, std::move(value), &Connection::defaultDatabaseChanged); }
    void setCreatedAt(QDateTime value) { assign(this, createdAt_, std::move(value), &Connection::createdAtChanged); }
    void setLastOpenedAt(QDateTime value) { assign(this, lastOpenedAt_, std::move(value), &Connection::lastOpenedAtChanged); }
    void setUpdatedAt(QDateTime value) { assign(this, updatedAt_, std::move(value), &Connection::updatedAtChanged); }
    void setHostname(std::optional<QString> value) { assign(this, hostname_, std::move(value), &Connection::hostnameChanged); }
    void setPort(std::optional<QString> value) { assign(this, port_, std::move(value), &Connection::portChanged); }
    void setUsername(std::optional<QString> value) { assign(this, username_, std::move(value), &Connection::usernameChanged); }
    void setSslMode(std::optional<QString> value) { assign(this, sslMode_, std::move(value), &Connection::sslModeChanged); }

    // The secret in the Secret Service. Writing absent or empty text deletes the item.
    std::optional<QString> password() const;
    void setPassword(const std::optional<QString> &password);
    // Whether a secret exists; it is not read.
    bool hasPassword() const;
    // `hostname`, `port` and `username` are all present (empty texts count).
    bool usesFieldBasedConnection() const;

    // The URI handed to the driver, with the secret in it.
    QString connectionUri() const;
    // The URI the copy commands put on the clipboard: a valid URI, credentials percent-encoded.
    QString copyableConnectionUri() const;
    // The URI a field-form connection with these values connects with (the name and colour
    // play no part); nothing is stored.
    static QString uriFromFields(const Fields &fields);
    // A connection URI without its password, and the password it held (percent-decoded); the
    // text unchanged and none when it holds no password or is no URI. A PostgreSQL URI's
    // "password" query items, which win over the userinfo, keep their names with empty values;
    // the password is then the last item's, none when that is empty.
    static std::pair<QString, std::optional<QString>> splitPassword(const QString &uri);
    // `uri` with the password `secret` gives: in a PostgreSQL URI's last "password" query item
    // when that is empty, else in the userinfo when that names a user and no password; otherwise
    // `uri` unchanged (`secret` is not asked).
    static QString joinPassword(const QString &uri, const std::function<std::optional<QString>()> &secret);

    // The database the connection opens when none is chosen: its default database, or else the
    // one its URI's path or key-value dbname names (decoded); absent when it names none, and for
    // Convex and SQLite, whose connections name no database.
    std::optional<QString> namedDatabase() const;

    // A short text for lists and headers with any password masked; absent for Convex.
    std::optional<QString> displayUrl() const;

Q_SIGNALS:
    void nameChanged();
    void databaseTypeChanged();
    void colorChanged();
    void environmentChanged();
    void urlChanged();
    void defaultDatabaseChanged();
    void createdAtChanged();
    void lastOpenedAtChanged();
    void updatedAtChanged();
    void hostnameChanged();
    void portChanged();
    void usernameChanged();
    void sslModeChanged();

private:
    struct Loading {};
    explicit Connection(Loading) {}

    bool fieldsComplete() const;
    QString constructURIFromFields() const;
    QString constructDisplayURLFromFields() const;
    QString storedUrlWithSecret() const;
    QString sanitizeURLForDisplay(const QString &url) const;
    static QString extractSQLiteFilePath(const QString &url);

    QString name_;
    DatabaseType databaseType_ = DatabaseType::postgres;
    ConnectionColor color_ = ConnectionColor::blue;
    std::optional<ConnectionEnvironment> environment_;
    std::optional<QString> url_;
    std::optional<QString> defaultDatabase_;
    QDateTime createdAt_;
    QDateTime lastOpenedAt_;
    QDateTime updatedAt_;
    std::optional<QString> hostname_;
    std::optional<QString> port_;
    std::optional<QString> username_;
    std::optional<QString> sslMode_;
    QString keychainId_;
};

} // namespace vorn
