/*
 * Draws and lays out what the home screen shows when nothing is saved: a cluster of database
 * logos, two lines of text and a pill-shaped button. WorkspaceEmptyState stacks them in a centred
 * column of fixed width and forwards the button's click to the callback it was given. The cluster
 * and the button paint themselves, and their sizes leave room for shadows that the paint code
 * insets by matching amounts.
 */
#include "Views/Home/WorkspaceEmptyState.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Views/Home/HomeMarks.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vorn {

namespace {

// The logo cluster: 44-point tiles overlapping by 10, the first on top.
class DatabaseIconCluster final : public QWidget {
public:
    explicit DatabaseIconCluster(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("databaseIconCluster"));
        // Five tiles at a step of 34 span 4 * 34 + 44 = 180 points; the extra 8 hold the margins
        // and the shadow. A change to the number of supported types needs a new width here.
        setFixedSize(180 + 8, 44 + 8);
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Palette::shared().isDarkMode();
        const QColor ring = dark ? Palette::color(NamedColor::windowBackground, true) : QColor(Qt::white);
        const auto &types = WorkspaceEmptyState::supportedTypes;
        // Painted back to front: the last tile lies lowest.
        for (int position = int(types.size()) - 1; position >= 0; --position) {
            // The step of 34 is the tile width less the overlap of 10, so tiles start at 4, 38,
            // 72, 106 and 140.
            const QRectF tile(4 + position * 34, 2, 44, 44);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::black(0.08));
            painter.drawRoundedRect(tile.translated(0, 2).adjusted(-1, -1, 1, 1), 15, 15);
            painter.setBrush(databaseBackgroundColor(types[position]));
            painter.drawRoundedRect(tile, 14, 14);
            drawHomeLogo(painter, QRectF(tile.center() - QPointF(13, 13), QSizeF(26, 26)), types[position]);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ring, 1));
            // Inset by half the pen width, so the 1-point ring stays inside the tile; the radius
            // shrinks by the same half point.
            painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
        }
    }
};

// Used for both measuring and painting the button, so the size hint matches the drawn text.
QFont pillFont()
{
    return TextStyles::systemFont(13, QFont::DemiBold);
}

} // namespace

PillPrimaryButton::PillPrimaryButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// The last 8 points of height are the 1 above and 7 below that paintEvent cuts off for the shadow.
// The sides lose 2 each there, which leaves 20 points of padding on either side of the text.
QSize PillPrimaryButton::sizeHint() const
{
    const QFontMetricsF metrics(pillFont());
    return QSizeF(metrics.horizontalAdvance(text()) + 44, metrics.height() + 20).toSize() + QSize(0, 8);
}

void PillPrimaryButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    isHovering_ = true;
    update();
}

void PillPrimaryButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    isHovering_ = false;
    update();
}

void PillPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const double scale = isDown() ? 0.97 : 1.0;
    const QRectF bounds = QRectF(rect()).adjusted(2, 1, -2, -7);
    // Moves the origin to the centre before scaling and back afterwards, so a pressed button
    // shrinks towards its middle instead of its top left corner.
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    const QColor fill = isEnabled() ? Color::primaryButton(dark) : Palette::white(0.1);
    const double radius = bounds.height() / 2;
    if (isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(fill, 0.25 * 0.4));
        // The shadow reaches 3 + 2 = 5 points below the capsule, within the 7 reserved under it. A
        // disabled button has none.
        painter.drawRoundedRect(bounds.translated(0, 3).adjusted(-2, -1, 2, 2), radius + 2, radius + 2);
    }
    painter.setOpacity(isHovering_ ? 0.88 : 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, radius, radius);
    // Reset so that hovering dims only the fill and the label keeps its full strength.
    painter.setOpacity(1.0);
    painter.setFont(pillFont());
    painter.setPen(isEnabled() ? Palette::color(NamedColor::textBackground, dark) : Palette::color(NamedColor::secondaryLabel, dark));
    painter.drawText(bounds, Qt::AlignCenter, text());
}

// The callback is called on each click without a check, so it must not be empty.
WorkspaceEmptyState::WorkspaceEmptyState(std::function<void()> onCreateConnection, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WorkspaceEmptyState"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 56, 0, 56);
    auto *block = new QWidget(this);
    block->setFixedWidth(440);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(28);
    column->addWidget(new DatabaseIconCluster(block), 0, Qt::AlignHCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Connect your first database"), block);
    title->setFont(TextStyles::systemFont(18, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    texts->addWidget(title);
    auto *message = new QLabel(QStringLiteral("Add a connection to browse tables, run queries, and use AI with your data."), block);
    message->setFont(TextStyles::systemFont(13));
    message->setForegroundRole(QPalette::PlaceholderText);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    // Font and word wrap are set before this, because the height is computed from them. Fixing it
    // as the minimum keeps the layout from cutting off wrapped lines.
    message->setMinimumHeight(message->heightForWidth(440));
    texts->addWidget(message);
    column->addLayout(texts);
    button_ = new PillPrimaryButton(QStringLiteral("New Connection"), block);
    button_->setObjectName(QStringLiteral("newConnection"));
    connect(button_, &QAbstractButton::clicked, this, [onCreateConnection = std::move(onCreateConnection)] { onCreateConnection(); });
    column->addWidget(button_, 0, Qt::AlignHCenter);
    outer->addWidget(block, 0, Qt::AlignHCenter);
}

} // namespace vorn
