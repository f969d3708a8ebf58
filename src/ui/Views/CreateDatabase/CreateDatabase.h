#pragma once

#include "Database/CreateDatabaseOptions.h"
#include "Models/DatabaseType.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace vorn {

class ConnectionInstance;
class SegmentedTextToggle;
class SheetPrimaryButton;
class SheetTextField;

// What a host hands a create sheet. Without an instance the sheet takes its window's (the
// environment of its parent). Without `dismiss` the sheet closes its own window.
struct CreateSheetOptions {
    std::shared_ptr<ConnectionInstance> instance;
    std::function<void()> dismiss;
    // Called once, on success, with the trimmed name that was sent.
    std::function<void(const QString &)> onCreated;
};

// The one layout, state and submit cycle of the create sheets: 280 points wide, a title, the
// name field with its live message, the sheet's own rows and the capsule button (Return presses
// it), or a warning where the engine cannot do it. At most one request runs at a time; a
// failure shows in an "Error" alert and keeps everything typed.
class CreateSheetFrame : public QWidget {
    Q_OBJECT
public:
    ~CreateSheetFrame() override;

    const std::shared_ptr<ConnectionInstance> &instance() const { return instance_; }
    DatabaseType databaseType() const;

    QString name() const;
    const std::optional<QString> &nameError() const { return nameError_; }
    bool isSubmitting() const { return isSubmitting_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    bool showErrorAlert() const { return showErrorAlert_; }
    bool isFormValid() const;

    virtual bool supportsOperation() const { return true; }
    virtual QString unsupportedMessage() const { return {}; }
    virtual std::optional<QString> validateName(const QString &name) const = 0;

    // Shows `sheet` in a popover card under `anchor`, as the sidebar headers do: an overlay of
    // the anchor's window that a press outside it or Escape closes. The card deletes itself when
    // it closes, and the sheet's dismissal closes it.
    static QWidget *presentAsPopover(CreateSheetFrame *sheet, QWidget *anchor);

    // Starts the request and returns at once; a call while one runs does nothing.
    void create();

    // Null where the engine cannot do it.
    QLineEdit *nameField() const;
    SheetPrimaryButton *createButton() const { return button_; }
    QLabel *errorLabel() const { return errorLabel_; }
    QMessageBox *errorAlert() const { return alert_; }

    // Removes white space and line breaks from both ends.
    static QString trimmed(const QString &name);

Q_SIGNALS:
    void stateChanged();

protected:
    struct Texts {
        QString title;
        QString placeholder;
        QString button;
    };
    CreateSheetFrame(CreateSheetOptions options, QWidget *parent);
    // Builds the content; `rows` go between the field and the button. Called by the sheets'
    // constructors once their own state exists.
    void build(const Texts &texts, QWidget *rows = nullptr);
    // The sheet's own request and follow-up with the trimmed name; throws on failure.
    virtual QCoro::Task<> submit(QString name) = 0;
    void finishSubmitting();
    void dismiss();
    const std::function<void(const QString &)> &onCreated() const { return options_.onCreated; }

    void keyPressEvent(QKeyEvent *event) override;

private:
    void nameEdited(const QString &text);
    void updateControls();
    void showFailure(const QString &message);

    CreateSheetOptions options_;
    std::shared_ptr<ConnectionInstance> instance_;
    std::optional<QString> nameError_;
    bool isSubmitting_ = false;
    std::optional<QString> errorMessage_;
    bool showErrorAlert_ = false;
    SheetTextField *field_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    SheetPrimaryButton *button_ = nullptr;
    QPointer<QMessageBox> alert_;
};

// Creates a database on the connection's server; PostgreSQL chooses an encoding and MySQL a
// character set and collation. Without onCreated it opens the new database in a window tab.
class CreateDatabaseForm final : public CreateSheetFrame {
    Q_OBJECT
public:
    static const QStringList postgresEncodings;
    static const QStringList mysqlCharsets;
    static const QStringList mysqlCollations;

    explicit CreateDatabaseForm(CreateSheetOptions options = {}, QWidget *parent = nullptr);

    const QString &encoding() const { return encoding_; }
    const QString &charset() const { return charset_; }
    const QString &collation() const { return collation_; }
    SegmentedTextToggle *encodingToggle() const { return encodingToggle_; }
    SegmentedTextToggle *charsetToggle() const { return charsetToggle_; }
    SegmentedTextToggle *collationToggle() const { return collationToggle_; }

    bool showsPostgresOptions() const { return databaseType() == DatabaseType::postgres; }
    bool showsMySQLOptions() const { return databaseType() == DatabaseType::mysql; }
    bool supportsOperation() const override;
    QString unsupportedMessage() const override;
    // What the request sends for the engine and the current choices.
    CreateDatabaseOptions options() const;

    std::optional<QString> validateName(const QString &name) const override { return validateName(name, databaseType()); }
    static std::optional<QString> validateName(const QString &name, DatabaseType engine);

protected:
    QCoro::Task<> submit(QString name) override;

private:
    QString encoding_ = QStringLiteral("UTF8");
    QString charset_ = QStringLiteral("utf8mb4");
    QString collation_ = QStringLiteral("utf8mb4_unicode_ci");
    SegmentedTextToggle *encodingToggle_ = nullptr;
    SegmentedTextToggle *charsetToggle_ = nullptr;
    SegmentedTextToggle *collationToggle_ = nullptr;
};

// Creates a schema in the current database; PostgreSQL and Supabase only.
class CreateSchemaForm final : public CreateSheetFrame {
    Q_OBJECT
public:
    explicit CreateSchemaForm(CreateSheetOptions options = {}, QWidget *parent = nullptr);

    bool supportsOperation() const override;
    QString unsupportedMessage() const override;
    std::optional<QString> validateName(const QString &name) const override { return validateName(name, databaseType()); }
    static std::optional<QString> validateName(const QString &name, DatabaseType engine);

protected:
    QCoro::Task<> submit(QString name) override;
};

// Creates a collection in the current database (its engine's drivers answer for the others).
// Without onCreated it opens the new collection in a tab.
class CreateTableForm final : public CreateSheetFrame {
    Q_OBJECT
public:
    explicit CreateTableForm(CreateSheetOptions options = {}, QWidget *parent = nullptr);

    // "Collection" on MongoDB, "Table" elsewhere.
    QString entityName() const { return entityName(databaseType()); }
    static QString entityName(DatabaseType engine);
    std::optional<QString> validateName(const QString &name) const override { return validateName(name, databaseType()); }
    static std::optional<QString> validateName(const QString &name, DatabaseType engine);

protected:
    QCoro::Task<> submit(QString name) override;
};

} // namespace vorn
