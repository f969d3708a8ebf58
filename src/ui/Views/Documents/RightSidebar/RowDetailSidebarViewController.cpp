/*
 * Shows the selected row of the current tab as a list of fields with buttons to edit, copy or
 * delete it. Changes of tab or selection are gathered into one deferred reload, and reloadContent
 * then builds fields and buttons anew from the tab's row and the state flags. Each user action
 * therefore changes flags first and calls reloadContent afterwards. Saves and deletes address the
 * row by its record key and run through startWrite, which reports back to the sidebar and then
 * asks for a table refresh.
 */
#include "Views/Documents/RightSidebar/RowDetailSidebarViewController.h"

#include "Views/Documents/TabContent/TableListView/TableCopyFormats.h"

#include "Concurrency/TaskHandle.h"
#include "Database/DecimalNumber.h"
#include "Models/AppViewModel.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Platform/NotificationCenter.h"
#include "Protocols/TableKey.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Services/TableDataController.h"
#include "Services/TypedCellValue.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace vorn {

namespace {

// The HexArgb form keeps the alpha of translucent colours. The name is resolved for the present
// appearance, so a style built from it has to be set again when the appearance changes.
QString colourCSS(NamedColor name)
{
    return Palette::shared().color(name).name(QColor::HexArgb);
}

// The label has no parent yet; the layout it is added to gives it one.
QLabel *label(const QString &text, double size, QFont::Weight weight, NamedColor colour)
{
    auto *view = new QLabel(text);
    view->setFont(TextStyles::systemFont(size, weight));
    view->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colourCSS(colour)));
    return view;
}

// The type families an edit converts to; the rest go as text.
enum class TypeFamily { integer, floating, exactDecimal, boolean, text };

// The order of the tests matters: "integer[]" also matches the integer pattern, so arrays are
// taken out first. The word boundaries let "bigint" and "int8" through but keep "point" and
// "interval" as text, while "bigserial" matches by its "serial" part.
TypeFamily familyOf(const QString &dataType)
{
    static const QRegularExpression integer(QStringLiteral("\\b(tiny|small|medium|big)?int(eger)?[0-9]*\\b|serial"));
    // An array of any element type ("integer[]", "boolean[]") is one value: its text goes as
    // typed and the driver reads it against the column.
    static const QRegularExpression array(QStringLiteral("\\[[0-9]*\\]\\s*$|^array$"));
    const QString type = dataType.toLower();
    if (array.match(type).hasMatch())
        return TypeFamily::text;
    if (integer.match(type).hasMatch())
        return TypeFamily::integer;
    if (type.contains(QLatin1String("decimal")) || type.contains(QLatin1String("numeric")))
        return TypeFamily::exactDecimal;
    if (type.contains(QLatin1String("double")) || type.contains(QLatin1String("float")) || type.contains(QLatin1String("real")))
        return TypeFamily::floating;
    if (type.contains(QLatin1String("bool")))
        return TypeFamily::boolean;
    return TypeFamily::text;
}

// Converted to UTC, so the text carries its zone: 12:30 at two hours ahead of UTC reads 10:30 with
// a Z at the end.
QString isoDate(const DatabaseValue &value)
{
    return value.asDate().toDateTime().toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// fieldsLayout_ is built on fieldsStackView_, and members are initialised in the order the class
// declares them, so fieldsStackView_ has to stay declared before it. Widgets created here without
// a parent get one when they enter a layout or the scroll area.
RowDetailSidebarViewController::RowDetailSidebarViewController(std::shared_ptr<ConnectionInstance> instance,
                                                               AppViewModel *appViewModel,
                                                               std::function<void(double)> onWidthChange, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), appViewModel_(appViewModel), onWidthChange_(std::move(onWidthChange)),
      dividerView_(new SidebarResizeHandleView(this)), contentContainer_(new QWidget(this)), headerContainer_(new QWidget),
      headerLabel_(label(QStringLiteral("FIELDS"), 11, QFont::DemiBold, NamedColor::secondaryLabel)), headerDivider_(new QWidget),
      scrollView_(new QScrollArea), fieldsStackView_(new QWidget), fieldsLayout_(new QVBoxLayout(fieldsStackView_)),
      actionsContainerView_(new QWidget), emptyStateStackView_(new QWidget)
{
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    dividerView_->setFixedWidth(6);
    root->addWidget(dividerView_);
    root->addWidget(contentContainer_, 1);
    dividerView_->onDrag = [guard = QPointer(this)](double delta) {
        if (guard)
            guard->handleResizeDrag(delta);
    };

    auto *container = new QVBoxLayout(contentContainer_);
    container->setContentsMargins(0, 0, 0, 0);
    container->setSpacing(0);
    headerContainer_->setFixedHeight(32);
    auto *header = new QHBoxLayout(headerContainer_);
    header->setContentsMargins(12, 0, 12, 0);
    header->addWidget(headerLabel_);
    header->addStretch(1);
    // A child of the header but in no layout: updateHeaderDividerVisibility places it by hand over
    // the header's last line.
    headerDivider_->setParent(headerContainer_);
    headerDivider_->hide();
    container->addWidget(headerContainer_);

    scrollView_->setFrameShape(QFrame::NoFrame);
    // The document follows the width of the viewport, so long values have to fit there; sideways
    // scrolling is switched off below.
    scrollView_->setWidgetResizable(true);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scrollView_->viewport()->setAutoFillBackground(false);
    auto *document = new QWidget;
    document->setAutoFillBackground(false);
    auto *content = new QVBoxLayout(document);
    content->setContentsMargins(0, 0, 0, 16);
    content->setSpacing(0);
    fieldsLayout_->setContentsMargins(0, 0, 0, 0);
    fieldsLayout_->setSpacing(0);
    content->addWidget(fieldsStackView_);
    content->addWidget(actionsContainerView_);
    // Takes the spare height, so a row with few fields stays at the top.
    content->addStretch(1);
    // The layout installs itself on the container; rebuildActionsSection finds it again through
    // layout().
    new QVBoxLayout(actionsContainerView_);
    actionsContainerView_->layout()->setContentsMargins(0, 0, 0, 0);
    scrollView_->setWidget(document);
    // The scroll area fills its document with the window colour; the sidebar shows what is behind it.
    document->setAutoFillBackground(false);
    container->addWidget(scrollView_, 1);
    connect(scrollView_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateHeaderDividerVisibility(); });

    auto *empty = new QVBoxLayout(emptyStateStackView_);
    empty->setSpacing(12);
    empty->addStretch(1);
    emptyIcon_ = new QLabel;
    emptyIcon_->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyIcon_);
    emptyText_ = label(QStringLiteral("Select a row to view details"), 12, QFont::Normal, NamedColor::secondaryLabel);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    empty->addWidget(emptyText_);
    empty->addStretch(1);
    emptyStateStackView_->setContentsMargins(16, 0, 16, 0);
    container->addWidget(emptyStateStackView_, 1);

    // Blank until the first reload.
    headerContainer_->hide();
    scrollView_->hide();
    emptyStateStackView_->hide();

    copiedResetTimer_.setSingleShot(true);
    copiedResetTimer_.setInterval(1500);
    // Turns "Copied!" back into "Copy as JSON". The button's title is fixed when it is built, so
    // the section has to be rebuilt for it.
    connect(&copiedResetTimer_, &QTimer::timeout, this, [this] {
        isCopied_ = false;
        reloadContent(true);
    });

    // The connections move to the new tab before the reload is queued, so a change the new tab
    // makes in between is heard too.
    connect(instance_.get(), &ConnectionInstance::selectedTabChanged, this, [this] {
        observeSelectedTab();
        scheduleSelectionReload();
    });
    observeSelectedTab();
    // Colours are written into style sheets and pixmaps as fixed values. The lasting labels are
    // restyled, and the reload rebuilds the rest, such as the error message with its light or dark
    // red.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this, [this](const auto &) {
        QTimer::singleShot(0, this, [this] {
            updateBackgroundColor();
            reloadContent(true);
        });
    });
    updateBackgroundColor();
}

// Covers the widgets that live as long as the sidebar. What reloadContent rebuilds takes its
// colours at that time and needs no entry here.
void RowDetailSidebarViewController::updateBackgroundColor()
{
    // The sidebar has no fill of its own: what lies behind it shows in both appearances.
    headerDivider_->setStyleSheet(QStringLiteral("background: %1;").arg(colourCSS(NamedColor::separator)));
    headerLabel_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colourCSS(NamedColor::secondaryLabel)));
    emptyText_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colourCSS(NamedColor::secondaryLabel)));
    emptyIcon_->setPixmap(Symbol("rectangle.and.text.magnifyingglass")
                              .pixmap(QSize(28, 28), Palette::shared().color(NamedColor::tertiaryLabel), devicePixelRatioF()));
}

RowDetailSidebarViewController::~RowDetailSidebarViewController()
{
    *alive_ = false;
}

std::shared_ptr<DatabaseTab> RowDetailSidebarViewController::selectedTab() const
{
    return instance_->selectedTab();
}

// Null without a selected tab, and also when the instance has no controller under that tab's id,
// so callers have to check the result.
std::shared_ptr<TableDataController> RowDetailSidebarViewController::dataController() const
{
    const auto tab = selectedTab();
    if (!tab)
        return nullptr;
    const auto &controllers = instance_->tableDataControllers();
    const auto found = controllers.find(tab->id());
    return found == controllers.end() ? nullptr : found->second;
}

// Drops the connections to the former tab first; otherwise changes in a tab no longer selected
// would go on causing reloads here.
void RowDetailSidebarViewController::observeSelectedTab()
{
    for (const auto &connection : std::as_const(tabConnections_))
        disconnect(connection);
    tabConnections_.clear();
    const auto tab = selectedTab();
    observedTab_ = tab.get();
    if (!tab)
        return;
    for (auto signal : {&DatabaseTab::selectedRowDataChanged, &DatabaseTab::selectedRawRowDataChanged,
                        &DatabaseTab::selectedColumnOrderChanged, &DatabaseTab::selectedRowIndexChanged})
        tabConnections_ << connect(tab.get(), signal, this, [this] { scheduleSelectionReload(); });
}

void RowDetailSidebarViewController::scheduleSelectionReload()
{
    // The grid writes several fields when the selection moves: one reload sees them all.
    if (reloadPending_)
        return;
    reloadPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work starts, so a change made during this reload can queue the next
        // one.
        reloadPending_ = false;
        // The row shown, read again (after a save, a live change, a page read anew): its new values
        // show where it was scrolled to, and an edit, save or delete under way keeps its fields and
        // state until it ends. Another row, even at the same place, starts afresh: an edit never
        // carries over to a row it was not typed for.
        const bool sameRow = shownRecord_ && selectedRecord() == shownRecord_;
        // A row without a record key leaves shownRecord_ empty and therefore counts as another row
        // at each reload; its edit state is reset below.
        if (sameRow && (isEditing_ || isSaving_ || isConfirmingDelete_ || isDeleting_))
            return;
        if (!sameRow)
            resetTransientState();
        reloadContent(sameRow);
    });
}

// Resets the flags and typed texts but touches no widget; the reloadContent that follows makes it
// visible. isActionsExpanded_ is left alone, so the section stays open or closed from row to row.
void RowDetailSidebarViewController::resetTransientState()
{
    copiedResetTimer_.stop();
    isEditing_ = false;
    isSaving_ = false;
    isCopied_ = false;
    isConfirmingDelete_ = false;
    isDeleting_ = false;
    editedValues_.clear();
    saveError_.reset();
    deleteError_.reset();
}

// Later calls do nothing, so showing the sidebar again keeps its scroll position and state.
void RowDetailSidebarViewController::loadInitialContent()
{
    if (hasLoadedInitialContent_)
        return;
    hasLoadedInitialContent_ = true;
    reloadContent(false);
}

// Rebuilds everything from the tab's row and the flags, and records which row is now shown for the
// comparison in scheduleSelectionReload. Without row data the empty text appears and shownRecord_
// is cleared, so the next row selected starts afresh.
void RowDetailSidebarViewController::reloadContent(bool preserveScrollOffset)
{
    // Read before the fields are replaced, since the scroll bar may move while its content is
    // rebuilt.
    const int offset = scrollView_->verticalScrollBar()->value();
    const auto tab = selectedTab();
    const DatabaseTab::RowData row = tab && tab->selectedRowData() ? *tab->selectedRowData() : DatabaseTab::RowData();
    shownRecord_ = row.isEmpty() ? std::nullopt : selectedRecord();
    headerContainer_->setVisible(!row.isEmpty());
    scrollView_->setVisible(!row.isEmpty());
    emptyStateStackView_->setVisible(row.isEmpty());
    if (row.isEmpty())
        return;
    rebuildFields(row);
    rebuildActionsSection();
    // The new content needs its size before the offset is set: a scroll bar clamps its value to
    // its range, and with a stale range an offset of 400 could end up smaller.
    scrollView_->widget()->adjustSize();
    if (layout())
        layout()->activate();
    scrollView_->verticalScrollBar()->setValue(preserveScrollOffset ? offset : 0);
    updateHeaderDividerVisibility();
}

void RowDetailSidebarViewController::updateHeaderDividerVisibility()
{
    // With the header 32 high the line lies at y = 31. It is placed on each call because no layout
    // moves it when the width changes.
    headerDivider_->setGeometry(0, headerContainer_->height() - 1, headerContainer_->width(), 1);
    headerDivider_->setVisible(scrollView_->verticalScrollBar()->value() > 1);
}

// The tab's column order decides both order and selection: a column in the order but not in the
// row is skipped, and a row key absent from the order is not shown. Without an order the row's own
// keys are used.
QStringList RowDetailSidebarViewController::orderedKeys(const DatabaseTab::RowData &row) const
{
    const auto tab = selectedTab();
    if (tab && tab->selectedColumnOrder()) {
        QStringList keys;
        for (const QString &name : *tab->selectedColumnOrder())
            if (row.contains(name))
                keys << name;
        return keys;
    }
    return row.keys();
}

// Text for reading, not for typing back: numbers and dates follow the user's locale, dates are in
// local time, and an empty string shows as "(empty)". Fields in edit mode go through editValue
// instead.
QString RowDetailSidebarViewController::displayValue(const QueryRowInfo &info)
{
    if (!info.value)
        return QStringLiteral("NULL");
    const DatabaseValue &value = *info.value;
    switch (value.kind()) {
    case DatabaseValue::Kind::Null:
        return QStringLiteral("NULL");
    case DatabaseValue::Kind::Bool:
        return value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    case DatabaseValue::Kind::Int:
    case DatabaseValue::Kind::Int64:
        return QString::number(value.asInteger());
    case DatabaseValue::Kind::Double:
        return QLocale().toString(value.asDouble(), 'g', QLocale::FloatingPointShortest);
    case DatabaseValue::Kind::String:
    case DatabaseValue::Kind::DecimalString:
    case DatabaseValue::Kind::ObjectID:
        return value.asText().isEmpty() ? QStringLiteral("(empty)") : value.asText();
    case DatabaseValue::Kind::Date:
        return QLocale().toString(value.asDate().toDateTime().toLocalTime(), QLocale::ShortFormat);
    case DatabaseValue::Kind::Data:
        return QString::fromLatin1(value.asData().toBase64());
    case DatabaseValue::Kind::Uuid:
        return value.asUuid().toString(QUuid::WithoutBraces).toUpper();
    case DatabaseValue::Kind::Array:
    case DatabaseValue::Kind::Object:
        // A NaN or infinite number has no JSON form: the value's own text instead.
        return TableCopyFormats::jsonText(value, true).value_or(value.description());
    }
    return value.description();
}

QString RowDetailSidebarViewController::editValue(const QueryRowInfo &info)
{
    if (info.value) {
        if (info.value->kind() == DatabaseValue::Kind::Double)
            return QString::number(info.value->asDouble(), 'g', QLocale::FloatingPointShortest);
        if (info.value->kind() == DatabaseValue::Kind::Date)
            return isoDate(*info.value);
    }
    return displayValue(info);
}

// The alternative held by the result carries its meaning: a QVariant is the value to write, a
// plain QString is the reason for refusing it. Text to be stored must therefore be wrapped in a
// QVariant, or the caller would show it as an error.
RowDetailSidebarViewController::Converted RowDetailSidebarViewController::convertToOriginalType(const QString &text,
                                                                                                const QString &dataType,
                                                                                                const QString &columnName)
{
    // An invalid QVariant stands for null, for text columns too. The comparison is exact and comes
    // before trimming, so "null" or " NULL" in a text column is stored as typed.
    if (text == QLatin1String("NULL") || text.isEmpty())
        return QVariant();
    const QString trimmed = text.trimmed();
    switch (familyOf(dataType)) {
    case TypeFamily::integer: {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        bool ok = false;
        // ok stays false when the pattern fails and becomes false on overflow, so "12.0", "1e3"
        // and 9223372036854775808, one above the largest 64-bit value, are all refused.
        const qlonglong number = whole.match(trimmed).hasMatch() ? trimmed.toLongLong(&ok) : 0;
        if (!ok)
            return QStringLiteral("\"%1\" is not a whole number for %2").arg(text, columnName);
        return QVariant::fromValue(number);
    }
    case TypeFamily::floating: {
        bool ok = false;
        // QString's own reading is locale-free and takes no group separators.
        const double number = trimmed.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return QStringLiteral("\"%1\" is not a number for %2").arg(text, columnName);
        return QVariant(number);
    }
    case TypeFamily::exactDecimal: {
        // The number does not pass through a double, which cannot hold a value such as 0.1
        // exactly.
        const auto plain = DecimalNumber{trimmed}.plainText();
        if (!plain)
            return QStringLiteral("\"%1\" is not a decimal number for %2").arg(text, columnName);
        return QVariant::fromValue(DecimalNumber{*plain});
    }
    case TypeFamily::boolean: {
        const QString lower = trimmed.toLower();
        // Case and outer spaces do not matter, so " TRUE " is true; other words such as "yes" are
        // refused.
        if (lower == QLatin1String("true") || lower == QLatin1String("1"))
            return QVariant(true);
        if (lower == QLatin1String("false") || lower == QLatin1String("0"))
            return QVariant(false);
        return QStringLiteral("\"%1\" is not true or false for %2").arg(text, columnName);
    }
    case TypeFamily::text:
        break;
    }
    // The text as typed, not the trimmed copy, so leading and trailing spaces survive.
    return QVariant(text);
}

// A cached schema decides alone, and a column it does not list counts as editable. Without one,
// both "_id" and "_creationTime" have to be in the row before either is locked; a row with just
// "_id" leaves it editable.
bool RowDetailSidebarViewController::isColumnReadOnly(const QString &column) const
{
    const auto controller = dataController();
    if (const auto schema = controller ? controller->cachedSchema() : std::nullopt) {
        if (const DatabaseSchemaInfo *info = schema->column(column))
            return info->isReadOnly;
        return false;
    }
    // Without a schema, the system columns of schema-less engines are the store's own.
    const auto tab = selectedTab();
    const bool schemaLess = tab && tab->selectedRowData() && tab->selectedRowData()->contains(QStringLiteral("_id")) &&
                            tab->selectedRowData()->contains(QStringLiteral("_creationTime"));
    return schemaLess && (column == QLatin1String("_id") || column == QLatin1String("_creationTime"));
}

void RowDetailSidebarViewController::rebuildFields(const DatabaseTab::RowData &row)
{
    while (QLayoutItem *item = fieldsLayout_->takeAt(0)) {
        if (QWidget *view = item->widget()) {
            // Hidden at once because deleteLater waits for the event loop, and the old fields
            // would otherwise still show beside the new ones.
            view->hide();
            view->deleteLater();
        }
        delete item;
    }
    for (const QString &name : orderedKeys(row)) {
        const QueryRowInfo info = row.value(name);
        const bool editable = isEditing_ && !isColumnReadOnly(name);
        // Typed text comes first, so an edit survives a rebuild, for example after a refused save.
        // An editable field without one shows editValue, a read-only field displayValue.
        const QString text = editable && editedValues_.contains(name) ? editedValues_.value(name)
                                                                      : (editable ? editValue(info) : displayValue(info));
        // Each change goes straight into editedValues_, which outlives the row view; saveChanges
        // reads the map and not the widgets.
        auto *field = new RowDetailFieldRowView(name, info, text, editable, [guard = QPointer(this), name](const QString &value) {
            if (guard)
                guard->editedValues_.insert(name, value);
        });
        fieldsLayout_->addWidget(field);
        field->show();
    }
}

// The flags choose the buttons, with editing tested before delete confirmation. Code that asks for
// the confirmation therefore has to clear isEditing_, as confirmDelete does.
void RowDetailSidebarViewController::rebuildActionsSection()
{
    QLayout *outer = actionsContainerView_->layout();
    while (QLayoutItem *item = outer->takeAt(0)) {
        if (QWidget *view = item->widget()) {
            view->hide();
            // The rebuild is often started by a click on a button of this very section, so
            // deleting it directly would destroy it inside its own handler.
            view->deleteLater();
        }
        delete item;
    }
    messageLabel_ = nullptr;
    // Old buttons may still exist until the event loop deletes them; emptying the list keeps
    // actionButton from finding them.
    currentButtons_.clear();
    auto *section = new QWidget;
    auto *stack = new QVBoxLayout(section);
    stack->setContentsMargins(12, 0, 12, 0);
    stack->setSpacing(5);
    stack->addWidget(new SidebarDisclosureButton(QStringLiteral("ACTIONS"), isActionsExpanded_, [guard = QPointer(this)] {
        if (guard)
            guard->toggleActions();
    }));
    outer->addWidget(section);
    section->show();
    // A collapsed section ends here, with no buttons in currentButtons_ and messageLabel_ null.
    if (!isActionsExpanded_)
        return;
    using Style = SidebarActionButton::Style;
    // Captures the local stack by reference and is called just within this method; the button's
    // own callback holds a guard and the method pointer by value, as it runs later.
    const auto add = [&](const QString &title, std::optional<Symbol> image, Style style, bool enabled,
                         void (RowDetailSidebarViewController::*action)()) {
        auto *button = new SidebarActionButton(title, image, style, enabled, [guard = QPointer(this), action] {
            if (guard)
                (guard.data()->*action)();
        });
        stack->addWidget(button);
        currentButtons_ << button;
    };
    if (isEditing_) {
        // While a save runs both buttons are disabled, so neither a second save nor a cancel can
        // start from here. The delete branch does the same.
        add(isSaving_ ? QStringLiteral("Saving...") : QStringLiteral("Save Changes"), std::nullopt, Style::primary, !isSaving_,
            &RowDetailSidebarViewController::saveChanges);
        add(QStringLiteral("Cancel"), std::nullopt, Style::normal, !isSaving_, &RowDetailSidebarViewController::cancelEditing);
    } else if (isConfirmingDelete_) {
        add(isDeleting_ ? QStringLiteral("Deleting...") : QStringLiteral("Confirm Delete"), std::nullopt, Style::destructivePrimary,
            !isDeleting_, &RowDetailSidebarViewController::executeDelete);
        add(QStringLiteral("Cancel"), std::nullopt, Style::normal, !isDeleting_, &RowDetailSidebarViewController::cancelDelete);
    } else {
        add(QStringLiteral("Edit"), Symbol("pencil.line"), Style::normal, true, &RowDetailSidebarViewController::startEditing);
        add(isCopied_ ? QStringLiteral("Copied!") : QStringLiteral("Copy as JSON"),
            isCopied_ ? Symbol("checkmark") : Symbol("doc.plaintext"), Style::normal, true,
            &RowDetailSidebarViewController::copyRowAsJSON);
        add(QStringLiteral("Delete"), Symbol("trash"), Style::destructive, true, &RowDetailSidebarViewController::confirmDelete);
    }
    // One message at a time: a save error hides a delete error.
    const std::optional<QString> message = saveError_ ? saveError_ : deleteError_;
    if (message) {
        messageLabel_ = new QLabel(*message);
        messageLabel_->setWordWrap(true);
        messageLabel_->setFont(TextStyles::systemFont(11));
        messageLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::shared().isDarkMode() ? "#ff453a" : "#ff3b30"));
        stack->addWidget(messageLabel_);
    }
}

// Reads the layout, so the rows come in display order and those removed by a rebuild but not yet
// deleted are left out.
QList<RowDetailFieldRowView *> RowDetailSidebarViewController::fieldRows() const
{
    QList<RowDetailFieldRowView *> rows;
    for (int i = 0; i < fieldsLayout_->count(); ++i)
        if (auto *row = qobject_cast<RowDetailFieldRowView *>(fieldsLayout_->itemAt(i)->widget()))
            rows << row;
    return rows;
}

QList<SidebarActionButton *> RowDetailSidebarViewController::actionButtons() const
{
    QList<SidebarActionButton *> buttons;
    for (const auto &button : currentButtons_)
        if (button)
            buttons << button;
    return buttons;
}

// Titles change with the state: during a save "Save Changes" is found as "Saving...". The result
// is null for a title not shown now, and the pointer is good until the next rebuild.
SidebarActionButton *RowDetailSidebarViewController::actionButton(const QString &title) const
{
    for (auto *button : actionButtons())
        if (button->text() == title)
            return button;
    return nullptr;
}

void RowDetailSidebarViewController::toggleActions()
{
    isActionsExpanded_ = !isActionsExpanded_;
    reloadContent(true);
}

// A positive delta narrows the sidebar: 300 with a delta of 20 becomes 280 if the bounds allow it.
// At a bound the width stays equal, and neither the model nor onWidthChange_ is called again.
void RowDetailSidebarViewController::handleResizeDrag(double delta)
{
    if (!appViewModel_)
        return;
    const double width = std::max(std::min(appViewModel_->rightSidebarWidth() - delta, maximumWidth), minimumWidth);
    if (width == appViewModel_->rightSidebarWidth())
        return;
    appViewModel_->setRightSidebarWidth(width);
    if (onWidthChange_)
        onWidthChange_(width);
}

// MARK: - Edit, save, delete, copy

void RowDetailSidebarViewController::startEditing()
{
    const auto tab = selectedTab();
    if (!tab || !tab->selectedRowData())
        return;
    // Each editable column starts with its editValue, the same text saveChanges compares against,
    // so an untouched field is not written.
    editedValues_.clear();
    for (auto it = tab->selectedRowData()->cbegin(); it != tab->selectedRowData()->cend(); ++it)
        if (!isColumnReadOnly(it.key()))
            editedValues_.insert(it.key(), editValue(it.value()));
    saveError_.reset();
    deleteError_.reset();
    isConfirmingDelete_ = false;
    // Set before the reload, since rebuildFields reads it to decide which fields can be edited.
    isEditing_ = true;
    reloadContent(true);
}

// Without the map's texts the reload shows the row's stored values again; nothing was written
// before this point.
void RowDetailSidebarViewController::cancelEditing()
{
    editedValues_.clear();
    saveError_.reset();
    isEditing_ = false;
    reloadContent(true);
}

// Yields either the record key to write to or a message to show. The selected index is looked up
// in the modification tracker, and a row without a key is refused rather than addressed by its
// values.
std::variant<DatabaseRecordID, QString> RowDetailSidebarViewController::selectedRowRecordID() const
{
    const auto tab = selectedTab();
    const auto controller = dataController();
    const QString table = tab ? tab->name() : QString();
    // The row as the table-data commits address it: by the exact key its page read with it.
    if (!controller || !tab || !tab->selectedRowIndex())
        return TableKey::noKeyMessage(table);
    const RowIdentity identity = controller->modificationTracker().identityAt(*tab->selectedRowIndex());
    // A new row exists only among the tab's pending changes, which save or discard it.
    if (identity.kind == RowIdentity::Kind::newRow)
        return QStringLiteral("This row is not saved yet: save or discard the table's changes first");
    if (identity.kind != RowIdentity::Kind::key || !identity.recordID)
        return TableKey::noKeyMessage(table);
    return *identity.recordID;
}

// The same lookup with the reason for a refusal dropped, for comparing rows.
std::optional<DatabaseRecordID> RowDetailSidebarViewController::selectedRecord() const
{
    const auto address = selectedRowRecordID();
    if (const auto *id = std::get_if<DatabaseRecordID>(&address))
        return *id;
    return std::nullopt;
}

// Converts the changed fields first and writes afterwards in one update. The first refused field
// ends the save before anything is sent, and edit mode stays on with the typed texts kept.
void RowDetailSidebarViewController::saveChanges()
{
    const auto tab = selectedTab();
    if (!tab || !tab->selectedRowData() || !tab->selectedRawRowData() || !tab->selectedColumnOrder())
        return;
    const auto controller = dataController();
    QVariantMap changes;
    for (auto it = editedValues_.cbegin(); it != editedValues_.cend(); ++it) {
        // The row may have been read again since editing began; a column it no longer holds, or
        // one that is read-only by now, is left out.
        const auto cell = tab->selectedRowData()->constFind(it.key());
        if (cell == tab->selectedRowData()->cend() || isColumnReadOnly(it.key()))
            continue;
        // Compares text, not values: "1.50" over a stored 1.5 counts as a change, while an
        // untouched NULL field still reads "NULL" and is skipped.
        if (it.value() == editValue(*cell))
            continue;
        const DatabaseType engine = instance_->connection()->databaseType();
        Converted converted;
        // An empty text or "NULL" skips this branch, so it becomes null through
        // convertToOriginalType as for the other engines.
        if (engine == DatabaseType::convex && !it.value().isEmpty() && it.value() != QLatin1String("NULL")) {
            // Convex keeps each value's own type: the text goes out as the kind the field holds,
            // and one its number or boolean field cannot read is refused as for every engine.
            std::optional<DatabaseValue> stored = tab->selectedRawRowData()->value(it.key(), std::nullopt);
            // A null in this row tells nothing about the field's kind, so the cached documents are
            // asked for the same field.
            if ((!stored || stored->isNull()) && controller && controller->cachedDocuments())
                stored = TypedCellValue::convexStoredValue(*controller->cachedDocuments(), std::nullopt, it.key());
            converted = TypedCellValue::forConvex(it.key(), it.value(), cell->dataType, stored, true);
        } else {
            converted = convertToOriginalType(it.value(), cell->dataType, it.key());
            // A column of bytes takes back the Base64 its fields show, as the grid's edits do.
            if (const QVariant *value = std::get_if<QVariant>(&converted);
                value && value->isValid() && controller && TypedCellValue::holdsBytes(engine, controller->cachedSchema(), it.key()))
                converted = TypedCellValue::forColumn(engine, controller->cachedSchema(), it.key(), it.value());
        }
        if (const QString *refusal = std::get_if<QString>(&converted)) {
            saveError_ = *refusal;
            reloadContent(true);
            return;
        }
        changes.insert(it.key(), std::get<QVariant>(converted));
    }
    // Nothing differs from the row, so edit mode ends without a write or a refresh.
    if (changes.isEmpty()) {
        isEditing_ = false;
        reloadContent(true);
        return;
    }
    const auto address = selectedRowRecordID();
    if (const QString *refusal = std::get_if<QString>(&address)) {
        saveError_ = *refusal;
        reloadContent(true);
        return;
    }
    // Set and shown before the write starts. It also makes scheduleSelectionReload leave this
    // row's fields alone until the write ends.
    isSaving_ = true;
    saveError_.reset();
    reloadContent(true);
    const auto service = instance_->databaseService();
    const DatabaseRecordID id = std::get<DatabaseRecordID>(address);
    // The write holds its own copies of the key and the changes and shares ownership of the tab,
    // so a selection that moves on cannot redirect it.
    startWrite([service, tab, id, changes]() { return service->updateDocument(tab->name(), tab->databaseSchema(), id, changes); },
               [this](const std::optional<QString> &failure) {
                   isSaving_ = false;
                   // A failure leaves edit mode on and the typed texts in place, so the user can
                   // correct them and save again.
                   if (failure) {
                       saveError_ = failure;
                   } else {
                       isEditing_ = false;
                       editedValues_.clear();
                   }
                   reloadContent(true);
               });
}

// Runs a write and hands its outcome to finish: no value on success, the error's text otherwise.
// The finish callbacks capture the bare this pointer, which is why they run only after the self
// check.
void RowDetailSidebarViewController::startWrite(std::function<QCoro::Task<>()> write,
                                                std::function<void(const std::optional<QString> &)> finish)
{
    // The tab of this moment: a selection that moves meanwhile does not redirect the refresh.
    detach([self = QPointer(this), tab = selectedTab(), write = std::move(write), finish = std::move(finish)]() -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await write();
        } catch (...) {
            failure = localizedDescription(std::current_exception());
        }
        if (self)
            finish(failure);
        // Comes after finish on purpose of order: the flags are cleared by then, so a reload
        // caused by the refresh is not held back as an edit under way. It is posted even if the
        // sidebar is gone, but not after a failure.
        if (!failure && tab)
            NotificationCenter::shared().post(NotificationNames::tableRefresh, nullptr,
                                              {{QStringLiteral("tableName"), tab->name()}, {QStringLiteral("tabID"), tab->id()}});
    });
}

// Deletes nothing yet; it replaces the buttons with "Confirm Delete" and "Cancel". An edit in
// progress is dropped with its typed texts.
void RowDetailSidebarViewController::confirmDelete()
{
    deleteError_.reset();
    saveError_.reset();
    editedValues_.clear();
    isEditing_ = false;
    isConfirmingDelete_ = true;
    reloadContent(true);
}

void RowDetailSidebarViewController::cancelDelete()
{
    deleteError_.reset();
    isConfirmingDelete_ = false;
    reloadContent(true);
}

void RowDetailSidebarViewController::executeDelete()
{
    const auto tab = selectedTab();
    if (!tab || !tab->selectedRawRowData() || !tab->selectedColumnOrder())
        return;
    // The key is looked up at confirmation, not when the question was asked. A refusal keeps the
    // confirm buttons and shows its reason below them.
    const auto address = selectedRowRecordID();
    if (const QString *refusal = std::get_if<QString>(&address)) {
        deleteError_ = *refusal;
        reloadContent(true);
        return;
    }
    isDeleting_ = true;
    deleteError_.reset();
    reloadContent(true);
    const auto service = instance_->databaseService();
    const DatabaseRecordID id = std::get<DatabaseRecordID>(address);
    startWrite([service, tab, id]() { return service->deleteDocument(tab->name(), tab->databaseSchema(), id); },
               [this](const std::optional<QString> &failure) {
                   isDeleting_ = false;
                   // isConfirmingDelete_ stays set, so the error appears under "Confirm Delete"
                   // and the user can try again or cancel.
                   if (failure) {
                       deleteError_ = failure;
                       reloadContent(true);
                       return;
                   }
                   isConfirmingDelete_ = false;
                   if (const auto selected = selectedTab()) {
                       // Clearing the selected data makes the reload below show the empty text
                       // instead of the deleted row.
                       selected->setSelectedRowIndex(std::nullopt);
                       selected->setSelectedRowData(std::nullopt);
                       selected->setSelectedRawRowData(std::nullopt);
                   }
                   reloadContent(false);
               });
}

// Takes the whole row, including keys the column order leaves out of the list, and uses the stored
// values rather than the displayed or typed texts. A cell without a value becomes a JSON null.
void RowDetailSidebarViewController::copyRowAsJSON()
{
    const auto tab = selectedTab();
    if (!tab || !tab->selectedRowData())
        return;
    saveError_.reset();
    deleteError_.reset();
    DatabaseValue::Object object;
    for (auto it = tab->selectedRowData()->cbegin(); it != tab->selectedRowData()->cend(); ++it)
        object.insert(it.key(), it.value().value.value_or(DatabaseValue::null()));
    const auto text = TableCopyFormats::jsonText(DatabaseValue::ofObject(std::move(object)), true);
    // NaN and infinity have no JSON form. The clipboard keeps its former content, and the message
    // uses the save error's place.
    if (!text) {
        saveError_ = QStringLiteral("The row holds a number that JSON cannot represent");
        reloadContent(true);
        return;
    }
    QGuiApplication::clipboard()->setText(*text);
    // The wait starts again with each copy: after copies at 0 s and 1 s, "Copied!" stays until 2.5
    // s. A move to another row ends it early through resetTransientState.
    copiedResetTimer_.stop();
    isCopied_ = true;
    reloadContent(true);
    copiedResetTimer_.start();
}

} // namespace vorn
