#include "Views/Canvas/CanvasToolbarView.h"

#include "Views/Canvas/ThemedPillView.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vorn {

CanvasToolbarView::CanvasToolbarView(QWidget *parent)
    : QWidget(parent), pill_(ThemedPillView::makePill(8, this)), schemaPopup_(new QComboBox(pill_)),
      schemaLabel_(new QLabel(QStringLiteral("Schema"), pill_)), separator_(new QFrame(pill_)), resetLayoutButton_(new QToolButton(pill_))
{
    QPalette labelPalette = schemaLabel_->palette();
    labelPalette.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::secondaryLabel));
    schemaLabel_->setPalette(labelPalette);
    schemaPopup_->setMinimumWidth(130);
    schemaPopup_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    separator_->setFrameShape(QFrame::VLine);
    separator_->setFixedSize(1, 20);
    resetLayoutButton_->setAutoRaise(true);
    resetLayoutButton_->setIcon(Symbol("rectangle.3.group").icon(Palette::shared().color(NamedColor::label)));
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

    connect(schemaPopup_, &QComboBox::activated, this, [this](int) { schemaChanged(); });
    connect(resetLayoutButton_, &QToolButton::clicked, this, [this] { resetLayoutTapped(); });
    placePill();
}

void CanvasToolbarView::setSchemas(const QStringList &schemas, const std::optional<QString> &selected)
{
    schemaPopup_->clear();
    if (schemas.isEmpty()) {
        schemaPopup_->addItem(QStringLiteral("All Tables"));
        pill_->hide();
        placePill();
        return;
    }
    pill_->show();
    schemaPopup_->addItems(schemas);
    const qsizetype index = selected ? schemas.indexOf(*selected) : -1;
    schemaPopup_->setCurrentIndex(index < 0 ? 0 : int(index));
    placePill();
}

std::optional<QString> CanvasToolbarView::selectedSchema() const
{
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
    if (event->type() == QEvent::LayoutRequest)
        placePill();
    return QWidget::event(event);
}

} // namespace vorn
