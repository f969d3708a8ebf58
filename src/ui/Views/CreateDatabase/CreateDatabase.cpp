#include "Views/CreateDatabase/CreateDatabase.h"

#include "Views/CreateDatabase/SegmentedTextToggle.h"
#include "Views/CreateDatabase/SheetControls.h"

#include "Concurrency/TaskHandle.h"
#include "Database/DatabaseError.h"
#include "Database/UnicodeText.h"
#include "Core/Windows/WindowController.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Services/CollectionNameRules.h"
#include "Services/ConnectionService.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TapOutsideTracker.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vorn {

namespace {

constexpr int sheetWidth = 280;

std::optional<char32_t> firstScalar(const QString &text)
{
    const auto scalars = text.toUcs4();
    if (scalars.isEmpty())
        return std::nullopt;
    return scalars.first();
}

// The first of `banned`, in list order, that occurs anywhere in `text`.
std::optional<QChar> firstBanned(const QString &text, QStringView banned)
{
    for (const QChar c : banned)
        if (text.contains(c))
            return c;
    return std::nullopt;
}

// The unsupported block: the warning triangle over the engine's sentence.
class UnsupportedView final : public QWidget {
public:
    UnsupportedView(const QString &message, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20 + 28, 20, 20);
        layout->setSpacing(8);
        auto *text = new QLabel(message, this);
        text->setObjectName(QStringLiteral("unsupportedMessage"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter);
        text->setFont(TextStyles::systemFont(12));
        Palette::setWidgetColor(text, {QPalette::WindowText}, NamedColor::secondaryLabel);
        layout->addWidget(text);
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = TextStyles::pointSize(TextStyle::title2) + 4;
        Symbol("exclamationmark.triangle")
            .draw(painter, QRectF((width() - side) / 2, 20, side, side), Palette::shared().color(NamedColor::secondaryLabel));
    }
};

} // namespace

// The popover's card: the window background on a rounded rectangle with a soft shadow.
class PopoverFrame final : public QWidget {
public:
    static constexpr int shadow = 8;
    explicit PopoverFrame(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        Palette::repaintOnAppearanceChange(this);
    }

    // What had the focus when the popover opened.
    QPointer<QWidget> returnFocus;

    // Takes the height its content needs at its width (a wrapped message needs more than its
    // size hint says) and sits at `wanted`, moved up and left as far as it takes to stay
    // inside the window.
    void fit(QPoint wanted)
    {
        wanted_ = wanted;
        QLayout *content = layout();
        const int w = sizeHint().width();
        const int h = content->hasHeightForWidth() ? content->totalHeightForWidth(w) : sizeHint().height();
        const QRect bounds = parentWidget()->rect();
        setGeometry(std::clamp(wanted.x(), 0, std::max(0, bounds.width() - w)),
                    std::clamp(wanted.y(), 0, std::max(0, bounds.height() - h)), w, h);
    }

protected:
    bool event(QEvent *event) override
    {
        // A child widget's layout never resizes it: the card follows a message that appears,
        // goes or wraps anew, instead of squeezing the field under a cut-off text.
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest && layout())
            fit(wanted_);
        return handled;
    }
    void closeEvent(QCloseEvent *event) override
    {
        // The focus goes back to where it was before the popover hides, or Qt would pass it
        // along the window's chain into the sidebar.
        const QWidget *focused = QApplication::focusWidget();
        if (focused && isAncestorOf(focused) && returnFocus && returnFocus->isVisible() && returnFocus->isEnabled())
            returnFocus->setFocus(Qt::OtherFocusReason);
        QWidget::closeEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Palette::shared().isDarkMode();
        const QRectF card = QRectF(rect()).adjusted(shadow, shadow, -shadow, -shadow);
        for (int i = shadow; i > 0; i -= 2) {
            QPainterPath glow;
            glow.addRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 12 + i, 12 + i);
            painter.fillPath(glow, Palette::black(dark ? 0.06 : 0.025));
        }
        QPainterPath path;
        path.addRoundedRect(card, 12, 12);
        painter.fillPath(path, Palette::color(NamedColor::windowBackground, dark));
        painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
        painter.drawPath(path);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    QPoint wanted_;
};

CreateSheetFrame::CreateSheetFrame(CreateSheetOptions options, QWidget *parent) : QWidget(parent), options_(std::move(options))
{
    instance_ = options_.instance ? options_.instance : WindowEnvironment::of(parent).instance;
    setFixedWidth(sheetWidth);
    setAttribute(Qt::WA_StyledBackground, false);
}

CreateSheetFrame::~CreateSheetFrame() = default;

DatabaseType CreateSheetFrame::databaseType() const
{
    return instance_ ? instance_->connection()->databaseType() : DatabaseType::postgres;
}

QString CreateSheetFrame::name() const
{
    return field_ ? field_->lineEdit()->text() : QString();
}

QLineEdit *CreateSheetFrame::nameField() const
{
    return field_ ? field_->lineEdit() : nullptr;
}

bool CreateSheetFrame::isFormValid() const
{
    return !name().isEmpty() && !nameError_;
}

QString CreateSheetFrame::trimmed(const QString &name)
{
    return name.trimmed();
}

void CreateSheetFrame::build(const Texts &texts, QWidget *rows)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    auto *title = new QLabel(texts.title, this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TextStyles::systemFont(13, QFont::DemiBold));
    layout->addWidget(title);
    if (!supportsOperation()) {
        layout->addWidget(new UnsupportedView(unsupportedMessage(), this));
        if (rows)
            rows->deleteLater();
        return;
    }
    auto *group = new QVBoxLayout;
    group->setSpacing(6);
    field_ = new SheetTextField(texts.placeholder, this);
    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("nameError"));
    errorLabel_->setFont(TextStyles::systemFont(11));
    errorLabel_->setWordWrap(true);
    QPalette red = errorLabel_->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x3B, 0x30));
    errorLabel_->setPalette(red);
    errorLabel_->hide();
    group->addWidget(field_);
    group->addWidget(errorLabel_);
    layout->addLayout(group);
    if (rows)
        layout->addWidget(rows);
    button_ = new SheetPrimaryButton(texts.button, this);
    button_->setObjectName(QStringLiteral("createButton"));
    layout->addWidget(button_);
    connect(field_->lineEdit(), &QLineEdit::textEdited, this, &CreateSheetFrame::nameEdited);
    connect(field_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (button_->isEnabled())
            create();
    });
    connect(button_, &QAbstractButton::clicked, this, &CreateSheetFrame::create);
    setFocusProxy(field_);
    updateControls();
}

QWidget *CreateSheetFrame::presentAsPopover(CreateSheetFrame *sheet, QWidget *anchor)
{
    // A child overlay of the anchor's window rather than a pop-up window: the sheet's own alert
    // would close a pop-up, and with it the sheet and what was typed.
    auto *frame = new PopoverFrame(anchor->window());
    frame->setObjectName(QStringLiteral("createSheetPopover"));
    frame->returnFocus = QApplication::focusWidget();
    WindowEnvironment::set(frame, WindowEnvironment::of(anchor));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(PopoverFrame::shadow, PopoverFrame::shadow, PopoverFrame::shadow, PopoverFrame::shadow);
    sheet->setParent(frame);
    layout->addWidget(sheet);
    frame->fit(anchor->mapTo(anchor->window(), QPoint(0, anchor->height() + 4)));
    onTapOutside(frame, [frame = QPointer<QWidget>(frame)] {
        if (frame)
            frame->close();
    });
    frame->show();
    frame->raise();
    sheet->setFocus();
    return frame;
}

void CreateSheetFrame::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && button_ && button_->isEnabled()) {
        create();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CreateSheetFrame::nameEdited(const QString &text)
{
    nameError_ = validateName(text);
    updateControls();
}

void CreateSheetFrame::updateControls()
{
    if (errorLabel_) {
        errorLabel_->setText(nameError_.value_or(QString()));
        errorLabel_->setVisible(nameError_.has_value());
    }
    if (button_) {
        button_->setEnabled(isFormValid() && !isSubmitting_);
        button_->setBusy(isSubmitting_);
    }
    // The whole sheet is disabled while a request runs; the button keeps its busy look.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != button_ && !qobject_cast<QMessageBox *>(child))
            child->setEnabled(!isSubmitting_);
    Q_EMIT stateChanged();
}

void CreateSheetFrame::create()
{
    if (isSubmitting_)
        return;
    errorMessage_.reset();
    isSubmitting_ = true;
    updateControls();
    const QString name = trimmed(this->name());
    // Not kept: closing the sheet does not cancel a request that has started.
    detach([self = QPointer(this), name]() -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await self->submit(name);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && self)
            self->showFailure(localizedDescription(failure));
    });
}

void CreateSheetFrame::finishSubmitting()
{
    isSubmitting_ = false;
    updateControls();
}

void CreateSheetFrame::showFailure(const QString &message)
{
    isSubmitting_ = false;
    errorMessage_ = message.isEmpty() ? std::nullopt : std::optional<QString>(message);
    showErrorAlert_ = true;
    updateControls();
    alert_ = new QMessageBox(QMessageBox::NoIcon, tr("Error"), errorMessage_.value_or(QStringLiteral("An unknown error occurred")),
                             QMessageBox::NoButton, this);
    alert_->setObjectName(QStringLiteral("errorAlert"));
    alert_->addButton(tr("OK"), QMessageBox::RejectRole);
    alert_->setWindowModality(Qt::WindowModal);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert_, &QMessageBox::finished, this, [this] {
        showErrorAlert_ = false;
        updateControls();
        if (field_)
            field_->setFocus();
    });
    alert_->open();
}

void CreateSheetFrame::dismiss()
{
    if (options_.dismiss)
        options_.dismiss();
    else if (QWidget *top = window(); top && top != this)
        top->close();
    else
        close();
}

// The create-database sheet.

const QStringList CreateDatabaseForm::postgresEncodings{QStringLiteral("UTF8"), QStringLiteral("LATIN1"), QStringLiteral("SQL_ASCII")};
const QStringList CreateDatabaseForm::mysqlCharsets{QStringLiteral("utf8mb4"), QStringLiteral("utf8mb3"), QStringLiteral("latin1"),
                                                    QStringLiteral("ascii")};
const QStringList CreateDatabaseForm::mysqlCollations{QStringLiteral("utf8mb4_unicode_ci"), QStringLiteral("utf8mb4_general_ci"),
                                                      QStringLiteral("utf8mb4_bin")};

CreateDatabaseForm::CreateDatabaseForm(CreateSheetOptions options, QWidget *parent) : CreateSheetFrame(std::move(options), parent)
{
    setObjectName(QStringLiteral("CreateDatabaseForm"));
    QWidget *rows = nullptr;
    auto row = [](QBoxLayout *into, const QString &caption, SegmentedTextToggle *toggle) {
        auto *column = new QVBoxLayout;
        column->setSpacing(6);
        column->addWidget(sheetCaption(caption));
        column->addWidget(toggle);
        into->addLayout(column);
    };
    if (showsPostgresOptions()) {
        rows = new QWidget(this);
        auto *layout = new QVBoxLayout(rows);
        layout->setContentsMargins(0, 0, 0, 0);
        encodingToggle_ = new SegmentedTextToggle(postgresEncodings, encoding_, QStringLiteral("encoding"));
        connect(encodingToggle_, &SegmentedTextToggle::selectionChanged, this, [this](const QString &value) { encoding_ = value; });
        row(layout, tr("Encoding"), encodingToggle_);
    } else if (showsMySQLOptions()) {
        rows = new QWidget(this);
        auto *layout = new QVBoxLayout(rows);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        charsetToggle_ = new SegmentedTextToggle(mysqlCharsets, charset_, QStringLiteral("charset"));
        collationToggle_ = new SegmentedTextToggle(mysqlCollations, collation_, QStringLiteral("collation"), [](const QString &value) {
            return QString(value).remove(QStringLiteral("utf8mb4_"));
        });
        connect(charsetToggle_, &SegmentedTextToggle::selectionChanged, this, [this](const QString &value) { charset_ = value; });
        connect(collationToggle_, &SegmentedTextToggle::selectionChanged, this, [this](const QString &value) { collation_ = value; });
        row(layout, tr("Character Set"), charsetToggle_);
        row(layout, tr("Collation"), collationToggle_);
    }
    build({tr("Create Database"), tr("Database name"), tr("Create")}, rows);
}

bool CreateDatabaseForm::supportsOperation() const
{
    return databaseType() != DatabaseType::convex && databaseType() != DatabaseType::sqlite;
}

QString CreateDatabaseForm::unsupportedMessage() const
{
    switch (databaseType()) {
    case DatabaseType::convex: return QStringLiteral("Convex databases are managed through the Convex dashboard.");
    case DatabaseType::sqlite:
        return QStringLiteral("SQLite databases are file-based. Create a new .db file to create a new database.");
    default: return QStringLiteral("Database creation is not supported for this database type");
    }
}

CreateDatabaseOptions CreateDatabaseForm::options() const
{
    CreateDatabaseOptions options = CreateDatabaseOptions::defaults();
    if (showsPostgresOptions()) {
        options.encoding = encoding_;
    } else if (showsMySQLOptions()) {
        options.charset = charset_;
        options.collation = collation_;
    }
    return options;
}

std::optional<QString> CreateDatabaseForm::validateName(const QString &name, DatabaseType engine)
{
    const QString text = trimmed(name);
    if (text.isEmpty())
        return QStringLiteral("Database name cannot be empty");
    // PostgreSQL would make the database under its first 63 bytes: refuse longer names.
    if (CollectionNameRules::exceedsIdentifierBytes(text, engine))
        return QStringLiteral("Database name cannot exceed 63 characters");
    if (UnicodeText::graphemeCount(text) > 64)
        return QStringLiteral("Database name cannot exceed 64 characters");
    if (text.startsWith(u'_'))
        return QStringLiteral("Database name cannot start with an underscore");
    if (!QChar::isLetter(*firstScalar(text)))
        return QStringLiteral("Database name must start with a letter");
    if (const auto banned = firstBanned(text, u"\\/:*\"<>|? ';"))
        return QStringLiteral("Database name cannot contain '") + *banned + u'\'';
    return std::nullopt;
}

QCoro::Task<> CreateDatabaseForm::submit(QString name)
{
    auto instance = this->instance();
    if (!instance)
        throw DatabaseError::operationFailed(QStringLiteral("No active database connection"));
    QPointer self(this);
    co_await instance->databaseService()->createDatabase(name, options());
    co_await instance->loadDatabases();
    if (!self)
        co_return;
    if (onCreated()) {
        finishSubmitting();
        onCreated()(name);
        dismiss();
        co_return;
    }
    std::optional<QUuid> id;
    if (ConnectionService *service = ConnectionService::shared())
        id = co_await service->openEnvironmentInNewTab(instance, name);
    if (!self)
        co_return;
    finishSubmitting();
    if (id)
        WindowController::switchToTab(TabType::connection(*id));
    dismiss();
}

// The create-schema sheet.

CreateSchemaForm::CreateSchemaForm(CreateSheetOptions options, QWidget *parent) : CreateSheetFrame(std::move(options), parent)
{
    setObjectName(QStringLiteral("CreateSchemaForm"));
    build({tr("Create Schema"), tr("Schema name"), tr("Create Schema")});
}

bool CreateSchemaForm::supportsOperation() const
{
    return databaseType() == DatabaseType::postgres || databaseType() == DatabaseType::supabase;
}

QString CreateSchemaForm::unsupportedMessage() const
{
    switch (databaseType()) {
    case DatabaseType::convex: return QStringLiteral("Convex schemas are managed through the Convex dashboard.");
    case DatabaseType::mongodb: return QStringLiteral("MongoDB does not support schemas.");
    case DatabaseType::sqlite: return QStringLiteral("SQLite does not support schemas.");
    case DatabaseType::mysql:
        return QStringLiteral("MySQL uses databases instead of schemas. Create a new database to organize your tables.");
    default: return {};
    }
}

std::optional<QString> CreateSchemaForm::validateName(const QString &name, DatabaseType engine)
{
    const QString text = trimmed(name);
    if (text.isEmpty())
        return QStringLiteral("Schema name cannot be empty");
    if (UnicodeText::graphemeCount(text) >= 64 || CollectionNameRules::exceedsIdentifierBytes(text, engine))
        return QStringLiteral("Schema name cannot exceed 63 characters");
    const char32_t first = *firstScalar(text);
    if (!QChar::isLetter(first) && first != U'_')
        return QStringLiteral("Schema name must start with a letter or underscore");
    for (const char32_t scalar : text.toUcs4())
        if (!UnicodeText::isLetterMarkOrNumber(scalar) && scalar != U'_')
            return QStringLiteral("Schema name can only contain letters, digits, and underscores");
    for (const char *reserved : {"pg_catalog", "information_schema", "pg_toast", "pg_temp"})
        if (text.toLower() == QLatin1String(reserved))
            return u'\'' + text + QStringLiteral("' is a reserved schema name");
    return std::nullopt;
}

QCoro::Task<> CreateSchemaForm::submit(QString name)
{
    auto instance = this->instance();
    if (!instance)
        throw DatabaseError::operationFailed(QStringLiteral("No active database connection"));
    QPointer self(this);
    co_await instance->databaseService()->createSchema(name, CreateSchemaOptions::defaults());
    if (!self)
        co_return;
    finishSubmitting();
    if (onCreated())
        onCreated()(name);
    dismiss();
}

// The create-collection sheet.

CreateTableForm::CreateTableForm(CreateSheetOptions options, QWidget *parent) : CreateSheetFrame(std::move(options), parent)
{
    setObjectName(QStringLiteral("CreateTableForm"));
    const QString entity = entityName();
    build({tr("Create ") + entity, entity + tr(" name"), tr("Create ") + entity});
}

QString CreateTableForm::entityName(DatabaseType engine)
{
    return engine == DatabaseType::mongodb ? QStringLiteral("Collection") : QStringLiteral("Table");
}

std::optional<QString> CreateTableForm::validateName(const QString &name, DatabaseType engine)
{
    const QString entity = entityName(engine);
    const QString text = trimmed(name);
    if (text.isEmpty())
        return entity + QStringLiteral(" name cannot be empty");
    if (UnicodeText::graphemeCount(text) > 64)
        return entity + QStringLiteral(" name cannot exceed 64 characters");
    if (text.startsWith(QLatin1String("system.")))
        return entity + QStringLiteral(" names cannot start with 'system.'");
    if (text.contains(u'$'))
        return entity + QStringLiteral(" name cannot contain '$'");
    if (text.contains(QChar(u'\0')))
        return entity + QStringLiteral(" name cannot contain null characters");
    if (text.startsWith(u'.'))
        return entity + QStringLiteral(" name cannot start with a period");
    if (const auto banned = firstBanned(text, u"\\/:*\"<>|?"))
        return entity + QStringLiteral(" name cannot contain '") + *banned + u'\'';
    return std::nullopt;
}

QCoro::Task<> CreateTableForm::submit(QString name)
{
    auto instance = this->instance();
    if (!instance)
        throw DatabaseError::operationFailed(QStringLiteral("No active database connection"));
    QPointer self(this);
    co_await instance->databaseService()->createCollection(name);
    if (!self)
        co_return;
    finishSubmitting();
    if (onCreated())
        onCreated()(name);
    else
        instance->createNewTab(name);
    dismiss();
}

} // namespace vorn
