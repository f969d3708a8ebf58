/*
 * Lays out and paints a capsule of buttons that add blocks to a notebook. The bar makes one button
 * per enabled cell type, with dividers between them, all children of a centred chrome widget. A
 * button's activate() runs a closure that leads to handleCellType(), which appends or inserts
 * through the data controller and then calls the owner's callback. chromeSize() serves both
 * sizeHint() and layoutChrome(), so the paddings and spacing in those functions have to change
 * together.
 */
#include "Views/Notebook/Blocks/NotebookActionBarView.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QMouseEvent>
#include <QPainter>

namespace vorn {

namespace {

QFont buttonFont()
{
    QFont font;
    font.setPointSizeF(12);
    return font;
}

class ChromeView final : public QWidget {
public:
    explicit ChromeView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("NotebookActionBarChrome"));
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Palette::shared().isDarkMode();
        const double border = dark ? 1 : 0.5;
        painter.setPen(QPen(Palette::shared().color(NamedColor::separator), border));
        painter.setBrush(dark ? Palette::white(0.08) : Palette::white());
        painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 12, 12);
    }
};

class DividerView final : public QWidget {
public:
    explicit DividerView(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("NotebookActionDivider"));
        setFixedSize(1, 22);
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::shared().color(NamedColor::separator));
    }
};

constexpr int buttonSpacing = 5;

} // namespace

NotebookActionButtonView::NotebookActionButtonView(NotebookCellType type, std::function<void()> action, QWidget *parent)
    : ReleaseInsideButton(parent), type_(type), action_(std::move(action))
{
    setObjectName(QStringLiteral("AddBlock:") + rawValue(type));
    setAccessibleName(rawValue(type));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    Palette::repaintOnAppearanceChange(this);
}

QSize NotebookActionButtonView::sizeHint() const
{
    const QFontMetrics metrics(buttonFont());
    // Padding, icon, gap, title, padding; paintEvent() repeats these numbers, starting the title
    // at 8 + 16 + 4 = 28. The icon sets the least height: a font 15 high still gives 7 + 16 + 7 =
    // 30.
    return {8 + 16 + 4 + metrics.horizontalAdvance(rawValue(type_)) + 8, 7 + std::max(16, metrics.height()) + 7};
}

void NotebookActionButtonView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const bool lit = isHovering() || isPressed();
    if (lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? Palette::white(0.08) : Palette::black(0.06));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QColor tint = Palette::shared().color(lit ? NamedColor::label : NamedColor::secondaryLabel);
    const QRectF iconRect(8, (height() - 16) / 2.0, 16, 16);
    // Without a symbol of that name the button shows its title alone, still indented as if the
    // icon were there.
    if (const auto symbol = Symbol::named(icon(type_)))
        symbol->draw(painter, iconRect.adjusted(1, 1, -1, -1), tint);
    painter.setPen(tint);
    painter.setFont(buttonFont());
    painter.drawText(QRectF(8 + 16 + 4, 0, width() - 8 - 16 - 4 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, rawValue(type_));
}

void NotebookActionButtonView::activate()
{
    if (action_)
        action_();
}

NotebookActionBarView::NotebookActionBarView(NotebookDataController &dataController, std::optional<int> insertionIndex,
                                             std::function<void()> onDidInsert, QWidget *parent)
    : QWidget(parent), dataController_(&dataController), insertionIndex_(insertionIndex), onDidInsert_(std::move(onDidInsert)),
      chromeView_(new ChromeView(this))
{
    setObjectName(QStringLiteral("NotebookActionBar"));
    const auto types = visibleTypes();
    for (size_t i = 0; i < types.size(); ++i) {
        const NotebookCellType type = types[i];
        // The closure is stored in the button, so it holds a guarded pointer to the bar and does
        // nothing once the bar is gone.
        buttons_.push_back(new NotebookActionButtonView(type, [self = QPointer(this), type] {
            if (self)
                self->handleCellType(type);
        }, chromeView_));
        // Dividers go between buttons, so there is one fewer than buttons and none after the last.
        if (i + 1 < types.size())
            dividers_.push_back(new DividerView(chromeView_));
    }
    // Has to follow the loop, since the chrome's size is computed from the finished button and
    // divider lists.
    layoutChrome();
}

std::vector<NotebookCellType> NotebookActionBarView::visibleTypes()
{
    std::vector<NotebookCellType> types;
    // Keeps the order of allNotebookCellTypes. The namespace qualifier below is needed because
    // inside this class a bare isEnabled would find QWidget's member instead of the free function.
    for (NotebookCellType type : allNotebookCellTypes)
        if (vorn::isEnabled(type))
            types.push_back(type);
    return types;
}

namespace {

// Sums the capsule's content and padding. Buttons 70, 60, 65 and 105 wide with three dividers give
// 16 + 300 + 3 + 6 * 5 = 349. The vertical padding totals 16 in both modes; inserting only splits
// it as 9 above and 7 below.
QSize chromeSize(const std::vector<NotebookActionButtonView *> &buttons, size_t dividers, bool inserting)
{
    int width = 8 + 8;
    int height = 0;
    for (auto *button : buttons) {
        width += button->sizeHint().width();
        height = std::max(height, button->sizeHint().height());
    }
    width += int(dividers);
    const size_t members = buttons.size() + dividers;
    // Gaps lie between neighbours, one fewer than the members. The test matters because the count
    // is unsigned and 0 - 1 would wrap round.
    width += members > 0 ? int(members - 1) * buttonSpacing : 0;
    height = std::max(height, 22) + (inserting ? 9 + 7 : 8 + 8);
    return {width, height};
}

} // namespace

// With an index the chrome fills the bar's height; without one it leaves 26 points empty under
// it, and its owner places the bar 16 points higher than the chrome would stand (child widgets
// cannot paint above their parent's top).
QSize NotebookActionBarView::sizeHint() const
{
    const QSize chrome = chromeSize(buttons_, dividers_.size(), insertionIndex_.has_value());
    return {chrome.width(), insertionIndex_ ? chrome.height() : chrome.height() + 26};
}

void NotebookActionBarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChrome();
}

void NotebookActionBarView::layoutChrome()
{
    const QSize chrome = chromeSize(buttons_, dividers_.size(), insertionIndex_.has_value());
    const int top = 0;
    // Centred in the bar: a chrome of 349 in a bar of 400 starts at x 25. In a bar narrower than
    // the chrome, x turns negative and both ends are cut off.
    chromeView_->setGeometry((width() - chrome.width()) / 2, top, chrome.width(), chrome.height());
    int x = 8;
    const int innerTop = insertionIndex_ ? 9 : 8;
    // Takes off the 16 of vertical padding that chromeSize() added; buttons and dividers are then
    // centred in what remains.
    const int innerHeight = chrome.height() - 16;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const QSize hint = buttons_[i]->sizeHint();
        buttons_[i]->setGeometry(x, innerTop + (innerHeight - hint.height()) / 2, hint.width(), hint.height());
        x += hint.width() + buttonSpacing;
        // Walks the same sequence chromeSize() summed: button, gap, divider of width 1, gap. After
        // the last button x has moved one spacing too far, which nothing reads.
        if (i < dividers_.size()) {
            dividers_[i]->move(x, innerTop + (innerHeight - 22) / 2);
            x += 1 + buttonSpacing;
        }
    }
}

bool NotebookActionBarView::containsInteractiveArea(QPoint globalPoint) const
{
    // Tests the chrome alone, so the empty space beside it, and below it when there is no
    // insertion index, does not count.
    return chromeView_->rect().contains(chromeView_->mapFromGlobal(globalPoint));
}

void NotebookActionBarView::handleCellType(NotebookCellType type)
{
    // A type without a block kind adds nothing, and neither does a click after the data controller
    // has been destroyed, as the QPointer is then null.
    const auto kind = blockKind(type);
    if (kind && dataController_) {
        NotebookDataController &data = *dataController_;
        if (!insertionIndex_) {
            switch (*kind) {
            case NotebookBlockKind::query: data.addQueryBlock(); break;
            case NotebookBlockKind::text: data.addTextBlock(); break;
            case NotebookBlockKind::chart: data.addChartBlock(); break;
            case NotebookBlockKind::singleValue: data.addSingleValueBlock(); break;
            }
        } else {
            // An index the notebook has meanwhile outgrown inserts at its end.
            const qsizetype at = std::clamp<qsizetype>(*insertionIndex_, 0, qsizetype(data.blocks().size()));
            // With three blocks, an index of 5 has become 3 here and lands after the last one; a
            // negative index has become 0.
            switch (*kind) {
            case NotebookBlockKind::query: data.insertQueryBlock(at); break;
            case NotebookBlockKind::text: data.insertTextBlock(at); break;
            case NotebookBlockKind::chart: data.insertChartBlock(at); break;
            case NotebookBlockKind::singleValue: data.insertSingleValueBlock(at); break;
            }
        }
    }
    // Runs after the notebook has changed, and also when no block was added. It comes last, so
    // nothing in this method touches the bar after the owner's callback.
    if (onDidInsert_)
        onDidInsert_();
}

} // namespace vorn
