/*
 * Provides the frame shared by editor panels: a header row above a code editor of fixed height, on
 * a painted glass background. Escape and a press outside both lead to closeWithAnimation, which
 * stops listening at once and calls onClosed_ after the fade time.
 */
#include "Views/Documents/FloatingActionBar/EditorPanel.h"

#include "Shared/GlassBackgroundStyle.h"
#include "Shared/Palette.h"
#include "Shared/TapOutsideTracker.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

EditorPanel::EditorPanel(BarClock *const *clock, std::function<void()> onClosed, QWidget *parent)
    : QWidget(parent), closeTask_(clock), onClosed_(std::move(onClosed))
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(6, 4, 6, 4);
    column_->setSpacing(0);
    header_ = new QHBoxLayout;
    header_->setContentsMargins(8, 8, 8, 8);
    header_->setSpacing(8);
    column_->addLayout(header_);
    onTapOutside(this, [this] {
        if (isExpanded_)
            closeWithAnimation();
    });
    monitor_ = std::make_unique<KeyDownMonitor>([this](const QKeyEvent &event, QObject *target) {
        // Only keys aimed at a widget inside this open panel count; everything else passes
        // through.
        if (!isExpanded_ || !target || !target->isWidgetType() || !isAncestorOf(static_cast<QWidget *>(target)))
            return false;
        // The subclass is asked first, so it can claim any key, even Escape.
        if (handlePanelKey(event))
            return true;
        if (event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier) {
            closeWithAnimation();
            return true;
        }
        return false;
    });
    Palette::repaintOnAppearanceChange(this);
}

void EditorPanel::setEditor(CodeEditorWidget *editor, int height)
{
    editor_ = editor;
    editor_->setFixedHeight(height);
    column_->addWidget(editor_);
    column_->addSpacing(2);
}

void EditorPanel::closeWithAnimation()
{
    // closing_ is never cleared, so a second Escape or outside press cannot start another close or
    // delay onClosed_.
    if (closing_)
        return;
    closing_ = true;
    // The content that listens for Escape and outside presses is gone at once.
    isExpanded_ = false;
    monitor_.reset();
    // Only the fade-out renders through an effect: a lasting one would draw the editor through
    // a pixmap for as long as the panel is open.
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0);
    setGraphicsEffect(fade);
    closeTask_.start(closeMilliseconds, [this] {
        if (onClosed_)
            onClosed_();
    });
}

void EditorPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // The uneven inset leaves room for the shadow, which sits 1 lower and reaches 1 further out.
    // In a 100 by 50 panel the shape spans 2 to 98 across and 1 to 47 down, the shadow 1 to 99 and
    // 1 to 49.
    const QRectF shape = QRectF(rect()).adjusted(2, 1, -2, -3);
    QPainterPath shadow;
    shadow.addRoundedRect(shape.translated(0, 1).adjusted(-1, -1, 1, 1), 11, 11);
    painter.fillPath(shadow, Palette::black(0.06));
    GlassBackgroundStyle{10}.paint(painter, shape, dark);
    painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape, 10, 10);
}

} // namespace vorn
