/*
 * Runs the filter bar: it holds the list of conditions, shows one row view per condition, and
 * reports edits, height changes and the finished query through the host's callbacks. The host
 * feeds it through update(); a row's event comes back with the row's index, changes conditions_,
 * refreshes the buttons and then tells the host. Each row's handlers capture their index, so
 * adding, removing or resetting conditions must rebuild the rows. Showing and closing change one
 * flag, which resolvedHeight() and layoutContent() read, so it has to be set before they run. A
 * toggle may also arrive as a notification, matched by window and tab.
 */
#include "Views/Documents/TabContent/FilterBuilder/FilterBuilderWidget.h"

#include "Platform/NotificationCenter.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// These have to agree with the widgets: FilterBuilderRowView fixes its height at 28, the rows
// layout uses rowGap as its spacing, and the padding is 8 above, where layoutContent() places the
// content, plus 8 below.
constexpr double rowHeight = 28;
constexpr double rowGap = 8;
constexpr double verticalPadding = 16;

// Decides both whether Apply is enabled and whether update() opens a closed bar; one complete
// condition among several is enough for either.
bool isComplete(const FilterCondition &condition)
{
    // The field alone completes a null test; the others need a value that is not blank.
    if (condition.field.isEmpty())
        return false;
    if (condition.filterOperator == FilterOperator::isNull || condition.filterOperator == FilterOperator::isNotNull)
        return true;
    return !condition.value.trimmed().isEmpty();
}

} // namespace

FilterBuilderWidget::FilterBuilderWidget(QWidget *parent)
    : FilterBuilderFlippedView(parent), scrollView_(new QScrollArea(this)), documentView_(new FilterBuilderFlippedView),
      contentStack_(new QWidget(documentView_)), rowsStack_(new QWidget(contentStack_)),
      rowsLayout_(new QVBoxLayout(rowsStack_)), divider_(new FilterBuilderDragDivider(contentStack_)),
      valueFieldWidth_(loadPersistedValueFieldWidth()), applyButton_(new FilterBuilderPrimaryButton(QStringLiteral("Apply"))),
      addButton_(new FilterBuilderAddButton), clearButton_(new FilterBuilderClearButton)
{
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document's size is set by hand in layoutContent(), which also collapses it while the bar
    // is closed.
    scrollView_->setWidgetResizable(false);
    scrollView_->setAutoFillBackground(false);
    scrollView_->viewport()->setAutoFillBackground(false);
    scrollView_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Hands documentView_, created without a parent, to the scroll area. The call also switches
    // the document's automatic background fill on, so switching it off has to come afterwards.
    scrollView_->setWidget(documentView_);
    // A wheel without a sideways axis scrolls the clipped end of a wide bar into view.
    scrollView_->viewport()->installEventFilter(this);
    // The scroll area fills its document with the window colour; the bar shows what is behind it.
    documentView_->setAutoFillBackground(false);

    auto *content = new QHBoxLayout(contentStack_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(14);
    content->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(int(rowGap));
    rowsLayout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *actions = new QWidget(contentStack_);
    auto *actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(0);
    // The three buttons were created without a parent; adding them to this layout makes them
    // children of the actions widget.
    actionsLayout->addWidget(applyButton_, 0, Qt::AlignTop);
    actionsLayout->addSpacing(10);
    actionsLayout->addWidget(addButton_, 0, Qt::AlignTop);
    actionsLayout->addWidget(clearButton_, 0, Qt::AlignTop);
    content->addWidget(rowsStack_, 0, Qt::AlignTop);
    content->addWidget(divider_, 0, Qt::AlignTop);
    content->addWidget(actions, 0, Qt::AlignTop);

    applyButton_->onActivate = [guard = QPointer(this)] {
        if (guard)
            guard->applyCurrentFilter();
    };
    addButton_->onActivate = [guard = QPointer(this)] {
        if (guard)
            guard->addFilterRow();
    };
    clearButton_->onActivate = [guard = QPointer(this)] {
        if (guard)
            guard->clearFilters();
    };
    divider_->onDrag = [guard = QPointer(this)](double delta) {
        if (guard)
            guard->handleDividerDrag(delta);
    };
    // Saved once when the drag ends, not on each step. The value is the width the user chose, even
    // if layoutContent() is showing the fields narrower at the moment.
    divider_->onDragEnd = [guard = QPointer(this)] {
        if (guard)
            QSettings().setValue(valueFieldWidthKey, guard->valueFieldWidth_);
    };
    divider_->hide();
    // Sets the buttons and the collapsed geometry before the first update() from the host arrives.
    updateActions();
    layoutContent();

    // The notification may be meant for another window or tab, so the handler does the matching
    // itself.
    NotificationCenter::shared().addObserver(NotificationNames::toggleFilterBuilder, nullptr, this,
                                             [this](const NotificationCenter::Notification &notification) {
                                                 handleToggleFilterBuilder(notification.userInfo, notification.object);
                                             });
}

// A missing or non-numeric setting converts to 0 and, like a negative one, gives the default. A
// positive value outside the limits is pulled to the nearer limit instead of being discarded.
double FilterBuilderWidget::loadPersistedValueFieldWidth()
{
    const double stored = QSettings().value(valueFieldWidthKey).toDouble();
    if (stored > 0)
        return std::clamp(stored, minimumValueFieldWidth, maximumValueFieldWidth);
    return defaultValueFieldWidth;
}

QWidget *FilterBuilderWidget::hostingWindow() const
{
    return windowOf(this);
}

// Turns the columns into strings that update() can compare to detect a change. A column with index
// 0, name id, type int4 and no format becomes "0|id|int4|"; an absent format and an empty one
// therefore count as equal.
QStringList FilterBuilderWidget::fallbackSignature(const QList<QueryColumnInfo> &columns)
{
    QStringList signature;
    for (const QueryColumnInfo &column : columns)
        signature << QString::number(column.index) + QLatin1Char('|') + column.name + QLatin1Char('|') + column.dataType +
                         QLatin1Char('|') + column.format.value_or(QString());
    return signature;
}

// Three conditions take 28 * 3 + 8 * 2 + 16 = 116 and one takes 44. An empty list counts as one
// row, so an open bar does not shrink below 44; a closed one is 0 high.
double FilterBuilderWidget::resolvedHeight() const
{
    if (!showFilterBuilder_)
        return 0;
    const double n = std::max<qsizetype>(conditions_.size(), 1);
    return std::max(std::ceil(rowHeight * n + rowGap * (n - 1) + verticalPadding), 0.0);
}

QSize FilterBuilderWidget::sizeHint() const
{
    // The 20 is the 10-pixel margin left and right of the content, the same figure layoutContent()
    // uses.
    return QSize(contentStack_->sizeHint().width() + 20, int(resolvedHeight()));
}

// Differences under half a pixel are swallowed unless forced, which spares the host needless
// layout passes. The height is remembered even when no callback is set.
void FilterBuilderWidget::reportHeightIfNeeded(bool force)
{
    const double height = resolvedHeight();
    if (!force && std::abs(lastReportedHeight_ - height) < 0.5)
        return;
    lastReportedHeight_ = height;
    if (callbacks_.onHeightChanged)
        callbacks_.onHeightChanged(height);
}

// Schema columns win. Without them the query's result columns are converted, so that fields can
// still be picked: positions count from 1, the data type stands in for a missing format, and each
// is marked nullable.
QList<DatabaseSchemaInfo> FilterBuilderWidget::filterableColumns() const
{
    if (!columns_.isEmpty())
        return columns_;
    QList<DatabaseSchemaInfo> list;
    for (qsizetype i = 0; i < fallbackColumns_.size(); ++i) {
        const QueryColumnInfo &column = fallbackColumns_.at(i);
        DatabaseSchemaInfo info;
        info.ordinalPosition = i + 1;
        info.columnName = column.name;
        info.dataType = column.dataType;
        info.formatType = column.format.value_or(column.dataType);
        info.isNullable = QStringLiteral("YES");
        list << info;
    }
    return list;
}

// An empty name when no columns are known yet; syncInitialFieldIfNeeded() fills it in later for
// the first condition.
QString FilterBuilderWidget::defaultColumnName() const
{
    const auto columns = filterableColumns();
    return columns.isEmpty() ? QString() : columns.first().columnName;
}

FilterCondition FilterBuilderWidget::freshCondition(FilterConjunction conjunction) const
{
    return FilterCondition(conjunction, defaultColumnName(), FilterOperator::equals, QString());
}

// Fills in the first condition alone, and just if its field is blank, so a field already chosen is
// kept. It changes the data without touching the row views: both callers run syncRows() afterwards
// to show it.
void FilterBuilderWidget::syncInitialFieldIfNeeded()
{
    if (filterableColumns().isEmpty() || conditions_.isEmpty() || !conditions_.first().field.isEmpty())
        return;
    conditions_.first().field = defaultColumnName();
    if (callbacks_.onConditionsChange)
        callbacks_.onConditionsChange(conditions_);
}

// A forced call replaces the row views; otherwise the existing ones are refreshed in place, which
// keeps the caret and focus in the value field. The refresh is right only while the count and
// order are unchanged, because the handlers keep the index they were built with.
void FilterBuilderWidget::syncRows(bool forceRebuild)
{
    const auto columns = filterableColumns();
    if (forceRebuild) {
        for (FilterBuilderRowView *row : std::as_const(rowViews_)) {
            // deleteLater() leaves the row alive until control returns to the event loop. Taking
            // it out of the layout and hiding it now keeps it from showing or being measured
            // together with its replacements.
            rowsLayout_->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        rowViews_.clear();
        for (int i = 0; i < conditions_.size(); ++i) {
            auto *row = new FilterBuilderRowView(rowsStack_);
            row->update(conditions_.at(i), i == 0, columns);
            QPointer guard(this);
            row->onDelete = [guard, i] {
                // The row goes later (deleteLater), so this press may finish on it.
                if (guard)
                    guard->deleteRow(i);
            };
            // The index is that of the condition at build time. If condition 1 of three were
            // removed without a rebuild, the last row would still report 2, where no condition is
            // left.
            row->onFieldSelect = [guard, i](const QString &field) {
                if (guard)
                    guard->updateCondition(i, [&](FilterCondition &c) { c.field = field; });
            };
            row->onOperatorSelect = [guard, i](FilterOperator filterOperator) {
                if (guard)
                    guard->updateCondition(i, [&](FilterCondition &c) { c.filterOperator = filterOperator; });
            };
            // Typing takes its own path, which does not refresh the rows: the field already shows
            // the text.
            row->onValueChange = [guard, i](const QString &value) {
                if (guard)
                    guard->updateConditionValue(i, value);
            };
            row->onSubmit = [guard] {
                if (guard)
                    guard->applyCurrentFilter();
            };
            // Starts from the user's width; layoutContent() at the end narrows the fields again if
            // the bar lacks room.
            row->setValueFieldWidth(valueFieldWidth_);
            rowsLayout_->addWidget(row);
            row->show();
            rowViews_ << row;
        }
    } else {
        // Bounded by the shorter list, so an in-place refresh cannot read past either one.
        for (int i = 0; i < std::min(conditions_.size(), rowViews_.size()); ++i)
            rowViews_.at(i)->update(conditions_.at(i), i == 0, columns);
    }
    divider_->setVisible(!rowViews_.isEmpty());
    layoutContent();
}

// False for an empty list, so Apply stays disabled without conditions.
bool FilterBuilderWidget::hasValidCondition() const
{
    return std::any_of(conditions_.begin(), conditions_.end(), isComplete);
}

// Depends on the content of conditions_ and must follow each change to it.
void FilterBuilderWidget::updateActions()
{
    applyButton_->setControlEnabled(hasValidCondition());
    addButton_->setControlEnabled(conditions_.size() < maximumConditions);
}

void FilterBuilderWidget::focusFirstRowAfterDelay()
{
    // The rows are looked up when the timer fires, not when it starts, so a rebuild within the 250
    // ms does no harm. With this widget as the context object, Qt drops the call if the widget is
    // destroyed first.
    QTimer::singleShot(250, this, [this] {
        if (!rowViews_.isEmpty())
            rowViews_.first()->focusValueField();
    });
}

void FilterBuilderWidget::showBuilder()
{
    if (showFilterBuilder_)
        return;
    showFilterBuilder_ = true;
    prepareOpenedRows();
    announceStateChange();
}

// Expects showFilterBuilder_ to be set already, since the layout pass inside syncRows() collapses
// a closed bar. The default field is filled in first so that the rows display it, and the rows are
// rebuilt just when their number no longer matches the conditions.
void FilterBuilderWidget::prepareOpenedRows()
{
    syncInitialFieldIfNeeded();
    syncRows(rowViews_.size() != conditions_.size());
    updateActions();
    focusFirstRowAfterDelay();
}

// Serves opening and closing alike. The height is forced out, so the host hears it even if it
// equals the last one reported; for a closed bar that is 0.
void FilterBuilderWidget::announceStateChange()
{
    if (callbacks_.onLayoutInvalidated)
        callbacks_.onLayoutInvalidated();
    reportHeightIfNeeded(true);
    layoutContent();
}

void FilterBuilderWidget::handleToggleFilterBuilder(const QVariantMap &userInfo, const void *object)
{
    const QWidget *window = hostingWindow();
    const QVariant tab = userInfo.value(QStringLiteral("tabID"));
    // Reacts just when the notification names this widget's window and its tab. The type is
    // checked before the conversion because QVariant would also turn a string into a QUuid; a bar
    // without a window or tab ignores the toggle.
    if (!window || object != static_cast<const void *>(window) || !tabID_ || tab.typeId() != QMetaType::QUuid ||
        tab.toUuid() != *tabID_)
        return;
    showFilterBuilder_ = !showFilterBuilder_;
    if (showFilterBuilder_)
        prepareOpenedRows();
    announceStateChange();
}

// The flag drops first, so the height and layout passes see a closed bar, and the notification
// goes out after them. Without a window or a tab id nothing is posted; closing an already closed
// bar does nothing.
void FilterBuilderWidget::closeBuilder(bool postCloseNotification)
{
    if (!showFilterBuilder_)
        return;
    showFilterBuilder_ = false;
    announceStateChange();
    if (postCloseNotification && hostingWindow() && tabID_)
        NotificationCenter::shared().post(NotificationNames::filterBuilderDidClose, hostingWindow(),
                                          {{QStringLiteral("tabID"), *tabID_}});
}

void FilterBuilderWidget::update(QList<DatabaseSchemaInfo> columns, QList<QueryColumnInfo> fallbackColumns, QUuid tabID,
                                     QList<FilterCondition> conditions, Callbacks callbacks)
{
    // The id and callbacks are stored before anything else, because filling in the default field
    // below may already call onConditionsChange.
    tabID_ = tabID;
    callbacks_ = std::move(callbacks);
    // Compared before the lists are moved from. An unchanged set of columns leaves the rows in
    // place, so a routine refresh does not interrupt typing.
    const bool columnsChanged = columns != columns_ || fallbackSignature(fallbackColumns) != fallbackSignature(fallbackColumns_);
    if (columnsChanged) {
        columns_ = std::move(columns);
        fallbackColumns_ = std::move(fallbackColumns);
    }
    const bool conditionsChanged = conditions != conditions_;
    if (conditionsChanged)
        conditions_ = std::move(conditions);
    if (columnsChanged)
        syncInitialFieldIfNeeded();
    // A complete condition from the host (a tab opened on a foreign key) opens the bar quietly.
    if (hasValidCondition() && !showFilterBuilder_)
        showFilterBuilder_ = true;
    // New columns force a rebuild, as does a changed number of conditions. Conditions that changed
    // only in content are written into the existing rows.
    syncRows(columnsChanged || rowViews_.size() != conditions_.size());
    updateActions();
    reportHeightIfNeeded(columnsChanged || conditionsChanged);
    layoutContent();
}

void FilterBuilderWidget::addFilterRow()
{
    // Checked here as well as in updateActions(), so the limit holds for callers other than the
    // button.
    if (conditions_.size() >= maximumConditions)
        return;
    conditions_ << freshCondition(FilterConjunction::andClause);
    rowsChanged();
}

// For changes in the number of conditions. Rows and buttons are brought up to date before the host
// is told, so a callback that looks at the bar sees the new state; the height comes last.
void FilterBuilderWidget::rowsChanged()
{
    syncRows(true);
    updateActions();
    if (callbacks_.onConditionsChange)
        callbacks_.onConditionsChange(conditions_);
    if (callbacks_.onLayoutInvalidated)
        callbacks_.onLayoutInvalidated();
    reportHeightIfNeeded(true);
}

// Leaves one blank condition on the default column and applies at once, without waiting for Apply.
// The layout and height reports are left to the callers: clearFilters() makes them itself,
// deleteRow() through closeBuilder().
void FilterBuilderWidget::resetToFreshCondition()
{
    conditions_ = {freshCondition(FilterConjunction::whereClause)};
    syncRows(true);
    updateActions();
    if (callbacks_.onConditionsChange)
        callbacks_.onConditionsChange(conditions_);
    if (callbacks_.onApplyFilter)
        callbacks_.onApplyFilter(QString());
}

void FilterBuilderWidget::clearFilters()
{
    resetToFreshCondition();
    if (callbacks_.onLayoutInvalidated)
        callbacks_.onLayoutInvalidated();
    reportHeightIfNeeded(true);
}

void FilterBuilderWidget::deleteRow(int index)
{
    if (index < 0 || index >= conditions_.size())
        return;
    // With several conditions one is dropped and the bar stays open. Deleting the last one resets
    // it to a fresh condition, so the list does not become empty, and then closes the bar with a
    // notification.
    if (conditions_.size() > 1) {
        conditions_.removeAt(index);
        rowsChanged();
        return;
    }
    resetToFreshCondition();
    closeBuilder(true);
}

// The change is made on a copy and compared, so choosing the value already set causes no refresh
// and no callback. The number of conditions stays the same, which is why refreshing the rows in
// place is enough. An index out of range is ignored.
void FilterBuilderWidget::updateCondition(int index, const std::function<void(FilterCondition &)> &mutate)
{
    if (index < 0 || index >= conditions_.size())
        return;
    FilterCondition changed = conditions_.at(index);
    mutate(changed);
    if (changed == conditions_.at(index))
        return;
    conditions_[index] = changed;
    syncRows(false);
    updateActions();
    if (callbacks_.onConditionsChange)
        callbacks_.onConditionsChange(conditions_);
}

// Runs for each edit of the text. It leaves the rows alone but does update the buttons, since the
// first visible character can complete a condition and enable Apply.
void FilterBuilderWidget::updateConditionValue(int index, const QString &value)
{
    if (index < 0 || index >= conditions_.size() || conditions_.at(index).value == value)
        return;
    conditions_[index].value = value;
    updateActions();
    if (callbacks_.onConditionsChange)
        callbacks_.onConditionsChange(conditions_);
}

// Reached from the Apply button and from Return in a value field. The full list goes to
// generateFilterQuery, incomplete conditions included; if either callback is missing nothing
// happens.
void FilterBuilderWidget::applyCurrentFilter()
{
    if (callbacks_.generateFilterQuery && callbacks_.onApplyFilter)
        callbacks_.onApplyFilter(callbacks_.generateFilterQuery(conditions_));
}

void FilterBuilderWidget::handleDividerDrag(double delta)
{
    // Each step is added to the width reached so far and held within the limits. At a limit a
    // further outward step changes nothing, so the relayout and the callback are skipped.
    const double width = std::clamp(valueFieldWidth_ + delta, minimumValueFieldWidth, maximumValueFieldWidth);
    if (width == valueFieldWidth_)
        return;
    valueFieldWidth_ = width;
    for (FilterBuilderRowView *row : std::as_const(rowViews_))
        row->setValueFieldWidth(width);
    layoutContent();
    if (callbacks_.onLayoutInvalidated)
        callbacks_.onLayoutInvalidated();
}

// Sizes everything by hand: the scroll view fills the widget, the rows are measured, and the
// document is made wide enough to scroll if the content does not fit. It needs a current
// rowViews_, so syncRows() calls it last.
void FilterBuilderWidget::layoutContent()
{
    scrollView_->setGeometry(rect());
    if (!showFilterBuilder_) {
        documentView_->resize(0, 0);
        return;
    }
    // A tab narrower than the bar's content takes value-field width back first, down to the
    // field's minimum (the user's width stays as set); what still does not fit scrolls sideways.
    const auto measure = [this](double valueWidth) {
        // The order matters: the rows take their width first, their stack is sized from them, the
        // divider copies that height, and only then can the whole content be measured. The minimum
        // of 1 covers a stack without rows.
        for (FilterBuilderRowView *row : std::as_const(rowViews_))
            row->setValueFieldWidth(valueWidth);
        rowsStack_->adjustSize();
        divider_->setFixedHeight(std::max(rowsStack_->sizeHint().height(), 1));
        contentStack_->adjustSize();
        return contentStack_->sizeHint();
    };
    QSize fit = measure(valueFieldWidth_);
    // With 950 of content in a bar 900 wide the overflow is 950 + 20 - 900 = 70, so a field width
    // of 200 is measured again at 130, or at the minimum if that is larger. valueFieldWidth_
    // itself is not changed, so the fields widen again when the bar does.
    if (const int overflow = fit.width() + 20 - width(); overflow > 0 && valueFieldWidth_ > minimumValueFieldWidth)
        fit = measure(std::max(minimumValueFieldWidth, valueFieldWidth_ - overflow));
    contentStack_->setGeometry(10, 8, fit.width(), fit.height());
    // At least as wide as the bar and exactly as high, so the scroll range can only be horizontal.
    documentView_->resize(std::max(width(), fit.width() + 20), height());
}

bool FilterBuilderWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scrollView_->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // The policy keeps this bar out of sight, but it still holds the scroll range; its maximum
        // is 0 when everything fits.
        QScrollBar *sideways = scrollView_->horizontalScrollBar();
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        // Pixel deltas are preferred where the device sends them, and the horizontal axis where it
        // is not zero. Otherwise a wheel notch of 120 becomes 40 pixels: a notch of -120 on the
        // vertical axis gives -40, and subtracting that moves the view 40 to the right. setValue()
        // keeps the result within the range.
        const int delta = !pixels.isNull() ? (pixels.x() ? pixels.x() : pixels.y())
                                           : (angle.x() ? angle.x() : angle.y()) * 40 / 120;
        if (sideways->maximum() > 0 && delta != 0)
            sideways->setValue(sideways->value() - delta);
        // The height never scrolls.
        return true;
    }
    return FilterBuilderFlippedView::eventFilter(watched, event);
}

void FilterBuilderWidget::resizeEvent(QResizeEvent *event)
{
    FilterBuilderFlippedView::resizeEvent(event);
    // The available width decides how far the value fields are narrowed, so each resize measures
    // again.
    layoutContent();
}

} // namespace vorn
