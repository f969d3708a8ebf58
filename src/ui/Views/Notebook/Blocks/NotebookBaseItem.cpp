#include "Views/Notebook/Blocks/NotebookBaseItem.h"

#include "Models/NotebookBlock.h"
#include "Platform/NotificationCenter.h"
#include "Shared/Motion.h"
#include "Shared/Palette.h"
#include "Shared/TruncatingLineEdit.h"
#include "Utilities/NotificationNames.h"
#include "Views/Dashboard/DashboardDragHandle.h"
#include "Views/Notebook/Blocks/BlockActionBar.h"
#include "Views/Notebook/Chart/BlockResizeHandle.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QMouseEvent>
#include <QPainter>

namespace vorn {

namespace {

// The rounded, bordered frame of a block's content.
class BlockContainer final : public QWidget {
public:
    explicit BlockContainer(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("BlockContainer"));
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(NotebookBaseItem::borderColorForAppearance(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// Fades a piece of chrome in or out in 0.15 s; a faded-out piece is hidden, so it takes no clicks.
void fade(QWidget *widget, bool visible) { Motion::fadeTo(widget, visible ? 1 : 0, 150); }

} // namespace

NotebookBaseItem::NotebookBaseItem(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NotebookItem"));
    setAttribute(Qt::WA_Hover);
    dragHandle_ = new DashboardDragHandle(this);
    dragHandle_->onDragBegan = [this](const QMouseEvent &e) { if (onDragBegan) onDragBegan(e); };
    dragHandle_->onDragMoved = [this](const QMouseEvent &e) { if (onDragMoved) onDragMoved(e); };
    dragHandle_->onDragEnded = [this](const QMouseEvent &e) { if (onDragEnded) onDragEnded(e); };
    dragHandle_->onDragCancelled = [this] { if (onDragCancelled) onDragCancelled(); };
    dragHandle_->hide();

    titleLabel_ = new TruncatingLineEdit(this);
    titleLabel_->setObjectName(QStringLiteral("BlockTitle"));
    titleLabel_->setPlaceholderText(QStringLiteral("Untitled"));
    titleLabel_->setFrame(false);
    QFont font = titleLabel_->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    titleLabel_->setFont(font);
    titleLabel_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A title the user gave reads a step darker than the pale "Untitled" placeholder, so that
    // named and unnamed blocks tell apart at a glance.
    const auto applyTitleColors = [this] {
        QPalette palette = titleLabel_->palette();
        palette.setColor(QPalette::Text, Palette::shared().color(NamedColor::secondaryLabel));
        palette.setColor(QPalette::PlaceholderText, Palette::shared().color(NamedColor::tertiaryLabel));
        palette.setColor(QPalette::Base, Qt::transparent);
        titleLabel_->setPalette(palette);
    };
    applyTitleColors();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [applyTitleColors](const NotificationCenter::Notification &) { applyTitleColors(); });
    connect(titleLabel_, &QLineEdit::editingFinished, this, [this] {
        storeEditedTitle();
        // Read from its first letter once it is no longer being typed.
        if (!titleLabel_->hasFocus())
            titleLabel_->setCursorPosition(0);
    });
    // Return ends the edit and gives up the keys: a Ctrl+Z meant for the notebook must not undo
    // the title out of sight, leaving the field and the stored title apart.
    connect(titleLabel_, &QLineEdit::returnPressed, this, [this] { titleLabel_->clearFocus(); });

    actionBar_ = new BlockActionBar([this] { if (onRun) onRun(); }, [this] { if (onToggleDashboardVisibility) onToggleDashboardVisibility(); },
                                    [this](QWidget *anchor) { if (onConfigTapped) onConfigTapped(anchor); },
                                    [this](QWidget *anchor) { if (onMenuTapped) onMenuTapped(anchor); }, this);
    actionBar_->hide();
    blockContainer_ = new BlockContainer(this);
    resizeHandle_ = new BlockResizeHandle([this](double delta) {
        const auto block = currentBlock_.lock();
        if (!block || !onResize)
            return;
        onResize(*block, std::max(minimumContentHeight(), block->blockHeight() + delta));
    }, this);
    resizeHandle_->hide();
    Palette::repaintOnAppearanceChange(this);
}

NotebookBaseItem::~NotebookBaseItem()
{
    // A title still being typed is stored now, while the item is whole: the field's focus-out
    // as the item goes would run on a half-destroyed item.
    titleLabel_->disconnect(this);
    storeEditedTitle();
}

void NotebookBaseItem::storeEditedTitle()
{
    if (!titleLabel_->isModified())
        return;
    titleLabel_->setModified(false);
    if (onTitleChanged)
        onTitleChanged(titleLabel_->text());
}

QColor NotebookBaseItem::borderColorForAppearance()
{
    return Palette::shared().isDarkMode() ? Palette::white(0.1) : Palette::black(0.08);
}

void NotebookBaseItem::configureBase(const std::shared_ptr<NotebookBlock> &block)
{
    currentBlock_ = block;
    // An untitled block names its kind as a placeholder, never as text a typed title joins.
    titleLabel_->setPlaceholderText(QStringLiteral("Untitled ") + displayName(block->blockType()));
    titleLabel_->setText(block->title());
    // A title wider than its field shows from its first letter.
    titleLabel_->setCursorPosition(0);
    titleLabel_->setModified(false);
    const NotebookBlockKind kind = block->blockType();
    actionBar_->setRunButtonHidden(kind == NotebookBlockKind::text);
    actionBar_->setConfigButtonHidden(kind != NotebookBlockKind::singleValue);
    resizeHandleHeight_ = kind == NotebookBlockKind::singleValue ? 0 : 12;
    actionBar_->setDashboardHidden(block->isHiddenInDashboard());
    layoutChrome();
    updateActionBarVisibility();
}

void NotebookBaseItem::setRunLoading(bool loading)
{
    actionBar_->setRunLoading(loading);
    setForceActionBarVisible(loading);
}

void NotebookBaseItem::setForceActionBarVisible(bool value)
{
    forceActionBarVisible_ = value;
    updateActionBarVisibility();
    actionBar_->setMenuButtonForceHover(isMenuForceHovered);
    actionBar_->setConfigButtonForceHover(isConfigForceHovered);
}

void NotebookBaseItem::setHovered(bool hovered)
{
    if (isHovered_ == hovered)
        return;
    isHovered_ = hovered;
    updateActionBarVisibility();
}

void NotebookBaseItem::updateActionBarVisibility()
{
    fade(dragHandle_, isHovered_);
    fade(actionBar_, isHovered_ || forceActionBarVisible_);
    const auto block = currentBlock_.lock();
    if (!block || block->blockType() != NotebookBlockKind::singleValue)
        fade(resizeHandle_, isHovered_);
    else
        resizeHandle_->hide();
}

void NotebookBaseItem::enterEvent(QEnterEvent *)
{
    setHovered(true);
}

void NotebookBaseItem::leaveEvent(QEvent *)
{
    setHovered(false);
}

void NotebookBaseItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChrome();
}

void NotebookBaseItem::layoutChrome()
{
    const QSize bar = actionBar_->sizeHint();
    actionBar_->setGeometry(width() - 2 - bar.width(), 0, bar.width(), bar.height());
    const int titleHeight = titleLabel_->sizeHint().height();
    const int titleLeft = 2 + 14 + 2;
    titleLabel_->setGeometry(titleLeft, 26 - titleHeight, std::max(0, actionBar_->x() - 8 - titleLeft), titleHeight);
    dragHandle_->setGeometry(2, 26 - titleHeight + (titleHeight - 14) / 2, 14, 14);
    const int containerTop = 29;
    blockContainer_->setGeometry(0, containerTop, width(), std::max(0, height() - containerTop - resizeHandleHeight_));
    resizeHandle_->setGeometry(0, blockContainer_->geometry().bottom() + 1, width(), resizeHandleHeight_);
    layoutContent();
}

} // namespace vorn
