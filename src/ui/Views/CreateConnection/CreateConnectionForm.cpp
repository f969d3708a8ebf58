#include "Views/CreateConnection/CreateConnectionForm.h"
#include "Views/CreateConnection/MaskedURIField.h"

#include "Views/CreateConnection/DatabaseSelectionView.h"
#include "Views/CreateConnection/EngineLogo.h"
#include "Views/CreateDatabase/SegmentedTextToggle.h"
#include "Views/CreateDatabase/SheetControls.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include "Concurrency/TaskHandle.h"
#include "Core/Windows/WindowController.h"
#include "Core/Windows/WindowTabGroup.h"
#include "Models/Connection.h"
#include "Platform/ModelContainer.h"
#include "Platform/ModelContext.h"
#include "Platform/StoreError.h"
#include "Services/AnalyticsService.h"
#include "Services/BookmarkError.h"
#include "Services/BookmarkManager.h"
#include "Services/ConnectionService.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Shared/Alert.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"
#include "Shared/SaveFailureMessage.h"
#include "Shared/SheetChromeButton.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/ConnectionURLParser.h"
#include "Utilities/NotificationNames.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vorn {

namespace {

QLabel *secondaryText(const QString &text, double size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TextStyles::systemFont(size));
    label->setWordWrap(true);
    Palette::setWidgetColor(label, {QPalette::WindowText}, NamedColor::secondaryLabel);
    return label;
}

QString capitalised(const QString &text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

QString placeholderURI(DatabaseType type)
{
    switch (type) {
    case DatabaseType::mongodb: return QStringLiteral("mongodb://user:password@localhost:27017/database");
    case DatabaseType::mysql: return QStringLiteral("mysql://user:password@localhost:3306/database");
    default: return QStringLiteral("postgresql://user:password@localhost:5432/database");
    }
}

// Why a pasted connection text cannot be used for the engine, or nothing when it can.
std::optional<QString> uriProblem(DatabaseType type, const QString &text)
{
    const QString invalid = QStringLiteral("The connection URI could not be read");
    switch (type) {
    case DatabaseType::postgres:
    case DatabaseType::supabase:
        // The driver reads URIs only: a key-value string ("host=... dbname=...") would be saved
        // and then never connect.
        if (!text.contains(QStringLiteral("://")) && text.contains(u'='))
            return invalid + QStringLiteral(": key-value connection strings are not supported, expected postgresql://…");
        if (!text.startsWith(QLatin1String("postgresql://")) && !text.startsWith(QLatin1String("postgres://")))
            return invalid + QStringLiteral(": expected postgresql://…");
        return std::nullopt;
    case DatabaseType::mysql:
        try {
            ConnectionURLParser::parseMySQL(text);
        } catch (const std::exception &error) {
            return invalid + QStringLiteral(": ") + QString::fromUtf8(error.what());
        }
        return std::nullopt;
    case DatabaseType::mongodb:
        if (!text.startsWith(QLatin1String("mongodb://")) && !text.startsWith(QLatin1String("mongodb+srv://")))
            return invalid + QStringLiteral(": expected mongodb://…");
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

// SQLite file field.

SQLiteFieldsView::SQLiteFieldsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SQLiteFieldsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    button_ = new StyledButton(tr("Choose Database File…"), fileSelectionStyle(), this);
    button_->setObjectName(QStringLiteral("chooseFileButton"));
    error_ = secondaryText(QString(), 11, this);
    QPalette red = error_->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x3B, 0x30));
    error_->setPalette(red);
    error_->hide();
    layout->addWidget(button_);
    layout->addWidget(error_);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // Qt's own dialog takes the application's palette; a desktop one stays light in dark mode.
        const QString path = QFileDialog::getOpenFileName(this, tr("Choose Database File"), QString(),
                                                          tr("SQLite databases (*.db *.sqlite *.sqlite3 *.db3);;All files (*)"),
                                                          nullptr, QFileDialog::DontUseNativeDialog);
        if (!path.isEmpty())
            pickFile(path);
    });
}

void SQLiteFieldsView::setConnectionText(const QString &text)
{
    connectionText_ = text;
    QString shown = text;
    if (const auto decoded = BookmarkManager::shared().decodeBookmark(text))
        shown = decoded->path;
    button_->setText(shown.isEmpty() ? tr("Choose Database File…") : QFileInfo(shown).fileName());
    button_->setToolTip(shown);
    Q_EMIT connectionTextChanged();
}

void SQLiteFieldsView::pickFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    errorText_.clear();
    error_->hide();
    try {
        const QByteArray bookmark = BookmarkManager::shared().createBookmarkData(absolute);
        setConnectionText(BookmarkManager::shared().encodeBookmark(bookmark, absolute));
    } catch (const std::exception &error) {
        // The file can be used now through its path; access may need choosing it again later.
        setConnectionText(absolute);
        showError(QStringLiteral("Unable to save file access permissions.\n\nThe selected file can be used now, but you may need to "
                                 "select it again after restarting the app.\n\nError: ")
                  + localizedDescription(std::current_exception()));
    }
}

void SQLiteFieldsView::showError(const QString &text)
{
    errorText_ = text;
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

// The sheet.

CreateConnectionForm::CreateConnectionForm(std::shared_ptr<Connection> connection, std::function<QCoro::Task<>()> onDisconnect,
                                           Dependencies dependencies, QWidget *parent)
    : QWidget(parent), editing_(std::move(connection)), onDisconnect_(std::move(onDisconnect)), dependencies_(std::move(dependencies))
{
    setObjectName(QStringLiteral("CreateConnectionForm"));
    if (!dependencies_.connectionService)
        dependencies_.connectionService = ConnectionService::shared();
    if (!dependencies_.sidebarViewModel)
        dependencies_.sidebarViewModel = WindowEnvironment::of(parent).sidebarViewModel;
    if (!dependencies_.analytics)
        dependencies_.analytics = AnalyticsService::shared();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);
    picker_ = new DatabaseSelectionView([this](DatabaseType type) { setSelectedDatabaseType(type); }, [this] { dismiss(); }, stack_);
    stack_->addWidget(picker_);
    formPage_ = buildFormPage();
    stack_->addWidget(formPage_);
    if (editing_) {
        selectedDatabaseType_ = editing_->databaseType();
        rebuildForEngine();
        loadEditedConnection();
    }
    showPage();
}

CreateConnectionForm::~CreateConnectionForm() = default;

QDialog *CreateConnectionForm::presentSheet(QWidget *window, int width, std::shared_ptr<Connection> connection,
                                            std::function<QCoro::Task<>()> onDisconnect, Dependencies dependencies)
{
    auto *dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("connectionSheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedWidth(width);
    dialog->resize(width, 720);
    if (!dependencies.dismiss)
        dependencies.dismiss = [dialog] { dialog->close(); };
    if (window)
        WindowEnvironment::set(dialog, WindowEnvironment::of(window));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CreateConnectionForm(std::move(connection), std::move(onDisconnect), std::move(dependencies), dialog));
    dialog->open();
    return dialog;
}

QWidget *CreateConnectionForm::buildFormPage()
{
    auto *page = new QWidget(stack_);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(12);

    auto *bar = new QHBoxLayout;
    backButton_ = new SheetChromeButton("chevron.left", [this] { setSelectedDatabaseType(std::nullopt); }, QKeySequence(), page);
    backButton_->setObjectName(QStringLiteral("backButton"));
    bar->addWidget(backButton_);
    bar->addStretch(1);
    bar->addWidget(new SheetChromeButton("xmark", [this] { dismiss(); }, std::nullopt, page));
    layout->addLayout(bar);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    logo_ = new EngineLogoView(DatabaseType::postgres, 28, page);
    formTitle_ = new QLabel(page);
    formTitle_->setObjectName(QStringLiteral("formTitle"));
    formTitle_->setFont(TextStyles::systemFont(TextStyles::pointSize(TextStyle::title3), QFont::DemiBold));
    heading->addWidget(logo_);
    heading->addWidget(formTitle_, 1);
    layout->addLayout(heading);

    nameField_ = new SheetTextField(tr("Connection name"), page);
    nameField_->setObjectName(QStringLiteral("nameField"));
    layout->addWidget(sheetCaption(tr("Name"), page));
    layout->addWidget(nameField_);

    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(sheetCaption(tr("Color"), page));
    colorBox_ = new QComboBox(page);
    colorBox_->setObjectName(QStringLiteral("colorBox"));
    for (const ConnectionColor c : allConnectionColors) {
        QPixmap swatch(12, 12);
        swatch.fill(Qt::transparent);
        QPainter painter(&swatch);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(QRgb(vorn::color(c))));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0.5, 0.5, 11, 11));
        painter.end();
        colorBox_->addItem(QIcon(swatch), displayName(c), rawValue(c));
    }
    colorBox_->setCurrentIndex(int(std::find(allConnectionColors.begin(), allConnectionColors.end(), ConnectionColor::blue)
                                   - allConnectionColors.begin()));
    colorRow->addWidget(colorBox_, 1);
    layout->addLayout(colorRow);

    QStringList environments;
    for (const ConnectionEnvironment e : allConnectionEnvironments)
        environments << rawValue(e);
    environmentToggle_ = new SegmentedTextToggle(environments, rawValue(environment_), QStringLiteral("environment"), capitalised, page);
    connect(environmentToggle_, &SegmentedTextToggle::selectionChanged, this, [this](const QString &value) {
        if (const auto e = connectionEnvironmentFromRawValue(value))
            environment_ = *e;
    });
    layout->addWidget(sheetCaption(tr("Environment"), page));
    layout->addWidget(environmentToggle_);

    modeToggle_ = new SegmentedTextToggle({QStringLiteral("URI"), QStringLiteral("Fields")}, QStringLiteral("URI"), QStringLiteral("inputMode"),
                                          {}, page);
    connect(modeToggle_, &SegmentedTextToggle::selectionChanged, this,
            [this](const QString &value) { setInputMode(value == u"URI" ? InputMode::uri : InputMode::fields); });
    layout->addWidget(modeToggle_);

    uriPanel_ = new QWidget(page);
    auto *uriLayout = new QVBoxLayout(uriPanel_);
    uriLayout->setContentsMargins(0, 0, 0, 0);
    uriField_ = new SheetTextField(QString(), uriPanel_);
    uriField_->setObjectName(QStringLiteral("uriField"));
    // The URI's password is typed in the clear but shown as bullets, as in the password field.
    uriMask_ = new MaskedURIField(uriField_->lineEdit());
    uriLayout->addWidget(uriField_);
    layout->addWidget(uriPanel_);

    fieldsPanel_ = new QWidget(page);
    auto *grid = new QVBoxLayout(fieldsPanel_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    auto *hostRow = new QHBoxLayout;
    hostField_ = new SheetTextField(tr("Host"), fieldsPanel_);
    portField_ = new SheetTextField(tr("Port"), fieldsPanel_);
    portField_->setFixedWidth(90);
    hostRow->addWidget(hostField_, 1);
    hostRow->addWidget(portField_);
    grid->addLayout(hostRow);
    userField_ = new SheetTextField(tr("Username"), fieldsPanel_);
    passwordField_ = new SheetTextField(tr("Password"), fieldsPanel_);
    passwordField_->lineEdit()->setEchoMode(QLineEdit::Password);
    databaseField_ = new SheetTextField(tr("Database"), fieldsPanel_);
    grid->addWidget(userField_);
    grid->addWidget(passwordField_);
    grid->addWidget(databaseField_);
    layout->addWidget(fieldsPanel_);

    sqliteFields_ = new SQLiteFieldsView(page);
    layout->addWidget(sqliteFields_);
    convexView_ = new ConvexOAuthView(dependencies_.notificationCenter, page);
    if (dependencies_.openURL)
        convexView_->setOpenURL(dependencies_.openURL);
    convexView_->setConfig(dependencies_.convexOAuth);
    connect(convexView_, &ConvexOAuthView::stateChanged, this, [this] {
        updateConvexButtons();
        Q_EMIT stateChanged();
    });
    layout->addWidget(convexView_);
    // Shown once Convex is chosen; until then it would only make the sheet taller.
    convexView_->hide();

    message_ = secondaryText(QString(), 11, page);
    message_->setObjectName(QStringLiteral("message"));
    message_->hide();
    layout->addWidget(message_);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    testButton_ = new StyledButton(tr("Test"), OutlineButtonStyle(), page);
    testButton_->setObjectName(QStringLiteral("testButton"));
    saveButton_ = new SheetPrimaryButton(tr("Save"), page);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(testButton_);
    buttons->addWidget(saveButton_, 1);
    layout->addLayout(buttons);
    connect(testButton_, &QAbstractButton::clicked, this, &CreateConnectionForm::testConnection);
    connect(saveButton_, &QAbstractButton::clicked, this, [this] {
        detach([self = QPointer(this)]() -> QCoro::Task<> { co_await self->saveConnectionAsync(); });
    });
    for (SheetTextField *field : {nameField_, uriField_, hostField_, portField_, userField_, passwordField_, databaseField_})
        connect(field->lineEdit(), &QLineEdit::returnPressed, saveButton_, &QAbstractButton::click);
    return page;
}

void CreateConnectionForm::setSelectedDatabaseType(std::optional<DatabaseType> type)
{
    if (selectedDatabaseType_ == type)
        return;
    selectedDatabaseType_ = type;
    // Leaving the Convex page ends a sign-in under way there.
    if (type != DatabaseType::convex && convexView_
        && (convexView_->state() == ConvexOAuthView::State::waiting || convexView_->state() == ConvexOAuthView::State::exchanging))
        convexView_->cancel();
    setTestState({});
    setErrorMessage({});
    if (type)
        rebuildForEngine();
    showPage();
    Q_EMIT stateChanged();
}

void CreateConnectionForm::rebuildForEngine()
{
    const DatabaseType type = selectedDatabaseType_.value_or(DatabaseType::postgres);
    static_cast<EngineLogoView *>(logo_)->setDatabaseType(type);
    formTitle_->setText(isEditing() ? tr("Edit Connection") : tr("New %1 Connection").arg(displayName(type)));
    backButton_->setVisible(!isEditing());
    uriField_->lineEdit()->setPlaceholderText(placeholderURI(type));
    const bool convex = type == DatabaseType::convex;
    const bool sqlite = type == DatabaseType::sqlite;
    modeToggle_->setVisible(!convex && !sqlite);
    uriPanel_->setVisible(!convex && !sqlite && inputMode_ == InputMode::uri);
    fieldsPanel_->setVisible(!convex && !sqlite && inputMode_ == InputMode::fields);
    sqliteFields_->setVisible(sqlite);
    convexView_->setVisible(convex);
    testButton_->setVisible(!convex);
    updateConvexButtons();
    if (portField_->lineEdit()->text().isEmpty() && !sqlite && !convex)
        portField_->lineEdit()->setPlaceholderText(QString::number(defaultPort(type)));
}

void CreateConnectionForm::updateConvexButtons()
{
    if (!saveButton_ || selectedDatabaseType_ != DatabaseType::convex) {
        if (saveButton_)
            saveButton_->setVisible(true);
        return;
    }
    // A new connection needs an authorised project; an edited one keeps its token unless it is
    // authorised again, and waits while that is under way.
    const ConvexOAuthView::State state = convexView_->state();
    saveButton_->setVisible(state == ConvexOAuthView::State::authorized
                            || (isEditing() && state != ConvexOAuthView::State::waiting && state != ConvexOAuthView::State::exchanging));
}

void CreateConnectionForm::showPage()
{
    stack_->setCurrentWidget(!isEditing() && !selectedDatabaseType_ ? static_cast<QWidget *>(picker_) : formPage_);
}

QWidget *CreateConnectionForm::currentPage() const
{
    return stack_->currentWidget();
}

QString CreateConnectionForm::name() const
{
    return nameField_->lineEdit()->text();
}

void CreateConnectionForm::setName(const QString &name)
{
    nameField_->lineEdit()->setText(name);
}

ConnectionColor CreateConnectionForm::color() const
{
    return connectionColorFromRawValue(colorBox_->currentData().toString()).value_or(ConnectionColor::blue);
}

void CreateConnectionForm::setColor(ConnectionColor c)
{
    colorBox_->setCurrentIndex(colorBox_->findData(rawValue(c)));
}

void CreateConnectionForm::setEnvironment(ConnectionEnvironment environment)
{
    environment_ = environment;
    environmentToggle_->setSelection(rawValue(environment));
}

void CreateConnectionForm::setInputMode(InputMode mode)
{
    inputMode_ = mode;
    modeToggle_->setSelection(mode == InputMode::uri ? QStringLiteral("URI") : QStringLiteral("Fields"));
    rebuildForEngine();
}

QString CreateConnectionForm::uri() const
{
    return uriMask_->text();
}

void CreateConnectionForm::setUri(const QString &uri)
{
    uriMask_->setText(uri);
}

namespace {

// An empty port means the engine's default, which is stored as such: a field connection without
// a port has no address to open.
QString storedPort(DatabaseType type, const QString &typed)
{
    const QString port = typed.trimmed();
    return port.isEmpty() ? QString::number(defaultPort(type)) : port;
}

} // namespace

CreateConnectionForm::FieldValues CreateConnectionForm::fieldValues() const
{
    return {hostField_->lineEdit()->text(), portField_->lineEdit()->text(), userField_->lineEdit()->text(),
            passwordField_->lineEdit()->text(), databaseField_->lineEdit()->text()};
}

void CreateConnectionForm::setFieldValues(const FieldValues &values)
{
    hostField_->lineEdit()->setText(values.hostname);
    portField_->lineEdit()->setText(values.port);
    userField_->lineEdit()->setText(values.username);
    passwordField_->lineEdit()->setText(values.password);
    databaseField_->lineEdit()->setText(values.database);
}

void CreateConnectionForm::loadEditedConnection()
{
    setName(editing_->name());
    setColor(editing_->color());
    setEnvironment(editing_->environment().value_or(ConnectionEnvironment::development));
    if (editing_->databaseType() == DatabaseType::convex) {
        convexView_->setExistingToken(editing_->password().value_or(QString()));
    } else if (editing_->databaseType() == DatabaseType::sqlite) {
        sqliteFields_->setConnectionText(editing_->url().value_or(QString()));
    } else if (editing_->usesFieldBasedConnection()) {
        setInputMode(InputMode::fields);
        setFieldValues({editing_->hostname().value_or(QString()), editing_->port().value_or(QString()),
                        editing_->username().value_or(QString()), editing_->password().value_or(QString()),
                        editing_->defaultDatabase().value_or(QString())});
    } else {
        // The stored URI carries no secret; the secret stays unless the new URI brings one.
        setInputMode(InputMode::uri);
        setUri(editing_->url().value_or(QString()));
    }
}

std::optional<QString> CreateConnectionForm::connectionURI(QString *problem) const
{
    auto fail = [problem](const QString &why) -> std::optional<QString> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // A password goes with a user name: a URI has no place for it without one.
    const QString passwordWithoutUser = tr("Enter a username for the password");
    if (!selectedDatabaseType_)
        return fail(tr("Choose a database type"));
    const DatabaseType type = *selectedDatabaseType_;
    if (type == DatabaseType::convex) {
        // The token of the project just authorised, or the edited connection's own.
        if (const auto &project = convexView_->project())
            return project->connectionToken();
        if (editing_)
            if (auto token = editing_->password(); token && !token->isEmpty())
                return token;
        return fail(tr("Authorize access to your Convex project first"));
    }
    if (type == DatabaseType::sqlite) {
        const QString text = sqliteFields_->connectionText();
        return text.isEmpty() ? fail(tr("Choose a database file")) : std::optional(text);
    }
    if (inputMode_ == InputMode::fields) {
        const FieldValues values = fieldValues();
        if (values.hostname.trimmed().isEmpty())
            return fail(tr("Enter a host"));
        if (values.username.isEmpty() && !values.password.isEmpty())
            return fail(passwordWithoutUser);
        // An empty port means the engine's default; a mistyped one must not quietly become it,
        // or the connection reaches whatever server listens there.
        if (const QString port = values.port.trimmed(); !port.isEmpty()) {
            bool number = false;
            const int value = port.toInt(&number);
            if (!number || value < 1 || value > 65535)
                return fail(tr("Enter a port from 1 to 65535"));
        }
        return Connection::uriFromFields({.databaseType = type, .hostname = values.hostname.trimmed(),
                                          .port = values.port.trimmed(), .username = values.username,
                                          .password = values.password,
                                          .database = values.database.trimmed().isEmpty() ? std::nullopt
                                                                                          : std::optional(values.database.trimmed())});
    }
    const QString text = uri().trimmed();
    if (text.isEmpty())
        return fail(tr("Enter a connection URI"));
    if (const auto why = uriProblem(type, text))
        return fail(*why);
    // The password is kept apart from the stored URI and put back only where the URI has a place
    // for it (after a user name): one it cannot take back would be dropped without a word.
    const auto split = Connection::splitPassword(text);
    if (const std::optional<QString> &password = split.second;
        password && !password->isEmpty() && Connection::joinPassword(split.first, [&password] { return password; }) == split.first)
        return fail(passwordWithoutUser);
    return text;
}

void CreateConnectionForm::setTestState(TestState state)
{
    testState_ = std::move(state);
    if (!message_)
        return;
    // A result's colour is fixed; otherwise the text is secondary, following the appearance.
    std::optional<QColor> colour;
    QString text;
    switch (testState_.kind) {
    case TestState::Kind::idle: break;
    case TestState::Kind::testing: text = tr("Testing connection…"); break;
    case TestState::Kind::success:
        text = tr("Connection successful");
        colour = QColor(0x34, 0xC7, 0x59);
        break;
    case TestState::Kind::failure:
        text = testState_.message;
        colour = QColor(0xFF, 0x3B, 0x30);
        break;
    }
    if (colour)
        Palette::setWidgetColor(message_, {QPalette::WindowText}, [colour = *colour](bool) { return colour; });
    else
        Palette::setWidgetColor(message_, {QPalette::WindowText}, NamedColor::secondaryLabel);
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
    testButton_->setEnabled(testState_.kind != TestState::Kind::testing);
    Q_EMIT stateChanged();
}

void CreateConnectionForm::setErrorMessage(const QString &message)
{
    errorMessage_ = message;
    if (!message.isEmpty())
        setTestState({TestState::Kind::failure, message});
}

void CreateConnectionForm::testConnection()
{
    detach([self = QPointer(this)]() -> QCoro::Task<> { co_await self->testConnectionAsync(); });
}

QCoro::Task<std::optional<QString>> CreateConnectionForm::testConnectionAsync()
{
    QString problem;
    const auto uri = connectionURI(&problem);
    if (!uri) {
        setTestState({TestState::Kind::failure, problem});
        co_return problem;
    }
    QString target = *uri;
    // An edited URI connection shows its URI without the password the keyring keeps; saving
    // keeps that password, so the test uses it too.
    if (editing_ && inputMode_ == InputMode::uri && *selectedDatabaseType_ != DatabaseType::sqlite &&
        *selectedDatabaseType_ != DatabaseType::convex)
        target = Connection::joinPassword(target, [connection = editing_] { return connection->password(); });
    setTestState({TestState::Kind::testing, {}});
    auto service = dependencies_.testService ? dependencies_.testService : std::make_shared<DatabaseService>();
    QPointer self(this);
    const std::optional<DatabaseError> failure = co_await service->testConnection(*selectedDatabaseType_, target);
    if (!self)
        co_return std::nullopt;
    if (failure) {
        const QString message = failure->errorDescription();
        setTestState({TestState::Kind::failure, message});
        co_return message;
    }
    setTestState({TestState::Kind::success, {}});
    co_return std::nullopt;
}

ModelContext *CreateConnectionForm::contextForNew()
{
    if (dependencies_.modelContext)
        return dependencies_.modelContext;
    if (!ownContext_) {
        ModelContainer *container = WindowEnvironment::of(this).modelContainer;
        if (!container)
            return nullptr;
        ownContext_ = std::make_unique<ModelContext>(*container);
    }
    return ownContext_.get();
}

QCoro::Task<bool> CreateConnectionForm::saveConnectionAsync()
{
    if (saving_)
        co_return false;
    QString problem;
    const auto text = connectionURI(&problem);
    if (!text) {
        setErrorMessage(problem);
        co_return false;
    }
    const DatabaseType type = *selectedDatabaseType_;
    QString connectionName = name().trimmed();
    const auto &convexProject = convexView_->project();
    if (connectionName.isEmpty())
        connectionName = type == DatabaseType::convex && convexProject && convexProject->projectName ? *convexProject->projectName
                                                                                                     : displayName(type);
    saving_ = true;
    saveButton_->setBusy(true);
    QPointer self(this);
    auto finish = [self](bool ok) {
        if (self) {
            self->saving_ = false;
            self->saveButton_->setBusy(false);
        }
        return ok;
    };
    const bool convex = type == DatabaseType::convex;
    // Fields are kept as fields only when they make a whole set: without a user name a stored
    // field connection has no address to open, so its URI is kept instead.
    const bool fields = type != DatabaseType::sqlite && !convex && inputMode_ == InputMode::fields
                        && !fieldValues().username.isEmpty();

    if (editing_)
        co_return co_await saveEdit(connectionName, *text, type, fields);

    ModelContext *context = contextForNew();
    if (!context) {
        setErrorMessage(tr("Failed to save connection: no store is open"));
        co_return finish(false);
    }
    qint64 existing = 0;
    try {
        existing = context->fetchCount<Connection>();
    } catch (const StoreError &) {
    }
    std::shared_ptr<Connection> connection;
    if (convex) {
        // The token is the connection's secret; the project id names it in lists ("ID: …").
        connection = std::make_shared<Connection>(type, QString(), connectionName, color(), environment_, std::nullopt);
        if (convexProject)
            connection->setHostname(QString::number(convexProject->projectId));
        connection->setPassword(*text);
    } else if (fields) {
        const FieldValues values = fieldValues();
        connection = std::make_shared<Connection>(Connection::Fields{
            .databaseType = type, .name = connectionName, .color = color(), .environment = environment_,
            .hostname = values.hostname.trimmed(), .port = storedPort(type, values.port), .username = values.username,
            .password = values.password,
            .database = values.database.trimmed().isEmpty() ? std::nullopt : std::optional(values.database.trimmed())});
    } else {
        // The password leaves the URI for the Secret Service; the store keeps the rest.
        const auto [stripped, password] =
            type == DatabaseType::sqlite ? std::pair<QString, std::optional<QString>>{*text, std::nullopt} : Connection::splitPassword(*text);
        connection = std::make_shared<Connection>(type, stripped, connectionName, color(), environment_, std::nullopt);
        if (password)
            connection->setPassword(password);
    }
    try {
        context->insert(connection);
        context->save();
    } catch (const StoreError &error) {
        // Nothing stays half stored: the new record's secret goes with it.
        connection->setPassword(std::nullopt);
        context->remove(*connection);
        setErrorMessage(tr("Failed to save connection: ") + error.description());
        co_return finish(false);
    }
    saved_ = connection;
    if (dependencies_.analytics) {
        dependencies_.analytics->trackConnectionCreated(type, existing == 0);
        QStringList types;
        qint64 total = existing + 1;
        try {
            for (const auto &each : context->fetch<Connection>())
                if (!types.contains(rawValue(each->databaseType())))
                    types << rawValue(each->databaseType());
            total = qint64(context->fetchCount<Connection>());
        } catch (const StoreError &) {
        }
        dependencies_.analytics->updateConnectionSuperProperties(total, types);
    }
    Q_EMIT saved(connection);
    finish(true);
    if (convex) {
        // A Convex project is authorised in order to be opened.
        if (dependencies_.openConnection)
            dependencies_.openConnection(connection);
        else
            reopen(reopening(), connection);
    }
    if (self)
        dismiss();
    co_return true;
}

QCoro::Task<bool> CreateConnectionForm::saveEdit(QString connectionName, QString text, DatabaseType type, bool fields)
{
    // The edit is read from the form before the disconnect: from a connection window that closes
    // the window, and this sheet over it, while it is awaited. From there on the save goes on with
    // what it holds itself and tells the form only while the form is there.
    QPointer self(this);
    const std::shared_ptr<Connection> connection = editing_;
    const auto onDisconnect = onDisconnect_;
    const Reopening target = reopening();
    const bool convex = type == DatabaseType::convex;
    const auto apply = [type, convex, fields, connectionName, text, color = color(), environment = environment_,
                        project = convexView_->project(), values = fieldValues()](Connection &record) {
        record.setName(connectionName);
        record.setColor(color);
        record.setEnvironment(environment);
        if (convex) {
            // Re-authorised: the new project's token replaces the old one.
            if (project) {
                record.setHostname(QString::number(project->projectId));
                record.setPassword(text);
            }
        } else if (fields) {
            record.setHostname(values.hostname.trimmed());
            record.setPort(storedPort(type, values.port));
            record.setUsername(values.username);
            record.setDefaultDatabase(values.database.trimmed().isEmpty() ? std::nullopt
                                                                              : std::optional(values.database.trimmed()));
            record.setUrl(std::nullopt);
            record.setPassword(values.password);
        } else {
            const auto [stripped, password] = type == DatabaseType::sqlite
                                                  ? std::pair<QString, std::optional<QString>>{text, std::nullopt}
                                                  : Connection::splitPassword(text);
            record.setUrl(stripped);
            record.setHostname(std::nullopt);
            record.setPort(std::nullopt);
            record.setUsername(std::nullopt);
            record.setDefaultDatabase(std::nullopt);
            if (password)
                record.setPassword(password);
        }
        record.setUpdatedAt(QDateTime::currentDateTimeUtc());
    };
    const auto fail = [self](const QString &message) {
        if (self) {
            self->setErrorMessage(message);
            self->saving_ = false;
            self->saveButton_->setBusy(false);
        } else {
            // The sheet went with its window; the person still learns the edit was not kept.
            presentAlert(WindowTabGroup::keyWindow(), QStringLiteral("Edit Connection"), message, QMessageBox::Warning);
        }
        return false;
    };

    if (onDisconnect)
        co_await onDisconnect();

    ModelContext *context = connection->modelContext();
    if (!context)
        co_return fail(tr("Failed to save connection: no store is open"));
    apply(*connection);
    // A store that refuses writes keeps the edit pending, with its secret, and writes it once it
    // takes writes again: the edit is in effect meanwhile, and the sheet says it is not yet saved.
    std::optional<QString> notSaved;
    try {
        context->save();
    } catch (const StoreError &error) {
        notSaved = saveFailureMessage(error.description());
    }
    if (self) {
        saved_ = connection;
        Q_EMIT saved(connection);
        saving_ = false;
        saveButton_->setBusy(false);
    }
    if (onDisconnect)
        reopen(target, connection);
    if (!notSaved) {
        if (self)
            dismiss();
    } else if (self) {
        setErrorMessage(*notSaved);
    } else {
        presentAlert(WindowTabGroup::keyWindow(), QStringLiteral("Edit Connection"), *notSaved, QMessageBox::Warning);
    }
    co_return true;
}

CreateConnectionForm::Reopening CreateConnectionForm::reopening() const
{
    return {.service = dependencies_.connectionService,
            .analytics = dependencies_.analytics,
            .sidebar = dependencies_.sidebarViewModel,
            .hadSidebar = dependencies_.sidebarViewModel != nullptr};
}

void CreateConnectionForm::reopen(const Reopening &reopening, const std::shared_ptr<Connection> &connection)
{
    if (!reopening.service)
        return;
    const QUuid id = reopening.service->createNewConnectionInstance(connection);
    if (reopening.analytics)
        reopening.analytics->trackConnectionOpened(connection->databaseType(), false);
    if (reopening.sidebar)
        reopening.sidebar->changeActiveSidebarItem(SidebarViewModel::SidebarNavItem::connection(id));
    else if (reopening.hadSidebar)
        // The sidebar's window closed with the disconnect; the tab opens as the sidebar opens it.
        WindowController::switchToTab(TabType::connection(id));
}

void CreateConnectionForm::dismiss()
{
    if (dependencies_.dismiss)
        dependencies_.dismiss();
    else if (QWidget *top = window(); top && top != this)
        top->close();
    else
        close();
}

} // namespace vorn
