#pragma once

#include "Models/ConnectionEnvironment.h"
#include "Models/DatabaseType.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;

namespace vorn {

class Connection;
class ConnectionInstance;

// The connection summary the name header opens: engine and name, the server's host and port,
// the driver with its version, the database in use, the user and the environment tag, with
// Disconnect, Reconnect (not for Convex) and Edit. It only reads; each action is the
// presenter's callback. Passwords never show: host and port come from the masked display form.
class ConnectionDetailsPopover final : public QWidget {
    Q_OBJECT
public:
    struct Values {
        std::shared_ptr<Connection> connection;
        DatabaseType databaseType = DatabaseType::postgres;
        std::optional<ConnectionEnvironment> environment;
        std::optional<QString> version;
        std::optional<QString> connectedDatabase;
        // Convex only: the deployment the instance's service uses.
        std::optional<QString> deploymentUrl;
    };
    struct Actions {
        std::function<QCoro::Task<>()> onDisconnect;
        std::function<QCoro::Task<>()> onReconnect;
        std::function<void()> onEdit;
    };

    // The rows as shown, label and value, section by section.
    struct Row {
        QString label;
        QString value;
        friend bool operator==(const Row &, const Row &) = default;
    };
    static QString connectionURL(const Values &values);
    static QString hostname(const Values &values);
    static QString port(const Values &values);
    static QString databaseName(const Values &values);
    static QString driverWithVersion(const Values &values);
    static QList<Row> serverRows(const Values &values);
    static QList<Row> connectionRows(const Values &values);

    ConnectionDetailsPopover(Values values, Actions actions, QWidget *parent = nullptr);

    QAbstractButton *disconnectButton() const { return disconnectButton_; }
    QAbstractButton *reconnectButton() const { return reconnectButton_; }
    QAbstractButton *editButton() const { return editButton_; }
    // Every text the popover shows.
    QStringList texts() const;

private:
    Values values_;
    Actions actions_;
    QAbstractButton *disconnectButton_ = nullptr;
    QAbstractButton *reconnectButton_ = nullptr;
    QAbstractButton *editButton_ = nullptr;
};

} // namespace vorn
