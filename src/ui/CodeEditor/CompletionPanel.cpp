/*
 * Sorts an arriving list, picks its selected item, sizes and places the panel, fills the rows and
 * the documentation pane, and then lets refinements replace items one by one. The list and the
 * selected item's id are the shared state: the model and the measuring methods read them afresh,
 * so a change to the list has to be followed by resizePanel() and reload(). Sizing is pure
 * arithmetic in geometry(), fed by measurements of the items. While the panel is shown, an
 * application-wide event filter watches for presses outside it.
 */
#include "CodeEditor/CompletionPanel.h"

#include "CodeEditor/CompletionCellView.h"
#include "CodeEditor/CompletionContainerView.h"
#include "CodeEditor/CompletionDocumentationView.h"
#include "Concurrency/TaskHandle.h"
#include "Shared/TextStyles.h"
#include "Shared/WindowEnvironment.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <memory>

namespace vorn {

namespace {

// The container paints the panel's surface; nothing on it paints a background of its own.
void clearBackground(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    widget->setPalette(palette);
    widget->setAutoFillBackground(false);
}

} // namespace

// The rows of the panel's current list; the cells read the items from the panel.
class CompletionListModel final : public QAbstractListModel {
public:
    explicit CompletionListModel(const CompletionPanel *panel) : panel_(panel) {}
    // The list is flat, so a valid parent, which is a row, has no rows of its own.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(panel_->completions().items.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const CompletionItem *item = panel_->itemAt(index.row());
        if (!item || role != Qt::DisplayRole)
            return {};
        return item->filterText.isEmpty() ? item->insertText : item->filterText;
    }
    // The items live in the panel and have already changed when this is called. The reset makes
    // the view query them again and drop the widgets set on its old rows.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const CompletionPanel *panel_;
};

bool sortTextLess(const QString &a, const QString &b)
{
    // Composing first makes "é" equal to "e" plus U+0301. Comparing UCS-4 rather than UTF-16
    // matters beyond U+FFFF: the surrogates of U+1F600 begin with D83D and would sort before
    // U+FF01.
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

double estimatedTextWidth(const CompletionItem &item)
{
    const QString label = item.filterText.isEmpty() ? item.insertText : item.filterText;
    // Left empty when the label already is the insert text, so that the same text is not counted
    // twice.
    const QString detail = item.insertText != label ? item.insertText : QString();
    return QFontMetricsF(TextStyles::monospacedFont(12)).horizontalAdvance(label)
        + QFontMetricsF(TextStyles::monospacedFont(10, QFont::Medium)).horizontalAdvance(detail) + 32;
}

CompletionPanel::Geometry CompletionPanel::geometry(const Measurements &m)
{
    Geometry g;
    // 20 items give 8 rows and the rest scroll; 0 items still give 1.
    g.rows = std::clamp(m.itemCount, 1, 8);
    double allowed = 300;
    if (m.anchor && m.visibleFrame) {
        const QRectF &v = *m.visibleFrame;
        // In a frame from 0 to 1000, an anchor at 100 allows min(968, 884) = 884, while one at 800
        // allows only 184, which is raised to 280.
        allowed = std::max(280.0, std::min(v.width() - 32, v.right() - m.anchor->left() - 16));
    }
    // The cap never falls below 280, so the width below always lies between 280 and the cap.
    const double cap = std::max(std::min(m.preferredMaximumWidth, allowed), 280.0);
    g.width = std::min(cap, std::max({m.completionWidth, m.documentationWidth, 280.0}));
    g.documentationHeight = std::clamp(m.documentationHeight, 52.0, 110.0);
    // The 13 are the gaps of 6 above and below the list and the divider's 1, as
    // layoutPanelContent() places them. With rows of 26, three rows and a documentation height of
    // 52 give 52 + 78 + 13 = 143.
    g.height = g.documentationHeight + CompletionCellView::rowHeight * g.rows + 13;
    if (m.anchor) {
        double x = m.anchor->left();
        // Keeps 16 free at both sides. With a frame from 0 to 1000 and a width of 300, an anchor
        // at 800 moves left to 684. In a frame too narrow for both margins the right one wins.
        if (m.visibleFrame)
            x = std::min(m.visibleFrame->right() - g.width - 16, std::max(m.anchor->left(), m.visibleFrame->left() + 16));
        // Always below the line, whatever room is left there.
        g.origin = QPointF(x, m.anchor->bottom());
    }
    return g;
}

// The panel starts without a parent and hidden; set() moves it onto the owner's page when there is
// a list to show.
CompletionPanel::CompletionPanel(QWidget *owner) : QWidget(nullptr), owner_(owner)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    hide();

    container_ = new CompletionContainerView(16, this);
    QWidget *root = container_->contentRoot();
    model_ = new CompletionListModel(this);
    cells_ = new CompletionCellView(this);
    list_ = new QListView(root);
    list_->setModel(model_);
    list_->setItemDelegate(cells_);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    // The view keeps no selection of its own: selectedItemID_ is the only record, and selectRow()
    // repaints the rows after changing it.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    clearBackground(list_);
    clearBackground(list_->viewport());
    // A press counts as the user's own choice, which selectionCompletesTypedText() then accepts
    // whatever the item says.
    connect(list_, &QListView::pressed, this, [this](const QModelIndex &index) {
        selectRow(index.row());
        selectionChosen_ = true;
    });

    divider_ = new QWidget(root);
    divider_->setAutoFillBackground(true);
    QPalette dividerPalette = divider_->palette();
    // The alpha is int(15.3) = 15 of 255, a faint black line.
    dividerPalette.setColor(QPalette::Window, QColor(0, 0, 0, int(0.06 * 255)));
    divider_->setPalette(dividerPalette);

    docScroll_ = new QScrollArea(root);
    docScroll_->setFrameShape(QFrame::NoFrame);
    docScroll_->setFocusPolicy(Qt::NoFocus);
    docScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    docScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The shown widget follows the pane's width; its minimum height decides whether the pane
    // scrolls.
    docScroll_->setWidgetResizable(true);
    clearBackground(docScroll_);
    clearBackground(docScroll_->viewport());
    // Created without a parent and not yet placed in the scroll area. One instance serves every
    // item with display info, and updateDocumentation() swaps it in and out.
    docNative_ = new CompletionDocumentationView;
    clearBackground(docNative_);

    layoutPanelContent(280, 100, 52);

    // Going inactive only closes the panel; no progress is reported.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            close();
    });
}

CompletionPanel::~CompletionPanel()
{
    removeOutsideClickMonitor();
    // A scroll area deletes the widget it holds. While another widget is shown, the native view
    // has no parent and must be deleted here; deleting it in the other case would free it ahead of
    // its owner.
    if (docScroll_->widget() != docNative_)
        delete docNative_;
}

// Null once the owner has been destroyed, since owner_ is a guarded pointer.
QWidget *CompletionPanel::page() const
{
    return owner_ ? windowOf(owner_) : nullptr;
}

// Null for a row out of range. The pointer leads into completions_, so it must not be kept across
// a set().
const CompletionItem *CompletionPanel::itemAt(int row) const
{
    return row >= 0 && row < int(completions_.items.size()) ? &completions_.items[size_t(row)] : nullptr;
}

std::optional<CompletionDisplayInfo> CompletionPanel::displayInfo(int id) const
{
    return displayInfoProvider ? displayInfoProvider(id) : std::nullopt;
}

// Looks the id up each time instead of storing a row, so the selection survives a refinement that
// keeps the id. If ids repeat, the first row wins; if the id is gone, there is no row.
std::optional<int> CompletionPanel::selectedRow() const
{
    if (!selectedItemID_)
        return std::nullopt;
    for (size_t i = 0; i < completions_.items.size(); ++i)
        if (completions_.items[i].id == *selectedItemID_)
            return int(i);
    return std::nullopt;
}

QWidget *CompletionPanel::shownDocumentation() const
{
    return docScroll_->widget();
}

void CompletionPanel::updatePreferredMaximumWidth(double editorWidth)
{
    // An editor 480 wide gives 288, one of 400 gives 280 and one of 1000 gives 300. The new value
    // takes effect at the next resizePanel().
    preferredMaximumWidth_ = std::max(std::min(0.6 * editorWidth, 300.0), 280.0);
}

void CompletionPanel::set(CompletionList completions, std::optional<QRectF> anchor,
                          std::function<void(const CompletionProgress &)> handler)
{
    // The sort is stable, so items with equal sort texts keep the order they came in.
    std::stable_sort(completions.items.begin(), completions.items.end(),
                     [](const CompletionItem &a, const CompletionItem &b) { return sortTextLess(a.sortText, b.sortText); });
    completions_ = std::move(completions);
    progressHandler = std::move(handler);
    anchorRect_ = anchor;
    // Makes refinements still running for the previous list stale, so refine() drops their
    // results.
    ++listGeneration_;
    selectedItemID_.reset();
    selectionChosen_ = false;
    // Runs after the sort, so with several marked items the first in display order is taken.
    for (const CompletionItem &item : completions_.items)
        if (item.isSelected) {
            selectedItemID_ = item.id;
            break;
        }
    if (!selectedItemID_ && !completions_.items.empty())
        selectedItemID_ = completions_.items.front().id;
    if (completions_.items.empty()) {
        close();
        return;
    }

    // Reparenting comes before resizePanel(), which converts the global anchor into the parent's
    // coordinates. It also hides the widget, which is why show() and the monitor's installation
    // follow further down.
    if (QWidget *p = page(); p && parentWidget() != p)
        setParent(p);
    resizePanel(anchor);
    reload();
    // Scrolling needs the rows that reload() has just laid out.
    if (const auto row = selectedRow())
        list_->scrollTo(model_->index(*row));
    if (!isVisible())
        show();
    raise();
    installOutsideClickMonitor();
    updateDocumentation();
    refine(listGeneration_);
}

// Runs the refinements one after another, each awaited before the next starts, and redraws once at
// the end. Without any refinement no task is started.
void CompletionPanel::refine(int generation)
{
    // Copied out of the items, because a set() during an await replaces the list they belong to.
    std::vector<std::function<QCoro::Task<std::optional<CompletionItem>>()>> refinements;
    bool any = false;
    for (const CompletionItem &item : completions_.items) {
        refinements.push_back(item.refine);
        any = any || bool(item.refine);
    }
    if (!any)
        return;
    // The guarded pointer turns null if the panel is destroyed during an await; it is checked
    // before each use after one.
    detach([self = QPointer(this), refinements = std::move(refinements), generation]() -> QCoro::Task<> {
        for (size_t i = 0; i < refinements.size(); ++i) {
            if (!refinements[i])
                continue;
            // Caught per item, so that one failure does not stop the items after it.
            try {
                // The copy in this frame outlives the await, whatever becomes of the item.
                auto refinement = refinements[i];
                std::optional<CompletionItem> replacement = co_await refinement();
                if (!self)
                    co_return;
                // Only into the list it was asked for, never into a newer one.
                if (replacement && self->listGeneration_ == generation && i < self->completions_.items.size())
                    self->completions_.items[i] = std::move(*replacement);
            } catch (const std::exception &) {
                // A failed refinement leaves the item as it was.
            }
        }
        // Checked again because a refinement that throws skips the check inside the loop.
        if (!self)
            co_return;
        self->resizePanel(self->anchorRect_);
        self->reload();
    });
}

void CompletionPanel::reload()
{
    // The reset discards the previous row widgets, so those still needed are built anew below.
    model_->reset();
    list_->doItemsLayout();
    for (int row = 0; row < int(completions_.items.size()); ++row) {
        const CompletionItem &item = completions_.items[size_t(row)];
        // Rows with display info are left to the delegate, as are rows whose item offers no
        // widget.
        if (displayInfo(item.id) || !item.rowView)
            continue;
        // A row without display info shows the item's own widget; the band is drawn behind it.
        QWidget *widget = item.rowView(item.id == selectedItemID_);
        if (!widget)
            continue;
        clearBackground(widget);
        list_->setIndexWidget(model_->index(row), widget);
    }
}

// Does not touch selectionChosen_; the callers set it, as they know that the user acted. A row out
// of range changes nothing.
void CompletionPanel::selectRow(int row)
{
    const CompletionItem *item = itemAt(row);
    if (!item)
        return;
    selectedItemID_ = item->id;
    list_->viewport()->update();
    list_->scrollTo(model_->index(row));
    updateDocumentation();
}

void CompletionPanel::moveSelection(int delta)
{
    const int count = int(completions_.items.size());
    if (count == 0)
        return;
    const int row = selectedRow().value_or(0);
    // Stops at the ends without wrapping: in a list of 5, moving by 1 from row 4 stays at 4.
    selectRow(std::min(count - 1, std::max(row + delta, 0)));
    // Set even when the row stayed the same: pressing an arrow at the end of the list is a choice
    // too.
    selectionChosen_ = true;
}

bool CompletionPanel::selectionCompletesTypedText() const
{
    if (selectionChosen_)
        return true;
    const CompletionItem *item = itemAt(selectedRow().value_or(0));
    return item && item->completesTypedText;
}

void CompletionPanel::commitSelection()
{
    const int row = selectedRow().value_or(0);
    if (const CompletionItem *item = itemAt(row)) {
        // The text and range are copied into the report, so the handler may close the panel or
        // replace the list while it runs.
        report({CompletionProgress::Completion{item->insertText, item->insertRange}});
        return;
    }
    // Row 0 is the fallback, so no item is found only when the list is empty; committing then
    // counts as a cancel.
    if (completions_.items.empty()) {
        report({CompletionProgress::Cancel{}});
        close();
    }
}

// Unlike a bare close(), this tells the handler, and does so before the panel goes away.
void CompletionPanel::cancelSelection()
{
    report({CompletionProgress::Cancel{}});
    close();
}

void CompletionPanel::report(const CompletionProgress &progress)
{
    // The handler may replace itself (the code view clears it before closing the panel).
    if (auto handler = progressHandler)
        handler(progress);
}

// Sizing ----------------------------------------------------------------------------------------

std::optional<QRectF> CompletionPanel::visibleFrame(const QRectF &anchor) const
{
    std::optional<QRectF> frame;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRectF available(screen->availableGeometry());
        // A rectangle of zero width, such as a caret's, intersects nothing; the test of its corner
        // still finds its screen.
        if (available.intersects(anchor) || available.contains(anchor.topLeft())) {
            frame = available;
            break;
        }
    }
    // A child overlay stays on its page as well.
    if (QWidget *p = page()) {
        const QRectF pageFrame(QRectF(p->mapToGlobal(QPoint(0, 0)), QSizeF(p->size())));
        // With no matching screen the page alone is the limit. With neither, the result is empty
        // and geometry() falls back to 300.
        frame = frame ? frame->intersected(pageFrame) : pageFrame;
    }
    return frame;
}

double CompletionPanel::measuredCompletionWidth() const
{
    double cells = 0, estimates = 0;
    for (const CompletionItem &item : completions_.items) {
        cells = std::max(cells, CompletionCellView::fittingWidth(item, displayInfo(item.id)));
        estimates = std::max(estimates, estimatedTextWidth(item));
    }
    // The wider measure counts: cells of 250 and estimates of 270 give 288.
    return std::max(cells, estimates) + 18;
}

double CompletionPanel::measuredDocumentationWidth() const
{
    const auto row = selectedRow();
    const CompletionItem *item = row ? itemAt(*row) : nullptr;
    if (!item || !item->documentationView)
        return 280;
    // The item's function hands over a new widget, which is built just for measuring and deleted
    // on return.
    std::unique_ptr<QWidget> view(item->documentationView());
    if (!view)
        return 280;
    // The 20 are the side margins of 10 that updateDocumentation() puts around the view.
    return std::max(280.0, view->sizeHint().width() + 20.0);
}

double CompletionPanel::desiredDocumentationHeight(double width) const
{
    const auto row = selectedRow();
    const CompletionItem *item = row ? itemAt(*row) : nullptr;
    if (!item)
        return 52;
    // Display info takes precedence over the item's own view, in the same order as
    // updateDocumentation(), so the height measured belongs to what is shown.
    if (const auto info = displayInfo(item->id))
        return CompletionDocumentationView::requiredHeight(*info, width);
    if (!item->documentationView)
        return 52;
    std::unique_ptr<QWidget> view(item->documentationView());
    if (!view)
        return 52;
    // Takes off the side margins before asking for the height and adds those of 6 above and below
    // after. At a width of 300 the view is asked for 280, and an answer of 60 gives 72.
    const int inner = int(width) - 20;
    const int height = view->hasHeightForWidth() ? view->heightForWidth(inner) : view->sizeHint().height();
    return height + 12;
}

void CompletionPanel::resizePanel(std::optional<QRectF> anchor)
{
    Measurements m;
    m.itemCount = int(completions_.items.size());
    m.completionWidth = measuredCompletionWidth();
    m.documentationWidth = measuredDocumentationWidth();
    m.preferredMaximumWidth = preferredMaximumWidth_;
    m.anchor = anchor;
    if (anchor)
        m.visibleFrame = visibleFrame(*anchor);
    // The documentation's height depends on the width, which does not depend on it.
    m.documentationHeight = desiredDocumentationHeight(geometry(m).width);
    const Geometry g = geometry(m);
    currentDocumentationHeight_ = g.documentationHeight;
    // Rounded up, so that fractions do not cut off the last pixel of content.
    resize(int(std::ceil(g.width)), int(std::ceil(g.height)));
    container_->setGeometry(rect());
    layoutPanelContent(g.width, CompletionCellView::rowHeight * g.rows + 12, g.documentationHeight);
    if (g.origin) {
        const QPoint global = g.origin->toPoint();
        // The anchor is global, but a child widget is moved in its parent's coordinates. Without
        // an anchor the panel stays where it is.
        move(parentWidget() ? parentWidget()->mapFromGlobal(global) : global);
    }
}

void CompletionPanel::layoutPanelContent(double width, double listHeight, double documentationHeight)
{
    const int w = int(std::ceil(width));
    // The list height comes in with its two gaps of 6 and is used without them, but never below
    // one row. For 100 and a documentation height of 52 the list is 88 high, the divider sits at
    // 100 and the pane starts at 101.
    const int h = int(std::max(listHeight - 12, CompletionCellView::rowHeight));
    const int d = int(std::ceil(documentationHeight));
    const int total = d + h + 13;
    list_->setGeometry(0, 6, w, h);
    divider_->setGeometry(0, total - d - 1, w, 1);
    docScroll_->setGeometry(0, total - d, w, d);
}

void CompletionPanel::updateDocumentation()
{
    const auto row = selectedRow();
    const CompletionItem *item = row ? itemAt(*row) : nullptr;
    if (!item)
        return;
    if (const auto info = displayInfo(item->id)) {
        if (docScroll_->widget() != docNative_) {
            // Whatever is shown here is a hosting widget made below, or nothing, so it can be
            // deleted.
            delete docScroll_->takeWidget();
            docScroll_->setWidget(docNative_);
        }
        docNative_->apply(*info);
        // The pane is at most 110 high; a taller minimum makes it scroll instead of squeezing the
        // text.
        docNative_->setMinimumHeight(int(CompletionDocumentationView::requiredHeight(*info, width())));
        return;
    }
    // The item's own documentation, 10 points in from the sides and 6 from top and bottom.
    auto *hosting = new QWidget;
    clearBackground(hosting);
    auto *box = new QHBoxLayout(hosting);
    box->setContentsMargins(10, 6, 10, 6);
    box->setAlignment(Qt::AlignTop);
    if (item->documentationView)
        if (QWidget *view = item->documentationView())
            box->addWidget(view, 0, Qt::AlignTop);
    box->addStretch();
    // The native view is only taken out, because it is used again; a previous hosting widget is
    // deleted together with the item's view in it.
    if (docScroll_->widget() == docNative_)
        docScroll_->takeWidget();
    else
        delete docScroll_->takeWidget();
    docScroll_->setWidget(hosting);
    docHosting_ = hosting;
}

// Closing ---------------------------------------------------------------------------------------

void CompletionPanel::installOutsideClickMonitor()
{
    // set() runs for each new list, often while the panel is already shown, so repeated calls must
    // do nothing.
    if (monitoring_)
        return;
    monitoring_ = true;
    qApp->installEventFilter(this);
}

void CompletionPanel::removeOutsideClickMonitor()
{
    if (!monitoring_)
        return;
    monitoring_ = false;
    qApp->removeEventFilter(this);
}

void CompletionPanel::hideEvent(QHideEvent *event)
{
    // Closing, hiding and reparenting all pass through here, so the filter does not outlast the
    // time the panel is shown.
    removeOutsideClickMonitor();
    QWidget::hideEvent(event);
}

bool CompletionPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        auto *widget = qobject_cast<QWidget *>(watched);
        // Presses may also be delivered to objects that are not widgets, which the cast filters
        // out. The panel and its children count as inside.
        if ((button == Qt::LeftButton || button == Qt::RightButton) && widget && widget != this
            && !isAncestorOf(widget))
            close();
    }
    // The press is not consumed, so the click that closes the panel still reaches its target.
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
