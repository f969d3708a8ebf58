#include "Views/Sidebar/ConnectionDetails/FunctionsSection.h"

#include "Concurrency/TaskHandle.h"
#include "Models/ConnectionInstance.h"
#include "Services/CollectionOperations.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Shared/Alert.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Views/Home/WorkspaceActions.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTransform>
#include <QVBoxLayout>

namespace vorn {

namespace {

QIcon menuIcon(Symbol symbol)
{
    return symbol.icon(Palette::shared().color(NamedColor::label));
}

// "stored procedure" -> "Stored Procedure".
QString titleCased(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &c : result) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        wordStart = c.isSpace();
    }
    return result;
}

} // namespace

FunctionsSection::FunctionsSection(std::shared_ptr<ConnectionInstance> instance, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance))
{
    setObjectName(QStringLiteral("FunctionsSection"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("FunctionsHeader"));
    header_->setAttribute(Qt::WA_Hover);
    header_->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(header_);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    chevron_ = new QLabel(header_);
    row->addWidget(chevron_);
    auto *title = new QLabel(QStringLiteral("Functions"), header_);
    title->setFont(TextStyles::systemFont(11, QFont::Medium));
    title->setForegroundRole(QPalette::PlaceholderText);
    QPalette secondary = title->palette();
    secondary.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::secondaryLabel));
    title->setPalette(secondary);
    row->addWidget(title);
    row->addStretch(1);
    count_ = new QLabel(header_);
    count_->setObjectName(QStringLiteral("FunctionsCount"));
    count_->setFont(TextStyles::systemFont(10));
    QPalette tertiary = count_->palette();
    tertiary.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::tertiaryLabel));
    count_->setPalette(tertiary);
    row->addWidget(count_);
    header_->installEventFilter(this);
    layout_->addWidget(header_);
    updateHeader();
}

FunctionsSection::~FunctionsSection() = default;

void FunctionsSection::setFunctions(QList<CollectionHandle> functions)
{
    functions_ = std::move(functions);
    updateHeader();
    rebuildRows();
}

void FunctionsSection::setExpanded(bool expanded)
{
    if (isExpanded_ == expanded)
        return;
    isExpanded_ = expanded;
    updateHeader();
    rebuildRows();
}

bool FunctionsSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == header_) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            setHeaderHovered(true);
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            setHeaderHovered(false);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
                header_->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
                setExpanded(!isExpanded_);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FunctionsSection::setHeaderHovered(bool hovered)
{
    if (isHeaderHovered_ == hovered)
        return;
    isHeaderHovered_ = hovered;
    updateHeader();
    Q_EMIT stateChanged();
}

void FunctionsSection::updateHeader()
{
    const QColor tint = Palette::shared().color(NamedColor::tertiaryLabel);
    QPixmap chevron = Symbol("chevron.right").pixmap(QSize(9, 9), tint, devicePixelRatioF());
    if (isExpanded_)
        chevron = chevron.transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    chevron_->setPixmap(chevron);
    count_->setText(QString::number(functions_.size()));
    count_->setVisible(isHeaderHovered_);
}

QWidget *FunctionsSection::rowWidget(const QString &name) const
{
    for (QWidget *row : rows_)
        if (row->property("functionName").toString() == name)
            return row;
    return nullptr;
}

bool FunctionsSection::isLoading(const CollectionHandle &function) const
{
    const auto oid = CollectionOperations::postgresOid(function);
    return oid && loadingOid_ == oid;
}

void FunctionsSection::rebuildRows()
{
    // Later: the row being replaced may be the one whose key press or click got us here.
    for (QWidget *row : std::as_const(rows_)) {
        layout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    if (isExpanded_) {
        for (const auto &function : std::as_const(functions_)) {
            auto *button = new StyledButton(function->name(), SidebarButtonStyle(false), this);
            button->setObjectName(QStringLiteral("FunctionRow"));
            button->setProperty("functionName", function->name());
            button->setProperty("isLoading", isLoading(function));
            // While its definition loads the row shows an ellipsis in place of its kind.
            button->setSymbol(isLoading(function)                        ? Symbol("ellipsis")
                              : function->type() == QLatin1String("procedure") ? Symbol("gearshape")
                                                                             : Symbol("f.cursive"));
            connect(button, &QAbstractButton::clicked, this, [self = QPointer(this), function] {
                detach([self, function]() -> QCoro::Task<> {
                    if (self)
                        co_await self->openFunction(function);
                });
            });
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(button, &QWidget::customContextMenuRequested, this, [this, button, function](const QPoint &at) {
                QMenu *menu = contextMenuContent(function);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(button->mapToGlobal(at));
            });
            layout_->addWidget(button);
            rows_.append(button);
        }
    }
    Q_EMIT stateChanged();
}

void FunctionsSection::setLoadingOid(std::optional<QString> oid)
{
    loadingOid_ = std::move(oid);
    rebuildRows();
}

QMenu *FunctionsSection::contextMenuContent(const CollectionHandle &function)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("FunctionMenu"));
    menu->setMinimumWidth(150);
    QPointer self(this);
    connect(menu->addAction(menuIcon(Symbol("arrow.up.forward.square")), QStringLiteral("Open in Editor")), &QAction::triggered,
            this, [self, function] {
                detach([self, function]() -> QCoro::Task<> {
                    if (self)
                        co_await self->openFunction(function);
                });
            });
    menu->addSeparator();
    connect(menu->addAction(menuIcon(Symbol("doc.on.clipboard")), QStringLiteral("Copy Name")), &QAction::triggered, this,
            [function] {
                QClipboard *clipboard = QApplication::clipboard();
                clipboard->clear();
                clipboard->setText(function->name());
            });
    menu->addSeparator();
    connect(menu->addAction(menuIcon(Symbol("trash")), QStringLiteral("Delete")), &QAction::triggered, this,
            [this, function] { requestDelete(function); });
    return menu;
}

QCoro::Task<> FunctionsSection::openFunction(CollectionHandle function)
{
    const auto oid = CollectionOperations::postgresOid(function);
    if (!oid)
        co_return;
    QPointer self(this);
    const auto instance = instance_;
    setLoadingOid(oid);
    std::exception_ptr failure;
    QString definition;
    try {
        definition = co_await instance->databaseService()->getFunctionDefinition(*oid);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        loadError_ = failure;
        showLoadError_ = true;
        setLoadingOid(std::nullopt);
        QMessageBox *alert = presentAlert(this, QStringLiteral("Error"), localizedDescription(failure), QMessageBox::Warning);
        alert->setObjectName(QStringLiteral("Error"));
        connect(alert, &QMessageBox::finished, this, [this] {
            showLoadError_ = false;
            Q_EMIT stateChanged();
        });
        co_return;
    }
    instance->createFunctionEditorTab(function->name(), definition, *oid, function->schema());
    setLoadingOid(std::nullopt);
}

QString FunctionsSection::deleteConfirmationTitle() const
{
    return QStringLiteral("Delete ") + (functionToDelete_ ? titleCased(functionToDelete_->type()) : QStringLiteral("Function"));
}

QString FunctionsSection::deleteConfirmationMessage() const
{
    return QStringLiteral("Are you sure you want to delete this ") +
           (functionToDelete_ ? functionToDelete_->type() : QStringLiteral("function")) +
           QStringLiteral("? This action cannot be undone.");
}

void FunctionsSection::requestDelete(const CollectionHandle &function)
{
    functionToDelete_ = function;
    showDeleteConfirmation_ = true;
    auto deleting = std::make_shared<bool>(false);
    QPointer self(this);
    QMessageBox *box = askToDelete(this, deleteConfirmationTitle(), deleteConfirmationMessage(), [self, deleting] {
        if (!self || !self->functionToDelete_)
            return;
        *deleting = true;
        detach([self, function = self->functionToDelete_]() -> QCoro::Task<> {
            if (self)
                co_await self->performDelete(function);
        });
    });
    box->setIcon(QMessageBox::Critical);
    connect(box, &QMessageBox::finished, this, [this, deleting] {
        showDeleteConfirmation_ = false;
        if (!*deleting)
            functionToDelete_.reset();
        Q_EMIT stateChanged();
    });
    Q_EMIT stateChanged();
}

QCoro::Task<> FunctionsSection::performDelete(CollectionHandle function)
{
    // Another engine's routine: nothing is sent, and the stored routine stays until the next Delete.
    if (!CollectionOperations::postgresOid(function))
        co_return;
    QPointer self(this);
    const auto instance = instance_;
    std::exception_ptr failure;
    try {
        co_await CollectionOperations::dropFunction(instance, std::move(function));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    functionToDelete_.reset();
    if (failure) {
        deleteError_ = failure;
        showDeleteError_ = true;
        QMessageBox *alert = presentAlert(this, QStringLiteral("Delete Error"), localizedDescription(failure), QMessageBox::Warning);
        alert->setObjectName(QStringLiteral("Delete Error"));
        connect(alert, &QMessageBox::finished, this, [this] {
            showDeleteError_ = false;
            Q_EMIT stateChanged();
        });
    }
    Q_EMIT stateChanged();
}

} // namespace vorn
