/*
 * Builds the engine picker and turns a click or key press on an engine's row into a callback. The
 * view's constructor walks groupedDatabaseTypes and puts each category's rows into a painted box
 * inside a scroll area. A row knows only its own onTap_, a lambda that passes its engine on to the
 * view's select_. The close button hangs on the view rather than on the scrolled form, so it
 * belongs to no layout and resizeEvent has to place it. The painted widgets look up their colours
 * on every paint and ask Palette to repaint them when the appearance changes.
 */
#include "Views/CreateConnection/DatabaseSelectionView.h"

#include "Views/CreateConnection/EngineLogo.h"

#include "Shared/Palette.h"
#include "Shared/SheetChromeButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vorn {

namespace {

QColor labelColor(NamedColor name)
{
    return Palette::shared().color(name);
}

QLabel *text(const QString &value, const QFont &font, NamedColor colour, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(font);
    // The palette is edited as a copy, so it has to be set back on the label. WindowText is the
    // role a QLabel draws its text in.
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, labelColor(colour));
    label->setPalette(colors);
    return label;
}

// The header's tile: a squircle in the accent with the connection symbol in white.
class HeaderAppIcon final : public QWidget {
public:
    explicit HeaderAppIcon(QWidget *parent) : QWidget(parent)
    {
        // Room for the 8-point shadow below the 52-point tile.
        setFixedSize(52 + 20, 52 + 20);
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Color::primaryButton();
        const QRectF tile(10, 7, 52, 52);
        // Four passes (i = 8, 6, 4, 2) grow the tile by 4, 3, 2 and 1 points a side, 3 points
        // lower, so the faint fills add up towards the tile and fade outwards. The largest ends at
        // y = 7 + 52 + 3 + 4 = 66, inside the 72-point widget; a wider glow would be clipped.
        for (int i = 8; i > 0; i -= 2) {
            QPainterPath glow;
            glow.addRoundedRect(tile.translated(0, 3).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 14 + i / 2.0, 14 + i / 2.0);
            painter.fillPath(glow, Palette::withOpacity(accent, 0.25 / 4));
        }
        QPainterPath path;
        path.addRoundedRect(tile, 14, 14);
        QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
        gradient.setColorAt(0, Palette::withOpacity(accent, 0.85));
        gradient.setColorAt(1, accent);
        painter.fillPath(path, gradient);
        // The tile's centre is (36, 33), so the 30-point symbol starts at (21, 18).
        Symbol("app.connected.to.app.below.fill").draw(painter, QRectF(tile.center() - QPointF(15, 15), QSizeF(30, 30)), Qt::white);
    }
};

// A section's rows on the grouped form's rounded background.
class SectionBox final : public QWidget {
public:
    explicit SectionBox(QWidget *parent) : QWidget(parent) { Palette::repaintOnAppearanceChange(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Palette::shared().isDarkMode();
        QPainterPath path;
        // The half-point inset keeps the 1-point outline, which is centred on the path, wholly
        // inside the widget instead of cut in half at its edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(path, dark ? Palette::white(0.05) : Palette::black(0.03));
        painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
        painter.drawPath(path);
    }
};

} // namespace

DatabaseTypeRow::DatabaseTypeRow(DatabaseType databaseType, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), databaseType_(databaseType), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("DatabaseTypeRow:") + rawValue(databaseType));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(TextStyles::font(TextStyle::body));
    // A disabled row keeps the default Qt::NoFocus. Tab skips it for that reason, and the arrow
    // keys in keyPressEvent test the same policy.
    if (!isDisabled())
        setFocusPolicy(Qt::TabFocus);
    Palette::repaintOnAppearanceChange(this);
}

QString DatabaseTypeRow::statusBadge() const
{
    return isDisabled() ? tr("Soon") : QString();
}

QSize DatabaseTypeRow::sizeHint() const
{
    // With the Fixed vertical policy the row stays 40 points high, while its width stretches past
    // 280 to fill the section.
    return {280, 40};
}

void DatabaseTypeRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const double mid = height() / 2.0;
    double x = 12;
    EngineLogo::draw(painter, QRectF(x, mid - 12, 24, 24), databaseType_);
    // The name starts at 12 + 24 + 12 = 48, right of the logo and its gap.
    x += 24 + 12;
    painter.setFont(font());
    painter.setPen(Palette::color(isDisabled() ? NamedColor::secondaryLabel : NamedColor::label, dark));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, displayName(databaseType_));
    if (isDisabled()) {
        painter.setFont(TextStyles::systemFont(TextStyles::pointSize(TextStyle::caption2), QFont::DemiBold));
        painter.setPen(Palette::color(NamedColor::secondaryLabel, dark));
        painter.drawText(QRectF(0, 0, width() - 14, height()), Qt::AlignVCenter | Qt::AlignRight, statusBadge());
    } else {
        // The chevron's box scales with the caption font, and its right edge keeps the same
        // 14-point inset as the badge.
        const double side = TextStyles::pointSize(TextStyle::caption) + 1;
        Symbol("chevron.right").draw(painter, QRectF(width() - 14 - side, mid - side / 2, side, side),
                                     Palette::color(NamedColor::tertiaryLabel, dark));
    }
}

void DatabaseTypeRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Acting on release, and only inside the row, lets the user cancel a press by dragging off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !isDisabled() && onTap_)
        onTap_();
}

void DatabaseTypeRow::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric keypad arrives with KeypadModifier set; left in, it would fail the
    // no-modifier test below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!isDisabled() && onTap_)
                onTap_();
            // Returning without the base call leaves the event accepted, so the key does not
            // travel on to the parent, even when the row is disabled.
            return;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            // The neighbouring engine along the focus chain, across the sections.
            const bool down = event->key() == Qt::Key_Down;
            // The focus chain is a ring, so moving down from the last enabled row wraps to the
            // first. The walk passes over other widgets, such as the close button, and stops on
            // coming back to this row, which then keeps the focus.
            for (QWidget *next = down ? nextInFocusChain() : previousInFocusChain(); next && next != this;
                 next = down ? next->nextInFocusChain() : next->previousInFocusChain()) {
                auto *row = qobject_cast<DatabaseTypeRow *>(next);
                if (row && row->focusPolicy() != Qt::NoFocus && row->isVisible()) {
                    row->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    break;
                }
            }
            return;
        }
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

DatabaseSelectionView::Groups DatabaseSelectionView::groupedDatabaseTypes()
{
    Groups groups;
    for (const DatabaseCategory category : allDatabaseCategories) {
        QList<DatabaseType> types;
        // The scan of all types is repeated per category, which keeps both lists in their declared
        // order. The loop variable hides the function of the same name, hence the vorn::
        // qualifier.
        for (const DatabaseType type : allDatabaseTypes)
            if (type != DatabaseType::supabase && vorn::category(type) == category)
                types << type;
        if (!types.isEmpty())
            groups.append({category, types});
    }
    return groups;
}

DatabaseSelectionView::DatabaseSelectionView(std::function<void(DatabaseType)> select, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent), select_(std::move(select)), dismiss_(std::move(dismiss))
{
    setObjectName(QStringLiteral("DatabaseSelectionView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form follows the viewport's width, so the subtitle wraps and the rows stretch;
    // horizontal scrolling is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget hands it to the scroll area, which then owns it.
    auto *form = new QWidget;
    form->setAutoFillBackground(false);
    scroll->setWidget(form);
    outer->addWidget(scroll);

    auto *layout = new QVBoxLayout(form);
    // The close button's bar sits above the form: 12 points plus its 34-point height.
    layout->setContentsMargins(20, 12 + 34, 20, 20);
    layout->setSpacing(6);
    auto *header = new QVBoxLayout;
    header->setSpacing(6);
    header->setContentsMargins(0, 0, 0, 12);
    auto *icon = new HeaderAppIcon(form);
    header->addWidget(icon, 0, Qt::AlignHCenter);
    // The icon widget already leaves 72 - 7 - 52 = 13 points below its tile; taken from a gap of
    // 12, that makes -1.
    header->addSpacing(12 - 13);
    auto *title = text(tr("Connect Your Database"), TextStyles::systemFont(TextStyles::pointSize(TextStyle::title2), QFont::DemiBold),
                       NamedColor::label, form);
    title->setAlignment(Qt::AlignHCenter);
    header->addWidget(title);
    auto *subtitle = text(tr("Connect to your databases to browse tables, run queries, and use notebooks. Connection details stay on this computer."),
                          TextStyles::font(TextStyle::subheadline), NamedColor::secondaryLabel, form);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setContentsMargins(16, 0, 16, 0);
    header->addWidget(subtitle);
    layout->addLayout(header);

    for (const auto &[category, types] : groupedDatabaseTypes()) {
        layout->addSpacing(10);
        auto *heading = text(rawValue(category), TextStyles::systemFont(TextStyles::pointSize(TextStyle::footnote), QFont::DemiBold),
                             NamedColor::secondaryLabel, form);
        heading->setObjectName(QStringLiteral("section:") + rawValue(category));
        heading->setContentsMargins(10, 0, 0, 0);
        layout->addWidget(heading);
        auto *box = new SectionBox(form);
        auto *rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 2, 0, 2);
        rows->setSpacing(0);
        for (const DatabaseType type : types)
            rows->addWidget(new DatabaseTypeRow(type, [this, type] {
                if (select_)
                    select_(type);
            }, box));
        layout->addWidget(box);
    }
    // Takes up spare height, so the sections stay packed at the top of a tall sheet.
    layout->addStretch(1);

    // Always present, whatever the scroll position; no shortcut given, so Escape closes.
    auto *close = new SheetChromeButton("xmark", [this] {
        if (dismiss_)
            dismiss_();
    }, std::nullopt, this);
    close->setObjectName(QStringLiteral("closeButton"));
    // The scroll area covers the whole view, so the button must stay above it to be seen and
    // clicked.
    close->raise();
    closeButton_ = close;
}

QList<DatabaseTypeRow *> DatabaseSelectionView::rows() const
{
    // The search is recursive, as the rows sit inside the section boxes, and it includes the
    // disabled ones.
    return findChildren<DatabaseTypeRow *>();
}

void DatabaseSelectionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The pointer is null until the constructor's end, so an earlier resize is ignored. In a
    // 480-point view the button's right edge lands at 468.
    if (closeButton_)
        closeButton_->move(width() - 12 - closeButton_->width(), 12);
}

} // namespace vorn
