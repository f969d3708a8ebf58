/*
 * Lets the user open a table, view or function by typing part of its name. The host owns the
 * search text: typing goes out through setSearchText, and searchTextDidChange() copies the host's
 * value back into the field. CollectionsList filters the connected database's collections by that
 * text and shows them as rows. The focus can stay in the text field because the list receives
 * Return, Up and Down through a key monitor. Choosing a row opens a tab or starts fetching a
 * function's definition, then calls the host's back action and clears the text.
 */
#include "Views/Documents/FloatingActionBar/CommandPalette.h"
#include "Database/UnicodeText.h"

#include "Views/Documents/FloatingActionBar/ModeBarControls.h"

#include "Concurrency/TaskHandle.h"
#include "Drivers/PostgreSQL/PostgreSQLCollectionWrapper.h"
#include "Models/ConnectionInstance.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Shared/GlassBackgroundStyle.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vorn {

namespace {

// Form D splits an accented letter into its base letter and marks; dropping the marks and folding
// the case turns "Café" into "cafe".
QString folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    // Works on UTF-16 units. The halves of a surrogate pair do not count as marks, so characters
    // outside the basic plane pass through this loop.
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing)
            continue;
        kept.append(c);
    }
    return kept.toCaseFolded();
}

// "function" reads Function, "materialized view" Materialized View.
QString capitalizedWords(const QString &text)
{
    QString result = text;
    bool start = true;
    for (QChar &c : result) {
        if (start && c.isLetter())
            c = c.toUpper();
        // Only white space starts a new word, so "read-only" becomes "Read-only".
        start = c.isSpace();
    }
    return result;
}

} // namespace

// --- CommandPalette ---------------------------------------------------------------------------

CommandPalette::CommandPalette(Inputs inputs, QWidget *parent) : QWidget(parent), inputs_(std::move(inputs))
{
    setMaximumWidth(500);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 12, 8);
    row->setSpacing(6);
    field_ = ModeBarControls::textField(QStringLiteral("Open quickly"), 17, this);
    field_->setMinimumWidth(300);
    field_->setText(inputs_.searchText());
    field_->installEventFilter(this);
    row->addWidget(field_, 1);
    ButtonStyle plain;
    plain.name = QStringLiteral("plain");
    plain.fontSize = 16;
    plain.width = 16;
    plain.height = 16;
    plain.fill = [](const ButtonState &) { return QColor(Qt::transparent); };
    plain.labelColor = [](const ButtonState &s) { return std::optional(Palette::color(NamedColor::secondaryLabel, s.dark)); };
    clear_ = new StyledButton(plain, this);
    clear_->setSymbol(Symbol("xmark.circle.fill"));
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setVisible(!field_->text().isEmpty());
    row->addWidget(clear_);
    // textEdited fires for the user's typing and not for setText(), so copying the host's text
    // into the field does not send it back to the host.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) { inputs_.setSearchText(text); });
    // Changes the host's text alone; the field and this button follow in searchTextDidChange().
    connect(clear_, &QAbstractButton::clicked, this, [this] { inputs_.setSearchText(QString()); });
    // One turn later, as the field comes on screen.
    QTimer::singleShot(0, this, &CommandPalette::focusSearchField);
}

void CommandPalette::focusSearchField()
{
    field_->setFocus(Qt::OtherFocusReason);
}

void CommandPalette::searchTextDidChange()
{
    const QString text = inputs_.searchText();
    // After the user's own typing the two are already equal. Setting the text again would throw
    // the cursor to the end and clear the undo history.
    if (field_->text() != text)
        field_->setText(text);
    clear_->setVisible(!text.isEmpty());
}

// Works in two steps: the first Escape empties the search, and one pressed with the search already
// empty goes back, if isBackButtonEnabled and onBack allow it.
void CommandPalette::escape()
{
    if (!inputs_.searchText().isEmpty()) {
        inputs_.setSearchText(QString());
        return;
    }
    if (inputs_.isBackButtonEnabled && inputs_.onBack)
        inputs_.onBack();
}

// Takes plain Escape alone. Return, Up and Down are left to the list's key monitor.
bool CommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            escape();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- CollectionsList --------------------------------------------------------------------------

class CommandPalette::CollectionsList::Row final : public QWidget {
public:
    // The row knows its position but stores no highlight of its own. Painting reads the active and
    // hovered indexes from the list, so moving the highlight needs a repaint and no new rows.
    Row(CollectionsList *list, qsizetype position, const CollectionHandle &item) : QWidget(list), list_(list), position_(position), item_(item)
    {
        setFixedHeight(rowHeight);
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Palette::shared().isDarkMode();
        const QColor secondary = Palette::color(NamedColor::secondaryLabel, dark);
        if (position_ == list_->activeIndex_ || list_->hoveredIndex_ == position_) {
            QPainterPath plate;
            plate.addRoundedRect(QRectF(rect()).adjusted(0, 0.5, 0, -0.5), 10, 10);
            painter.fillPath(plate, Palette::withOpacity(secondary, 0.10));
        }
        const bool view = item_->type() == QLatin1String("view");
        const double icon = view ? 12 : 14;
        const Symbol symbol = view ? Symbol("eye.fill") : Symbol("tablecells");
        // Centres the icon in a column 20 wide that starts at 10: a 12-pixel icon begins at 14 and
        // a 14-pixel one at 13, so names line up for both kinds.
        symbol.draw(painter, QRectF(10 + (20 - icon) / 2, (height() - icon) / 2.0, icon, icon), secondary);
        // The badge, never compressed.
        const QFont caption = TextStyles::font(TextStyle::caption);
        const QFontMetrics captionMetrics(caption);
        const QString badge = capitalizedWords(item_->type());
        // The text gets at least 35 pixels plus 8 of padding: a word 22 wide gives a badge of 43,
        // one 90 wide gives 98.
        const int badgeWidth = std::max(35, captionMetrics.horizontalAdvance(badge)) + 8;
        const QRectF badgeRect(width() - 12 - badgeWidth, (height() - captionMetrics.height() - 8) / 2.0, badgeWidth,
                               captionMetrics.height() + 8);
        painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
        painter.drawRoundedRect(badgeRect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.setFont(caption);
        painter.setPen(secondary);
        painter.drawText(badgeRect, Qt::AlignCenter, badge);
        const QFont body = TextStyles::font(TextStyle::body);
        painter.setFont(body);
        painter.setPen(Palette::color(NamedColor::label, dark));
        // The name starts at 36 and ends 8 pixels before the badge. In a row 400 wide with a
        // 43-pixel badge, the badge starts at 345 and the name is 301 wide, ending at 337. Longer
        // names lose their middle, so both ends stay readable.
        const QRectF nameRect(10 + 20 + 6, 0, badgeRect.left() - 8 - 36, height());
        painter.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(body).elidedText(item_->name(), Qt::ElideMiddle, int(nameRect.width())));
    }
    void enterEvent(QEnterEvent *) override
    {
        list_->hoveredIndex_ = position_;
        list_->repaintRows();
    }
    void leaveEvent(QEvent *) override
    {
        // Clears the index only while it is still this row's, so a hover another row has taken
        // over is kept.
        if (list_->hoveredIndex_ == position_)
            list_->hoveredIndex_.reset();
        list_->repaintRows();
    }
    // Accepting the press makes this row receive the matching release, even if the pointer has
    // moved off it by then.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing outside the row abandons the click.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        // selectActiveItem() works on the active index, so the clicked row must become active
        // first. Nothing may follow that call here, as the host can drop the list during it.
        list_->activeIndex_ = position_;
        list_->selectActiveItem();
    }

private:
    CollectionsList *list_;
    qsizetype position_;
    CollectionHandle item_;
};

CommandPalette::CollectionsList::CollectionsList(Inputs inputs, QWidget *parent) : QWidget(parent), inputs_(std::move(inputs))
{
    setMaximumWidth(500);
    auto *column = new QVBoxLayout(this);
    // The card's padding, and 8 points of space below it.
    column->setContentsMargins(8, 0, 8, 4 + 8);
    column->setSpacing(0);
    auto *header = new QLabel(QStringLiteral("Top matches"), this);
    header->setFont(TextStyles::font(TextStyle::callout));
    header->setContentsMargins(16, 10 + 8, 16, 8);
    Palette::setWidgetColor(header, {QPalette::WindowText}, NamedColor::secondaryLabel);
    column->addWidget(header);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(content_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    scroll_->setWidget(content_);
    // The card's glass shows through the rows.
    content_->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(scroll_);
    column->addSpacing(4);
    if (auto instance = inputs_.instance) {
        // A change of the collections or of the connected database refreshes the rows but passes
        // false, so a highlight the user has moved is not thrown back to the top.
        connect(instance.get(), &ConnectionInstance::collectionsChanged, this, [this] { reload(false); });
        if (auto service = instance->databaseService())
            connect(service.get(), &DatabaseService::connectedDatabaseChanged, this, [this] { reload(false); });
    }
    Palette::repaintOnAppearanceChange(this);
    // Must come after the layout and scroll area are built, because it fills and sizes them.
    reload(true);
}

CommandPalette::CollectionsList::~CollectionsList() = default;

// Folds both sides and looks for a substring, so "resume" finds "Résumé_2024".
bool CommandPalette::CollectionsList::matches(const QString &name, const QString &text)
{
    return folded(name).contains(folded(text));
}

// Computes the matches from the instance's current state on each call instead of from shown_. A
// missing instance, service or entry for the connected database gives an empty list, which hides
// the card. Without search text the whole stored list is returned in its own order.
QList<CollectionHandle> CommandPalette::CollectionsList::filteredCollections() const
{
    const auto instance = inputs_.instance;
    if (!instance || !instance->databaseService())
        return {};
    const DatabaseHandle database = instance->databaseService()->connectedDatabase();
    const QString key = database ? database->name() : QString();
    const auto found = instance->collections().constFind(key);
    if (found == instance->collections().constEnd())
        return {};
    const QString text = inputs_.searchText();
    if (text.isEmpty())
        return *found;
    QList<CollectionHandle> kept;
    for (const auto &item : *found)
        if (matches(item->name(), text))
            kept.append(item);
    UnicodeText::moveExactMatchesFirst(kept, text, [](const CollectionHandle &c) { return c->name(); });
    return kept;
}

// Recomputes the matches and brings rows, visibility, highlight and key monitor in line with them.
// shown_ has to be replaced first, because the later steps read it.
void CommandPalette::CollectionsList::reload(bool resetActive)
{
    // Noted before shown_ is overwritten: a list that was empty and now has matches starts with
    // its first row highlighted, even when resetActive is false.
    const bool wasShown = !shown_.isEmpty();
    shown_ = filteredCollections();
    rebuildRows();
    setVisible(!shown_.isEmpty());
    if (resetActive || !wasShown)
        resetActiveIndex();
    updateMonitor();
}

void CommandPalette::CollectionsList::rebuildRows()
{
    // Deletion is deferred in case a row is still inside one of its event handlers when the
    // rebuild happens.
    for (QWidget *row : std::as_const(rows_))
        row->deleteLater();
    rows_.clear();
    // The hovered position belonged to the old rows and could point at a different item now.
    hoveredIndex_.reset();
    for (qsizetype i = 0; i < shown_.size(); ++i) {
        auto *row = new Row(this, i, shown_.at(i));
        row->setParent(content_);
        rowsLayout_->addWidget(row);
        rows_.append(row);
    }
    // The list grows with its rows up to maximumListHeight and scrolls beyond that.
    scroll_->setFixedHeight(int(std::min<qsizetype>(shown_.size() * rowHeight, maximumListHeight)));
    updateGeometry();
}

void CommandPalette::CollectionsList::updateMonitor()
{
    // Only while the card shows matches: with none, Return, Up and Down reach other handlers.
    if (shown_.isEmpty()) {
        monitor_.reset();
        return;
    }
    // An existing monitor is kept, so repeated reloads do not install a second one. It may capture
    // this because the list owns it.
    if (!monitor_)
        monitor_ = std::make_unique<KeyDownMonitor>([this](const QKeyEvent &event, QObject *target) { return handleKey(event, target); });
}

// The monitor can see keys meant for other places. The key counts when its target is a widget in
// this list's own active window, the list is visible, and the selected tab is the one the palette
// belongs to. The widget test must come before the cast below it.
bool CommandPalette::CollectionsList::isKeyboardEventForHostingWindow(const QKeyEvent &, QObject *target) const
{
    auto *hosting = window();
    if (!hosting || !isVisible() || !target || !target->isWidgetType())
        return false;
    if (static_cast<QWidget *>(target)->window() != hosting || !hosting->isActiveWindow())
        return false;
    const auto instance = inputs_.instance;
    return instance && instance->selectedTab() && instance->selectedTab()->id() == inputs_.tabID;
}

// Returns true for keys it has used. The matches are computed again here, so with none left the
// key goes on to other handlers even if the rows have not been reloaded yet.
bool CommandPalette::CollectionsList::handleKey(const QKeyEvent &event, QObject *target)
{
    if (!isKeyboardEventForHostingWindow(event, target) || filteredCollections().isEmpty())
        return false;
    // No test of the modifiers: Shift-Return and Ctrl-Down act as the plain keys.
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: selectActiveItem(); return true;
    case Qt::Key_Up: moveUp(); return true;
    case Qt::Key_Down: moveDown(); return true;
    default: return false;
    }
}

void CommandPalette::CollectionsList::moveDown()
{
    // Stops at the last row instead of wrapping: with 3 rows and index 2, min(3, 2) is 2 and
    // nothing changes.
    const qsizetype next = std::min(activeIndex_ + 1, shown_.size() - 1);
    if (next == activeIndex_)
        return;
    activeIndex_ = next;
    scrollToActiveIndex();
    repaintRows();
}

void CommandPalette::CollectionsList::moveUp()
{
    // Stops at the first row: from index 0, max(-1, 0) stays 0.
    const qsizetype next = std::max<qsizetype>(activeIndex_ - 1, 0);
    if (next == activeIndex_)
        return;
    activeIndex_ = next;
    scrollToActiveIndex();
    repaintRows();
}

// Repaints even when the index was already 0, since the rows may have just been rebuilt.
void CommandPalette::CollectionsList::resetActiveIndex()
{
    activeIndex_ = 0;
    scrollToActiveIndex();
    repaintRows();
}

void CommandPalette::CollectionsList::scrollToActiveIndex()
{
    if (activeIndex_ < 0 || activeIndex_ >= rows_.size())
        return;
    auto *bar = scroll_->verticalScrollBar();
    // Puts the middle of the active row at the middle of the visible area. If rowHeight were 40
    // and the list 200 high, row 10 would give 10 * 40 + 20 - 100 = 320.
    const int centre = int(activeIndex_ * rowHeight + rowHeight / 2) - scroll_->height() / 2;
    // Near the ends the row cannot be centred, so the value is held to the bar's range. The inner
    // max keeps the upper bound from falling below the lower one, which std::clamp requires.
    bar->setValue(std::clamp(centre, bar->minimum(), std::max(bar->minimum(), bar->maximum())));
}

void CommandPalette::CollectionsList::repaintRows()
{
    for (QWidget *row : std::as_const(rows_))
        row->update();
}

// Opens the active item first, then goes back, then clears the search text. The order matters
// because the active index refers to the list as filtered by the current text.
void CommandPalette::CollectionsList::selectActiveItem()
{
    const QList<CollectionHandle> items = filteredCollections();
    // The matches were read anew and may be fewer than when the index was set; an index past the
    // end selects nothing.
    if (activeIndex_ < 0 || activeIndex_ >= items.size())
        return;
    const CollectionHandle item = items.at(activeIndex_);
    const QString type = item->type();
    // The function editor needs the oid, which comes from this wrapper type. A function or
    // procedure held in another type gives null here and opens as an ordinary tab.
    const auto *function = dynamic_cast<const PostgreSQLCollectionWrapper *>(item.get());
    if ((type == QLatin1String("function") || type == QLatin1String("procedure")) && function)
        openFunction(function->name(), function->oid(), function->schema());
    else if (auto instance = inputs_.instance)
        instance->createNewTab(item->name(), std::nullopt, std::nullopt, item->schema());
    const auto setSearchText = inputs_.setSearchText;
    if (inputs_.onBack)
        inputs_.onBack();
    // The host may have dropped the list by now; the text is the host's.
    if (setSearchText)
        setSearchText(QString());
}

// Fetches the definition in the background and opens an editor tab when it arrives. The coroutine
// captures values and not this, because the caller goes on to close the palette while the fetch
// may still be running.
void CommandPalette::CollectionsList::openFunction(const QString &name, const QString &oid, const std::optional<QString> &schema)
{
    const auto instance = inputs_.instance;
    if (!instance)
        return;
    // Becomes null if the window is destroyed during the fetch; the warning then has no parent and
    // blocks the application instead of one window.
    QPointer<QWidget> alertParent(window());
    detach([instance, name, oid, schema, alertParent]() -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            const QString definition = co_await instance->databaseService()->getFunctionDefinition(oid);
            instance->createFunctionEditorTab(name, definition, oid, schema);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return;
        // The palette is gone by now; the user still learns why no tab opened.
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Error"),
                                    QStringLiteral("Failed to open function: ") + localizedDescription(failure),
                                    QMessageBox::Ok, alertParent.data());
        // open() returns at once, so no code here is left to delete the box; it deletes itself
        // when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(alertParent ? Qt::WindowModal : Qt::ApplicationModal);
        box->open();
    });
}

void CommandPalette::CollectionsList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // The bottom inset is the 8 points of space below the card plus half a pixel for the outline.
    // In a widget 200 high the card runs from 0.5 to 191.5. The 8 must match the second part of
    // the layout's bottom margin.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -8.5);
    GlassBackgroundStyle{16}.paint(painter, card, dark);
    painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, 16, 16);
}

bool CommandPalette::CollectionsList::eventFilter(QObject *watched, QEvent *event)
{
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
