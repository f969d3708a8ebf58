/*
 * Lays out the schema pill and reports what the user does with it to a delegate. setSchemas fills
 * the pop-up or hides the pill, and selectedSchema reads the answer back from those widgets, so no
 * separate copy of the choice is kept. No layout manages the pill inside the view: placePill
 * sizes, places and masks it, and has to run after whatever changes its size or visibility.
 */
#include "Views/Canvas/CanvasToolbarView.h"

#include "Views/Canvas/ThemedPillView.h"

#include "Views/Documents/DocumentLabel.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"
#include "Shared/StyledButton.h"
#include "Shared/ToolbarIconButton.h"
#include "Shared/Symbol.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace vorn {

namespace {

// The 1 × 20 line between the pop-up and the reset button, in the appearance's separator colour.
class PillSeparator final : public QFrame {
public:
    explicit PillSeparator(QWidget *parent) : QFrame(parent)
    {
        setFixedSize(1, 20);
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::shared().color(NamedColor::separator));
    }
};

} // namespace

CanvasToolbarView::CanvasToolbarView(QWidget *parent)
    : QWidget(parent), pill_(ThemedPillView::makePill(8, this)), schemaPopup_(new QComboBox(pill_)),
      schemaLabel_(makeLabel(QStringLiteral("Schema"), TextStyles::systemFont(13), NamedColor::secondaryLabel)), separator_(new PillSeparator(pill_)), resetLayoutButton_(new StyledButton([] {
          ButtonStyle style = ToolbarIconButton::style();
          style.labelColor = [](const ButtonState &s) { return std::optional(Palette::color(NamedColor::label, s.dark)); };
          return style;
      }(), pill_))
{
    schemaPopup_->setMinimumWidth(130);
    schemaPopup_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    resetLayoutButton_->setSymbol(Symbol("rectangle.3.group"));
    resetLayoutButton_->setFocusPolicy(Qt::NoFocus);
    resetLayoutButton_->setToolTip(QStringLiteral("Reset Layout"));
    resetLayoutButton_->setAccessibleName(QStringLiteral("Reset Layout"));

    auto *layout = new QHBoxLayout(pill_);
    layout->setContentsMargins(12, 6, 6, 6);
    layout->setSpacing(0);
    layout->addWidget(schemaLabel_);
    layout->addSpacing(6);
    layout->addWidget(schemaPopup_);
    layout->addSpacing(8);
    layout->addWidget(separator_);
    layout->addSpacing(6);
    layout->addWidget(resetLayoutButton_);

    // The label's colour is a palette entry: it is set again at every change of appearance.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [guard = QPointer<QLabel>(schemaLabel_)](const NotificationCenter::Notification &) {
                                                 if (!guard)
                                                     return;
                                                 QPalette palette = guard->palette();
                                                 palette.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::secondaryLabel));
                                                 guard->setPalette(palette);
                                             });
    // activated comes from a choice by the user, not from clear() or setCurrentIndex(), so filling
    // the pop-up in setSchemas does not report a selection to the delegate.
    connect(schemaPopup_, &QComboBox::activated, this, [this](int) { schemaChanged(); });
    connect(resetLayoutButton_, &QAbstractButton::clicked, this, [this] { resetLayoutTapped(); });
    placePill();
}

void CanvasToolbarView::setSchemas(const QStringList &schemas, const std::optional<QString> &selected)
{
    schemaPopup_->clear();
    if (schemas.isEmpty()) {
        // The entry sits in a hidden pill, and selectedSchema answers none there, so this text is
        // not reported as a schema.
        schemaPopup_->addItem(QStringLiteral("All Tables"));
        pill_->hide();
        placePill();
        return;
    }
    pill_->show();
    schemaPopup_->addItems(schemas);
    // A selection missing from the list falls back to the first schema: with {"a", "b"}, "b" gives
    // 1, while "c" or no selection gives -1 and so 0.
    const qsizetype index = selected ? schemas.indexOf(*selected) : -1;
    schemaPopup_->setCurrentIndex(index < 0 ? 0 : int(index));
    placePill();
}

std::optional<QString> CanvasToolbarView::selectedSchema() const
{
    // isHidden, unlike !isVisible, stays false for a pill whose window is merely not on screen, so
    // the choice can be read before the view is shown.
    if (pill_->isHidden() || schemaPopup_->currentIndex() < 0)
        return std::nullopt;
    return schemaPopup_->currentText();
}

void CanvasToolbarView::schemaChanged()
{
    if (delegate)
        delegate->toolbarDidSelectSchema(selectedSchema());
}

void CanvasToolbarView::resetLayoutTapped()
{
    if (delegate)
        delegate->toolbarDidTapResetLayout();
}

void CanvasToolbarView::placePill()
{
    // The size comes first because the mask is cut from the resulting geometry; a mask from an
    // older size would clip the pill or take clicks beside it.
    pill_->adjustSize();
    pill_->move(12, 10);
    // An empty region would mean no mask at all: a hidden pill leaves a point outside the view.
    setMask(pill_->isHidden() ? QRegion(-1, -1, 1, 1) : QRegion(pill_->geometry()));
}

void CanvasToolbarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePill();
}

bool CanvasToolbarView::event(QEvent *event)
{
    // Qt sends this when the pill's size hint changes, for instance when a longer schema name
    // widens the pop-up. The view itself need not be resized then, so the pill is measured again
    // here.
    if (event->type() == QEvent::LayoutRequest)
        placePill();
    return QWidget::event(event);
}

} // namespace vorn
