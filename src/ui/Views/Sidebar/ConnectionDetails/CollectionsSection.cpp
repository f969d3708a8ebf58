/*
 * Shows a connection's collections as rows and rebuilds those rows whenever the list, the selected
 * tab, that tab's name or schema, or the rename mode changes. At a rebuild the collection named by
 * renamingCollection_ gets an edit card and the others get a button. A rename runs from
 * startRename through the checks in confirmRename to performRename, which waits for the database
 * and then either leaves the mode or reports the error with the card still open. The typed text
 * lives in renameText_, not in the field, because a rebuild replaces the field.
 */
#include "Views/Sidebar/ConnectionDetails/CollectionsSection.h"

#include "Concurrency/TaskHandle.h"
#include "Database/DatabaseError.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Services/CollectionNameRules.h"
#include "Services/CollectionOperations.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Views/Sidebar/ConnectionDetails/SectionActions.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

namespace {

// The rename view's card: a faint rounded fill with a hairline separator outline.
class RenameCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = Palette::shared().isDarkMode();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset leaves room for the outline and the shadow: in a 100 x 30 widget the card
        // spans (0.5, 0.5) to (99.5, 29), and the shadow, half a unit lower, ends at 29.5.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1);
        QPainterPath path;
        path.addRoundedRect(card, 8, 8);
        // The shadow is painted first, so an opaque fill leaves just its lower edge visible.
        painter.fillPath(path.translated(0, 0.5), Palette::black(0.08));
        painter.fillPath(path, dark ? Palette::white(0.04) : Palette::white());
        painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 0.5));
        painter.drawPath(path);
    }
};

} // namespace

CollectionsSection::CollectionsSection(std::shared_ptr<ConnectionInstance> instance, QWidget *parent)
    : ListSection(parent), instance_(std::move(instance))
{
    setObjectName(QStringLiteral("CollectionsSection"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The name and schema connections belong to one tab, so they are moved to the new tab before
    // the rows are rebuilt. The call at the end of the constructor covers a tab that is already
    // selected, for which no signal will come.
    connect(instance_.get(), &ConnectionInstance::selectedTabChanged, this, [this] {
        observeSelectedTab();
        rebuildRows();
    });
    observeSelectedTab();
}

CollectionsSection::~CollectionsSection() = default;

void CollectionsSection::setCollections(QList<CollectionHandle> collections)
{
    // A rename in progress survives a new list as long as the list still holds its name, since the
    // mode is kept by name and the new field is filled from renameText_.
    collections_ = std::move(collections);
    rebuildRows();
}

QString CollectionsSection::entityName() const
{
    return instance_->databaseType() == DatabaseType::mongodb ? QStringLiteral("Collection") : QStringLiteral("Table");
}

bool CollectionsSection::hasTextChanged() const
{
    // False outside rename mode. Surrounding spaces do not count: " users " against "users" is
    // unchanged and the button offers Cancel. Blank text does count as a change, though
    // confirmRename then ignores it.
    return renamingCollection_ && renameText_.trimmed() != *renamingCollection_;
}

QString CollectionsSection::deleteConfirmationTitle() const
{
    return QStringLiteral("Delete ") + entityName();
}

QString CollectionsSection::deleteConfirmationMessage() const
{
    return QStringLiteral("Are you sure you want to delete this ") + entityName().toLower() +
           QStringLiteral("? This action cannot be undone.");
}

bool CollectionsSection::isActive(const CollectionHandle &collection) const
{
    const auto &tab = instance_->selectedTab();
    return tab && tab->name() == collection->name() && tab->databaseSchema() == collection->schema();
}

std::optional<QString> CollectionsSection::validateSQLTableName(const QString &name) const
{
    return CollectionNameRules::validateSQLTableName(name, instance_->databaseType());
}

std::optional<QString> CollectionsSection::validateMongoDBCollectionName(const QString &name)
{
    return CollectionNameRules::validateMongoDBCollectionName(name);
}

void CollectionsSection::observeSelectedTab()
{
    // Without the disconnects a tab that is no longer selected would go on triggering rebuilds,
    // and selecting a tab again would connect it twice. Disconnecting an empty connection is
    // harmless, which covers the first call and the case of no tab.
    disconnect(tabNameConnection_);
    disconnect(tabSchemaConnection_);
    if (const auto &tab = instance_->selectedTab()) {
        tabNameConnection_ = connect(tab.get(), &DatabaseTab::nameChanged, this, &CollectionsSection::rebuildRows);
        tabSchemaConnection_ = connect(tab.get(), &DatabaseTab::databaseSchemaChanged, this, &CollectionsSection::rebuildRows);
    }
}

// Rows.

void CollectionsSection::rebuildRows()
{
    QList<QWidget *> rows;
    for (const auto &collection : std::as_const(collections_)) {
        // An empty optional equals no name, so outside rename mode each collection gets a normal
        // row.
        QWidget *row = renamingCollection_ == collection->name() ? makeRenameRow(collection) : makeNormalRow(collection);
        row->setProperty("rowName", collection->name());
        rows.append(row);
    }
    placeRows(layout_, 0, std::move(rows));
    Q_EMIT stateChanged();
}

QWidget *CollectionsSection::makeNormalRow(const CollectionHandle &collection)
{
    const bool active = isActive(collection);
    auto *button = new StyledButton(collection->name(), SidebarButtonStyle(active), this);
    button->setObjectName(QStringLiteral("CollectionRow"));
    button->setProperty("isActive", active);
    const bool mongo = instance_->databaseType() == DatabaseType::mongodb;
    // The type is looked at outside MongoDB only; there a "view" gets the eye and any other type
    // the table symbol.
    button->setSymbol(mongo ? Symbol("folder") : collection->type() == QLatin1String("view") ? Symbol("eye.fill") : Symbol("table"));
    connect(button, &QAbstractButton::clicked, this, [this, collection] {
        instance_->createNewTab(collection->name(), std::nullopt, std::nullopt, collection->schema());
    });
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this, [this, button, collection](const QPoint &at) {
        QMenu *menu = contextMenuContent(collection);
        // The section is the menu's parent, so without this attribute a menu would stay in memory
        // after each right click until the section is destroyed. popup returns at once, so the
        // menu has to outlive this handler.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(button->mapToGlobal(at));
    });
    return button;
}

QWidget *CollectionsSection::makeRenameRow(const CollectionHandle &collection)
{
    auto *card = new RenameCard(this);
    card->setObjectName(QStringLiteral("InlineRenameView"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(8, 5, 5, 5);
    row->setSpacing(8);
    auto *pencil = new QLabel(card);
    Symbol("pencil.line").showIn(pencil, QSize(14, 14), NamedColor::secondaryLabel, 0.7);
    pencil->setContentsMargins(6, 0, 0, 0);
    row->addWidget(pencil);
    auto *field = new QLineEdit(renameText_, card);
    field->setObjectName(QStringLiteral("RenameField"));
    field->setPlaceholderText(QStringLiteral("Collection name"));
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Escape is watched on the field and on the card around it, so it cancels whichever of the two
    // receives the key.
    field->installEventFilter(this);
    card->installEventFilter(this);
    // textEdited reports typing but not text set by code, so filling the field does not come back
    // here as a change.
    connect(field, &QLineEdit::textEdited, this, &CollectionsSection::setRenameText);
    connect(field, &QLineEdit::returnPressed, this, [this, collection] { confirmRename(collection); });
    row->addWidget(field, 1);
    auto *button = new StyledButton(RenameCancelButtonStyle(), card);
    button->setObjectName(QStringLiteral("RenameButton"));
    button->setFont(TextStyles::systemFont(12));
    connect(button, &QAbstractButton::clicked, this, [this, collection] {
        if (hasTextChanged())
            confirmRename(collection);
        else
            cancelRename();
    });
    row->addWidget(button);
    // updateRenameButton works on renameButton_, so the pointers must name the new widgets before
    // it is called.
    renameField_ = field;
    renameButton_ = button;
    updateRenameButton();
    // The field takes the focus once the row has been laid out.
    QTimer::singleShot(100, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    return card;
}

void CollectionsSection::updateRenameButton()
{
    if (!renameButton_)
        return;
    const bool changed = hasTextChanged();
    renameButton_->setText(changed ? QStringLiteral("Save") : QStringLiteral("Cancel"));
    renameButton_->setButtonStyle(changed ? RenameSaveButtonStyle(Color::primaryButton()) : RenameCancelButtonStyle());
    // The button is disabled while a request runs; performRename calls this again after a failure
    // to enable it.
    renameButton_->setEnabled(!isRenaming_);
}

void CollectionsSection::setRenameText(const QString &text)
{
    // Just the button is updated. Rebuilding the rows here would replace the field under the
    // cursor at each keystroke.
    renameText_ = text;
    updateRenameButton();
    Q_EMIT stateChanged();
}

bool CollectionsSection::eventFilter(QObject *watched, QEvent *event)
{
    // The key is consumed, so Escape ends the rename without also reaching a parent widget.
    // Without a rename in progress it passes through.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        renamingCollection_ && (watched == renameField_ || (renameField_ && watched == renameField_->parent()))) {
        cancelRename();
        return true;
    }
    return ListSection::eventFilter(watched, event);
}

// The menu.

QMenu *CollectionsSection::contextMenuContent(const CollectionHandle &collection)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("CollectionMenu"));
    menu->setMinimumWidth(150);
    SectionActions::addItem(menu, QStringLiteral("Open in New Tab"), Symbol("arrow.up.forward.square"), [this, collection] {
        instance_->createNewTab(collection->name(), std::nullopt, std::nullopt, collection->schema());
    })->setEnabled(!isActive(collection));
    menu->addSeparator();
    SectionActions::addItem(menu, QStringLiteral("Copy name"), Symbol("doc.on.clipboard"),
                            [collection] { SectionActions::copyName(collection->name()); });
    menu->addSeparator();
    SectionActions::addItem(menu, QStringLiteral("Rename"), Symbol("square.and.pencil"), [this, collection] { startRename(collection); });
    SectionActions::addItem(menu, QStringLiteral("Delete"), Symbol("trash"), [this, collection] { requestDelete(collection); });
    return menu;
}

// Renaming.

void CollectionsSection::startRename(const CollectionHandle &collection)
{
    // Raising the counter voids a text clearing still pending from an earlier exit, which would
    // otherwise empty the name set below.
    ++renameGeneration_;
    renamingCollection_ = collection->name();
    renameText_ = collection->name();
    isRenaming_ = false;
    rebuildRows();
}

void CollectionsSection::confirmRename(const CollectionHandle &collection)
{
    // One request at a time: a second Return would rename twice or fail after the first.
    if (isRenaming_)
        return;
    // The checks run from cheap to costly. Blank text leaves the card open, the unchanged name
    // closes it, and a name already in the list beeps and leaves it open.
    const QString newName = renameText_.trimmed();
    if (newName.isEmpty())
        return;
    if (newName == collection->name()) {
        cancelRename();
        return;
    }
    for (const auto &other : std::as_const(collections_)) {
        // The comparison is case-sensitive: with "users" in the list, "Users" passes.
        if (other->name() == newName) {
            QApplication::beep();
            return;
        }
    }
    const bool mongo = instance_->databaseType() == DatabaseType::mongodb;
    // A broken naming rule is wrapped as an exception, so it is shown through the same path as an
    // error from the database. No request is sent and the card stays open.
    if (const auto message = mongo ? validateMongoDBCollectionName(newName) : validateSQLTableName(newName)) {
        showRenameFailure(std::make_exception_ptr(DatabaseError::configurationError(*message)));
        return;
    }
    // Set before the task starts, so that a further Return is already turned away by the check at
    // the top.
    isRenaming_ = true;
    updateRenameButton();
    Q_EMIT stateChanged();
    detach([self = QPointer(this), schema = collection->schema(), from = collection->name(), newName]() -> QCoro::Task<> {
        if (self)
            co_await self->performRename(schema, from, newName);
    });
}

void CollectionsSection::cancelRename()
{
    leaveRenameMode();
}

void CollectionsSection::leaveRenameMode()
{
    // With the counter at 1 after startRename, this exit takes 2. If another rename starts within
    // 200 ms the counter becomes 3, and the timer, still holding 2, leaves the new text alone.
    const quint64 generation = ++renameGeneration_;
    renamingCollection_.reset();
    isRenaming_ = false;
    renameField_ = nullptr;
    renameButton_ = nullptr;
    rebuildRows();
    QTimer::singleShot(200, this, [this, generation] {
        if (generation == renameGeneration_)
            renameText_.clear();
    });
}

QCoro::Task<> CollectionsSection::performRename(std::optional<QString> databaseSchema, QString from, QString to)
{
    // The section can be destroyed while the request is pending. The arguments are taken by value,
    // the local copy keeps the connection alive, and no member is touched after the wait until
    // self has been checked.
    QPointer self(this);
    const auto instance = instance_;
    std::exception_ptr failure;
    try {
        co_await CollectionOperations::rename(instance, std::move(databaseSchema), std::move(from), std::move(to));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // After a failure the mode is kept, with the typed text, so the person can correct the
        // name and try again.
        isRenaming_ = false;
        updateRenameButton();
        showRenameFailure(failure);
        co_return;
    }
    leaveRenameMode();
}

void CollectionsSection::showRenameFailure(std::exception_ptr error)
{
    // The error is stored before the flag and the signal, so listeners find both set. Dismissal
    // lowers the flag only; renameError_ keeps the last error.
    renameError_ = error;
    showRenameError_ = true;
    SectionActions::presentError(this, QStringLiteral("Rename Error"), error, [this] {
        showRenameError_ = false;
        Q_EMIT stateChanged();
    });
    Q_EMIT stateChanged();
}

// Deleting.

QCoro::Task<bool> CollectionsSection::deleteObject(CollectionHandle collection)
{
    // A failure leaves as an exception, so true is returned only after the removal has completed.
    co_await CollectionOperations::remove(instance_, std::move(collection));
    co_return true;
}

} // namespace vorn
