#pragma once

#include "Database/DatabaseError.h"
#include "Models/ConnectionColor.h"
#include "Models/ConnectionEnvironment.h"
#include "Models/DatabaseType.h"
#include "Platform/NotificationCenter.h"
#include "Views/CreateConnection/ConvexOAuthView.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace vorn {

class MaskedURIField;
class AnalyticsService;
class Connection;
class ConnectionService;
class DatabaseSelectionView;
class DatabaseService;
class ModelContext;
class SegmentedTextToggle;
class SheetPrimaryButton;
class SheetTextField;
class SidebarViewModel;
class StyledButton;

// The file field of a SQLite connection: picks a database file and keeps access to it as a
// bookmark string (the connection's text), reporting a bookmark that cannot be made.
class SQLiteFieldsView final : public QWidget {
    Q_OBJECT
public:
    explicit SQLiteFieldsView(QWidget *parent = nullptr);

    // The stored text: a bookmark string, or what an edited connection had.
    const QString &connectionText() const { return connectionText_; }
    void setConnectionText(const QString &text);
    // What a file picked in the chooser goes through.
    void pickFile(const QString &path);
    // The last problem shown, empty when none.
    const QString &errorText() const { return errorText_; }
    StyledButton *chooseButton() const { return button_; }

Q_SIGNALS:
    void connectionTextChanged();

private:
    void showError(const QString &text);

    QString connectionText_;
    QString errorText_;
    StyledButton *button_;
    QLabel *error_;
};

// What the connection sheet works with besides the connection it edits.
struct CreateConnectionDependencies {
    // Where a new connection is inserted and saved; an edited one uses its own context.
    ModelContext *modelContext = nullptr;
    // Null: the process's.
    ConnectionService *connectionService = nullptr;
    // Null: the window's (the environment of the parent).
    SidebarViewModel *sidebarViewModel = nullptr;
    std::shared_ptr<AnalyticsService> analytics;
    // The service "Test" runs through; a fresh one when not set.
    std::shared_ptr<DatabaseService> testService;
    // Closes the sheet; without it the sheet closes its window.
    std::function<void()> dismiss;
    NotificationCenter *notificationCenter = nullptr;
    // Where the Convex page sends the browser; null: the desktop's browser.
    std::function<void(const QUrl &)> openURL;
    // The Convex OAuth application and addresses; unset: the build's, as the settings override them.
    std::optional<ConvexOAuthConfig::Values> convexOAuth;
    // Opens a connection the sheet created (a Convex one opens once saved); without it the sheet
    // opens an instance itself and shows it in the window's sidebar.
    std::function<void(const std::shared_ptr<Connection> &)> openConnection;
};

// The connection sheet: the engine picker while creating without an engine, then the engine's
// page: name, colour, environment and a URI or fields (a file for SQLite); "Test" tries the
// connection, "Save" stores it with its secret in the Secret Service. Editing a connection with
// onDisconnect awaits it before storing and opens the connection again afterwards.
class CreateConnectionForm final : public QWidget {
    Q_OBJECT
public:
    enum class InputMode { uri, fields };
    struct TestState {
        enum class Kind { idle, testing, success, failure };
        Kind kind = Kind::idle;
        QString message;
    };
    using Dependencies = CreateConnectionDependencies;

    CreateConnectionForm(std::shared_ptr<Connection> connection = nullptr, std::function<QCoro::Task<>()> onDisconnect = {},
                         Dependencies dependencies = {}, QWidget *parent = nullptr);
    ~CreateConnectionForm() override;

    // The sheet in a window-modal dialog over `window`: 480 points wide from home, 560 from a
    // connection's sidebar. The dialog deletes itself when it closes; closing the sheet closes it.
    static QDialog *presentSheet(QWidget *window, int width, std::shared_ptr<Connection> connection = nullptr,
                                 std::function<QCoro::Task<>()> onDisconnect = {}, Dependencies dependencies = {});

    bool isEditing() const { return editing_ != nullptr; }
    const std::optional<DatabaseType> &selectedDatabaseType() const { return selectedDatabaseType_; }
    void setSelectedDatabaseType(std::optional<DatabaseType> type);

    // Form state.
    QString name() const;
    void setName(const QString &name);
    ConnectionColor color() const;
    void setColor(ConnectionColor color);
    ConnectionEnvironment environment() const { return environment_; }
    void setEnvironment(ConnectionEnvironment environment);
    InputMode inputMode() const { return inputMode_; }
    void setInputMode(InputMode mode);
    QString uri() const;
    void setUri(const QString &uri);
    struct FieldValues {
        QString hostname;
        QString port;
        QString username;
        QString password;
        QString database;
    };
    FieldValues fieldValues() const;
    void setFieldValues(const FieldValues &values);
    SQLiteFieldsView *sqliteFields() const { return sqliteFields_; }
    ConvexOAuthView *convexView() const { return convexView_; }
    DatabaseSelectionView *picker() const { return picker_; }
    QWidget *currentPage() const;

    // The connection text as the driver gets it (the secret included), or the reason it is not
    // one; nothing is stored.
    std::optional<QString> connectionURI(QString *problem = nullptr) const;
    const TestState &testState() const { return testState_; }
    const QString &errorMessage() const { return errorMessage_; }
    void testConnection();
    // The failure's message, or none when the connection worked.
    QCoro::Task<std::optional<QString>> testConnectionAsync();
    // True when stored, or when an edit the store refused is kept to be written once it takes
    // writes (errorMessage says so, and the sheet stays); otherwise errorMessage says why and
    // nothing was stored.
    QCoro::Task<bool> saveConnectionAsync();
    // The record made or edited by the last successful save.
    const std::shared_ptr<Connection> &savedConnection() const { return saved_; }

    StyledButton *testButton() const { return testButton_; }
    SheetPrimaryButton *saveButton() const { return saveButton_; }

Q_SIGNALS:
    void stateChanged();
    void saved(const std::shared_ptr<Connection> &connection);

private:
    QWidget *buildFormPage();
    void rebuildForEngine();
    void showPage();
    void setTestState(TestState state);
    void setErrorMessage(const QString &message);
    void loadEditedConnection();
    void dismiss();
    ModelContext *contextForNew();
    void reportSaved(const std::shared_ptr<Connection> &connection, bool created);
    void updateConvexButtons();
    QCoro::Task<bool> saveEdit(QString connectionName, QString text, DatabaseType type, bool fields);

    // Where a saved connection opens again, taken when the save starts: an edit's disconnect
    // closes the window whose sidebar would show it, and this sheet with it.
    struct Reopening {
        ConnectionService *service = nullptr;
        std::shared_ptr<AnalyticsService> analytics;
        QPointer<SidebarViewModel> sidebar;
        bool hadSidebar = false;
    };
    Reopening reopening() const;
    static void reopen(const Reopening &reopening, const std::shared_ptr<Connection> &connection);

    std::shared_ptr<Connection> editing_;
    std::function<QCoro::Task<>()> onDisconnect_;
    Dependencies dependencies_;
    std::unique_ptr<ModelContext> ownContext_;
    std::shared_ptr<Connection> saved_;
    std::optional<DatabaseType> selectedDatabaseType_;
    ConnectionEnvironment environment_ = ConnectionEnvironment::development;
    InputMode inputMode_ = InputMode::uri;
    TestState testState_;
    QString errorMessage_;
    bool saving_ = false;

    QStackedWidget *stack_ = nullptr;
    DatabaseSelectionView *picker_ = nullptr;
    QWidget *formPage_ = nullptr;
    QLabel *formTitle_ = nullptr;
    QWidget *logo_ = nullptr;
    SheetTextField *nameField_ = nullptr;
    QComboBox *colorBox_ = nullptr;
    SegmentedTextToggle *environmentToggle_ = nullptr;
    SegmentedTextToggle *modeToggle_ = nullptr;
    QWidget *uriPanel_ = nullptr;
    SheetTextField *uriField_ = nullptr;
    MaskedURIField *uriMask_ = nullptr;
    QWidget *fieldsPanel_ = nullptr;
    SheetTextField *hostField_ = nullptr;
    SheetTextField *portField_ = nullptr;
    SheetTextField *userField_ = nullptr;
    SheetTextField *passwordField_ = nullptr;
    SheetTextField *databaseField_ = nullptr;
    SQLiteFieldsView *sqliteFields_ = nullptr;
    ConvexOAuthView *convexView_ = nullptr;
    QLabel *message_ = nullptr;
    StyledButton *testButton_ = nullptr;
    SheetPrimaryButton *saveButton_ = nullptr;
    StyledButton *backButton_ = nullptr;
};

} // namespace vorn
