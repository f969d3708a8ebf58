/*
 * Lays out and paints the grouped form used by the settings panes. The form's column ends in a
 * stretch, and sections and loose widgets are inserted before it, which keeps them packed at the
 * top. A section stacks its rows and separators in one layout and paints the card and the lines
 * behind them itself. The switch is painted entirely from its button state. Card and switch
 * colours are read at each paint, so a change of appearance needs only a repaint.
 */
#include "Views/Settings/SettingsForm.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vorn {

namespace {

// Applied as a minimum, so a taller row such as the appearance tiles still gets its full height.
constexpr int rowHeight = 36;

} // namespace

SettingsForm::SettingsForm(QWidget *parent) : QScrollArea(parent), content_(new QWidget), layout_(new QVBoxLayout(content_))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    layout_->setContentsMargins(20, 20, 20, 20);
    layout_->setSpacing(8);
    // This stretch stays the last item; addSection and addWidget count on it when they insert at
    // count() - 1.
    layout_->addStretch(1);
    setWidget(content_);
}

// The offset moves past each item inserted, so gap, header and card keep their order. With
// headers, the first section finds at = 0, gets no gap, and puts its title at 0 and card at 1. The
// second finds at = 2 and puts the gap at 2, title at 3 and card at 4.
SettingsFormSection *SettingsForm::addSection(const QString &header)
{
    const int at = layout_->count() - 1; // before the stretch
    int offset = 0;
    if (at > 0)
        layout_->insertSpacing(at + offset++, 12);
    if (!header.isEmpty()) {
        auto *title = new QLabel(header, content_);
        title->setObjectName(QStringLiteral("sectionHeader"));
        title->setFont(TextStyles::systemFont(13, QFont::DemiBold));
        Palette::setWidgetColor(title, {QPalette::WindowText}, NamedColor::label);
        title->setContentsMargins(10, 0, 0, 0);
        layout_->insertWidget(at + offset++, title);
    }
    auto *section = new SettingsFormSection(content_);
    layout_->insertWidget(at + offset, section);
    return section;
}

void SettingsForm::addWidget(QWidget *widget)
{
    layout_->insertWidget(layout_->count() - 1, widget);
}

void SettingsForm::setScrollingEnabled(bool enabled)
{
    setVerticalScrollBarPolicy(enabled ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (!enabled) {
        layout_->setSizeConstraint(QLayout::SetMinimumSize);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The height is measured from the content as it stands at this call, so the sections have
        // to be added first.
        setFixedHeight(content_->sizeHint().height());
    }
}

SettingsFormSection::SettingsFormSection(QWidget *parent) : QFrame(parent), rows_(new QVBoxLayout(this))
{
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    Palette::repaintOnAppearanceChange(this);
}

// A separator goes before every row except the first, so three rows make five layout items.
void SettingsFormSection::addRow(QWidget *row)
{
    row->setParent(this);
    row->setMinimumHeight(rowHeight);
    if (rows_->count() > 0) {
        auto *line = new QFrame(this);
        // The frame only reserves the one-pixel gap; paintEvent finds it by this name and draws
        // the line there, so the two names must stay equal.
        line->setObjectName(QStringLiteral("rowSeparator"));
        line->setFixedHeight(1);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        rows_->addWidget(line);
    }
    rows_->addWidget(row);
}

// A null value gives a row with the label alone. The returned row already belongs to the section.
QWidget *SettingsFormSection::addLabeledRow(const QString &label, QWidget *value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 4, 12, 4);
    auto *text = new QLabel(label, row);
    text->setObjectName(QStringLiteral("rowLabel"));
    layout->addWidget(text);
    layout->addStretch(1);
    if (value)
        layout->addWidget(value, 0, Qt::AlignVCenter);
    addRow(row);
    return row;
}

void SettingsFormSection::paintEvent(QPaintEvent *)
{
    const bool dark = Palette::shared().isDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset keeps the one-pixel outline inside the widget: at a width of 200 the
    // path runs from 0.5 to 199.5 and its stroke from 0 to 200.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(card, dark ? Palette::white(0.05) : Palette::white(0.7));
    painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
    painter.drawPath(card);
    // The lines between rows, inset as the platform insets them.
    for (const auto *line : findChildren<QFrame *>(QStringLiteral("rowSeparator"), Qt::FindDirectChildrenOnly)) {
        // The half pixel centres the stroke on the pixel row: a separator at y 36 is drawn at 36.5
        // and covers 36 to 37.
        const double y = line->geometry().center().y() + 0.5;
        painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
    }
}

SettingsToggle::SettingsToggle(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // A mouse click does not take the focus, so clicking a switch does not bring up the focus
    // ring.
    setFocusPolicy(Qt::TabFocus);
    Palette::repaintOnAppearanceChange(this);
}

QSize SettingsToggle::sizeHint() const
{
    return {32, 18};
}

void SettingsToggle::paintEvent(QPaintEvent *)
{
    const bool dark = Palette::shared().isDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track keeps its size and is centred in whatever space the layout gives: in 100 by 36 it
    // starts at (34, 9).
    const QRectF track = QRectF(0, 0, 32, 18).translated((width() - 32) / 2.0, (height() - 18) / 2.0);
    const QColor on = Palette::color(NamedColor::controlAccent, dark);
    const QColor off = dark ? Palette::white(0.18) : Palette::black(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? on : off);
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawRoundedRect(track, 9, 9);
    const double knob = 16;
    // One pixel of track stays free beside the knob: with the track at 0, x is 1 when off and 32 -
    // 16 - 1 = 15 when on.
    const double x = isChecked() ? track.right() - knob - 1 : track.left() + 1;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::withOpacity(on, 0.5), 2));
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), 10, 10);
    }
}

} // namespace vorn
