/*
 * Builds and paints the strip of buttons that floats on a document card. It keeps no pending state
 * of its own: the card passes visibility, copy feedback and pending action to update, which
 * discards the old buttons, creates the set for that state, and fades the strip in or out. Clicks
 * go back to the card through the callbacks. The list of named items ties the parts together,
 * since lookup by name and painting both walk it.
 */
#include "Views/Documents/TabContent/DocumentView/DocumentRow/HoverActionButtons.h"

#include "Shared/ButtonStyles.h"
#include "Shared/GlassBackgroundStyle.h"
#include "Shared/Motion.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vorn {

ActionButton::ActionButton(Symbol systemName, std::function<void()> action, QColor tintColor, QWidget *parent)
    : StyledButton(HoverActionButtonStyle(), parent)
{
    setSymbol(systemName);
    setLabelColor(tintColor);
    setAccessibleName(systemName.name());
    // An empty callback makes the click do nothing; calling an empty std::function would throw.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

HoverActionButtons::HoverActionButtons(Callbacks callbacks, QWidget *parent) : QWidget(parent), callbacks_(std::move(callbacks))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(0);
    // Fills the strip with its idle buttons at once, so that it has a size before the card's first
    // update.
    update(false, false, std::nullopt);
}

void HoverActionButtons::update(bool isVisible, bool showCopyFeedback, std::optional<DocumentAction> pendingAction)
{
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    // A button may be the sender of the click that led here: it goes at the next turn.
    for (const auto &item : std::as_const(items_)) {
        // Deletion waits for the event loop, so the old button is hidden and taken out of the
        // layout now; otherwise it would still show and count towards the new size.
        item.second->hide();
        layout->removeWidget(item.second);
        item.second->deleteLater();
    }
    items_.clear();
    const bool dark = Palette::shared().isDarkMode();
    const QColor gray = Palette::shared().color(NamedColor::systemGray);
    const QColor red = Palette::shared().color(NamedColor::systemRed);
    const auto add = [&](const QString &name, QWidget *widget) {
        items_.append({name, widget});
        layout->addWidget(widget, 0, Qt::AlignVCenter);
        // Shown now, not at the layout's next turn: the strip takes its size from them below,
        // and a strip sized without them would stay a few points wide.
        widget->show();
    };
    const auto textButton = [&](const QString &text, std::function<void()> action, std::optional<QColor> fill, QColor labelColour) {
        ButtonStyle style = HoverActionButtonStyleText();
        auto *button = new StyledButton(text, style);
        button->setFont(TextStyles::systemFont(10));
        button->setLabelColor(labelColour);
        if (fill) {
            // The filled tile behind "Save" and "Delete".
            button->setAutoFillBackground(false);
            // Only stored here. The strip's paintEvent reads the property and draws the tile,
            // which ends up behind the text because a parent paints before its children.
            button->setProperty("tileFill", *fill);
        }
        connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
        return button;
    };
    if (pendingAction) {
        const bool update = *pendingAction == DocumentAction::update;
        const QColor fill = update ? (dark ? Palette::black(0.3) : Palette::white(0.3)) : Palette::withOpacity(red, 0.8);
        // "Delete" is wired to onSave as well; the card decides from its pending action which
        // operation runs.
        auto *confirm = textButton(update ? QStringLiteral("Save") : QStringLiteral("Delete"), callbacks_.onSave, fill,
                                   Palette::shared().color(update ? NamedColor::label : NamedColor::label));
        // The shortcut lives and dies with this button, so it exists only while an edit is
        // pending.
        if (update)
            confirm->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_S));
        add(confirm->text(), confirm);
        add(QStringLiteral("Cancel"), textButton(QStringLiteral("Cancel"), callbacks_.onCancel, std::nullopt, red));
        auto *divider = new QWidget;
        divider->setFixedSize(9, 12);
        divider->setObjectName(QStringLiteral("divider"));
        add(QStringLiteral("|"), divider);
    } else {
        add(QStringLiteral("pencil.line"), new ActionButton(Symbol("pencil.line"), callbacks_.onEdit, gray));
    }
    // A symbol that changes in place (clipboard to checkmark, trash to trash.slash and back)
    // comes in with a short fade, the nearest to a replace transition here.
    const auto swapped = [](ActionButton *button, QString &last) {
        // Buttons are new on each update, so the previous symbol name is kept in the strip. The
        // first build finds it empty and does not fade; "clipboard" to "checkmark" starts at
        // opacity 0 and fades in; a mere hover change keeps the name and the full opacity.
        const QString name = button->symbol()->name();
        if (!last.isEmpty() && last != name) {
            button->setSymbolOpacity(0);
            Motion::animate(button, "symbolOpacity", 1.0, symbolSwapMs, QEasingCurve::InOutQuad);
        }
        last = name;
        return button;
    };
    const Symbol copy = showCopyFeedback ? Symbol("checkmark") : Symbol("clipboard");
    add(copy.name(), swapped(new ActionButton(copy, callbacks_.onCopy, gray), lastCopySymbol_));
    const bool marked = pendingAction == DocumentAction::delete_;
    const Symbol trash = marked ? Symbol("trash.slash") : Symbol("trash");
    // Items are filed under their current symbol, so a marked card has "trash.slash" and a lookup
    // of "trash" finds nothing.
    add(trash.name(), swapped(new ActionButton(trash, callbacks_.onDelete, marked ? red : gray), lastTrashSymbol_));
    // The strip fades in and out over 0.2 s; faded out it is hidden and takes no clicks.
    Motion::fadeTo(this, isVisible ? 1 : 0, fadeMs);
    adjustSize();
    // The qualification is needed because the three-argument update hides the one inherited from
    // QWidget.
    QWidget::update();
}

QStringList HoverActionButtons::items() const
{
    QStringList names;
    for (const auto &item : items_)
        names << item.first;
    return names;
}

StyledButton *HoverActionButtons::button(const QString &item) const
{
    for (const auto &entry : items_)
        if (entry.first == item)
            return qobject_cast<StyledButton *>(entry.second);
    return nullptr;
}

void HoverActionButtons::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const QRectF strip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    GlassBackgroundStyle{.cornerRadius = 6}.paint(painter, strip, dark);
    painter.setPen(QPen(Palette::shared().color(NamedColor::separator), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(strip, 6, 6);
    for (const auto &item : items_) {
        QWidget *w = item.second;
        // The divider widget draws nothing itself; it reserves 9 by 12 pixels, and the line is
        // drawn through its middle.
        if (item.first == u"|") {
            const double x = w->geometry().center().x();
            painter.drawLine(QPointF(x, w->geometry().top()), QPointF(x, w->geometry().bottom()));
        } else if (const QVariant fill = w->property("tileFill"); fill.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill.value<QColor>());
            painter.drawRoundedRect(QRectF(w->geometry()), 6, 6);
            // Restores the separator pen that the tile switched off; without it the divider, which
            // comes after the filled button, would be invisible.
            painter.setPen(QPen(Palette::shared().color(NamedColor::separator), 1));
            painter.setBrush(Qt::NoBrush);
        }
    }
}

} // namespace vorn
