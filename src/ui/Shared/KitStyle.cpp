#include "Shared/KitStyle.h"

#include "Shared/Symbol.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QStyleOptionSlider>

#include <algorithm>

namespace vorn {

namespace {

// The knob's length and start along the bar, the bar's whole length being its track.
std::pair<int, int> knobSpan(const QStyleOptionSlider &bar, int length, int minimum)
{
    int knob = length;
    if (bar.maximum > bar.minimum) {
        const qint64 range = qint64(bar.maximum) - bar.minimum;
        knob = int(qint64(bar.pageStep) * length / (range + bar.pageStep));
        knob = std::clamp(knob, std::min(minimum, length), length);
    }
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - knob,
                                                      bar.upsideDown);
    return {knob, start};
}

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// Black or white at `alpha`, whichever stands out on the palette's window.
QColor contrasting(const QPalette &palette, qreal alpha)
{
    QColor colour = isDark(palette) ? QColor(255, 255, 255) : QColor(0, 0, 0);
    colour.setAlphaF(alpha);
    return colour;
}

// A combo box's popup draws its own marks, so its items are left to the base style.
bool hasCheckAndIcon(const QStyleOptionMenuItem *item, const QWidget *widget)
{
    return item && item->checkType != QStyleOptionMenuItem::NotCheckable && !item->icon.isNull() &&
           !qobject_cast<const QComboBox *>(widget) &&
           !(item->styleObject && item->styleObject->property("_q_isComboBoxPopupItem").toBool());
}

// The width of the column the base style keeps for a check mark or an icon in a row this high.
int checkColumnWidth(const QStyleOptionMenuItem &item, int rowHeight)
{
    return std::max({int(rowHeight * 0.79), item.maxIconWidth, 21});
}

// A menu entry's title as shown: mnemonic markers dropped, a doubled one kept as one "&".
QString shownTitle(const QString &text, bool *hasMnemonic = nullptr)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size()) {
            ++i;
            if (text.at(i) != u'&' && hasMnemonic)
                *hasMnemonic = true;
        }
        shown.append(text.at(i));
    }
    return shown;
}

// Type-to-select in menus: the letters typed in quick succession pick the first entry whose title
// starts with them and scroll it into view. Qt's own search, where a style turns it on, counts the
// typed letters found anywhere in a title, so "Tot" picks "InvoiceDate" before "Total". A menu
// with mnemonics keeps Qt's handling: there a letter triggers its entry.
class MenuTypeSelect final : public QObject {
public:
    static MenuTypeSelect &shared()
    {
        static MenuTypeSelect instance;
        return instance;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *menu = qobject_cast<QMenu *>(watched);
        if (!menu)
            return false;
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            menu->setProperty(typedProperty, QString());
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) || text.isEmpty() || !text.at(0).isPrint())
            return false;
        QString typed = menu->property(typedProperty).toString();
        if (clock_.elapsed() - menu->property(typedAtProperty).toLongLong() > typingPauseMs)
            typed.clear();
        // A space on its own activates the entry, as it did.
        if (typed.isEmpty() && text.at(0).isSpace())
            return false;
        QAction *match = nullptr;
        const QString prefix = typed + text;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            bool hasMnemonic = false;
            const QString title = shownTitle(action->text(), &hasMnemonic);
            if (hasMnemonic)
                return false;
            if (!match && action->isEnabled() && title.startsWith(prefix, Qt::CaseInsensitive))
                match = action;
        }
        menu->setProperty(typedProperty, prefix);
        menu->setProperty(typedAtProperty, clock_.elapsed());
        // No entry starts with them: the highlighted one stays.
        if (match)
            pick(menu, match);
        return true;
    }

private:
    // Highlights `match` by walking the highlight there as the arrow keys do, which scroll a cut
    // menu only as far as the entry needs and never past either end of the list. Qt's
    // setActiveAction centres the entry instead, and near the end of a list already scrolled to
    // its bottom that leaves the lower half of the menu empty.
    static void pick(QMenu *menu, QAction *match)
    {
        const QList<QAction *> actions = menu->actions();
        const qsizetype target = actions.indexOf(match);
        for (qsizetype steps = 0; steps <= actions.size() && menu->activeAction() != match; ++steps) {
            QAction *before = menu->activeAction();
            const qsizetype at = actions.indexOf(before);
            QKeyEvent step(QEvent::KeyPress, at >= 0 && at > target ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &step);
            if (menu->activeAction() == before)
                break;
        }
        // An entry the arrows cannot reach.
        if (menu->activeAction() != match)
            menu->setActiveAction(match);
    }

    MenuTypeSelect() { clock_.start(); }

    static constexpr const char *typedProperty = "_vorn_typedPrefix";
    static constexpr const char *typedAtProperty = "_vorn_typedAt";
    // A longer pause starts a new prefix.
    static constexpr qint64 typingPauseMs = 1000;
    QElapsedTimer clock_;
};

} // namespace

void KitStyle::install()
{
    QApplication::setStyle(new KitStyle);
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (element == PE_PanelScrollAreaCorner)
        return;
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        // The base style's edge is its window colour darkened, which a dark window swallows.
        if (element == PE_PanelMenu)
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->save();
        painter->setPen(contrasting(option->palette, 0.22));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    }
    if (element == PE_IndicatorCheckBox && qobject_cast<const QMenu *>(widget)) {
        // The base style edges a menu's box in its window colour darkened, which a dark panel
        // swallows, and marks it in its text colour darkened, grey there.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(contrasting(option->palette, 0.3));
        painter->setBrush(option->palette.base());
        painter->drawRect(box);
        if (option->state & State_On)
            Symbol("checkmark").draw(*painter, box, option->palette.text().color());
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KitStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element != CE_MenuItem || !hasCheckAndIcon(item, widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The highlight and the check mark, as for an item without an icon.
    QStyleOptionMenuItem check = *item;
    check.icon = QIcon();
    check.text.clear();
    QProxyStyle::drawControl(element, &check, painter, widget);
    // Then the icon (its "on" image when checked) and the title, a column further on, over that
    // highlight; not checkable, so the base style draws no frame round the icon.
    QStyleOptionMenuItem rest = *item;
    rest.checkType = QStyleOptionMenuItem::NotCheckable;
    const int column = checkColumnWidth(*item, item->rect.height());
    rest.rect = visualRect(item->direction, item->rect, item->rect.adjusted(column, 0, 0, 0));
    if ((item->state & State_Selected) && (item->state & State_Enabled)) {
        rest.state &= ~State_Selected;
        rest.palette.setColor(QPalette::Text, item->palette.color(QPalette::HighlightedText));
    }
    QProxyStyle::drawControl(element, &rest, painter, widget);
}

QSize KitStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                 const QWidget *widget) const
{
    QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (type == CT_MenuItem && hasCheckAndIcon(item, widget))
        base.rwidth() += checkColumnWidth(*item, base.height());
    return base;
}

int KitStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    if (hint == SH_EtchDisabledText)
        return 0;
    // Rather than wrapping into columns that can run past the screen's edge.
    if (hint == SH_Menu_Scrollable)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void KitStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QMenu *>(widget))
        widget->installEventFilter(&MenuTypeSelect::shared());
}

void KitStyle::unpolish(QWidget *widget)
{
    if (qobject_cast<QMenu *>(widget))
        widget->removeEventFilter(&MenuTypeSelect::shared());
    QProxyStyle::unpolish(widget);
}

QRect KitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                    const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect whole = bar->rect;
    const int length = horizontal ? whole.width() : whole.height();
    const auto [knob, start] = knobSpan(*bar, length, proxy()->pixelMetric(PM_ScrollBarSliderMin, bar, widget));
    const auto along = [&](int from, int size) {
        const QRect r = horizontal ? QRect(whole.left() + from, whole.top(), size, whole.height())
                                   : QRect(whole.left(), whole.top() + from, whole.width(), size);
        return visualRect(bar->direction, whole, r);
    };
    switch (subControl) {
    case SC_ScrollBarGroove:
        return whole;
    case SC_ScrollBarSlider:
        return along(start, knob);
    case SC_ScrollBarSubPage:
        return along(0, start);
    case SC_ScrollBarAddPage:
        return along(start + knob, length - start - knob);
    default:
        // No arrow buttons, and no first/last buttons either.
        return {};
    }
}

QStyle::SubControl KitStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                        const QPoint &point, const QWidget *widget) const
{
    if (control != CC_ScrollBar || !qstyleoption_cast<const QStyleOptionSlider *>(option))
        return QProxyStyle::hitTestComplexControl(control, option, point, widget);
    for (const SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, part, widget).contains(point))
            return part;
    return SC_None;
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                       const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum || !(bar->state & State_Enabled))
        return;
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider)
                        && (bar->state & (State_MouseOver | State_Sunken));
    const QColor knob = contrasting(bar->palette, active ? 0.5 : 0.3);
    // Inset across the bar so the knob floats, and a little along it so it never meets the ends.
    const QRect slot = subControlRect(control, bar, SC_ScrollBarSlider, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const qreal across = std::max(2.0, (horizontal ? slot.height() : slot.width()) / 4.0);
    const QRectF shape = horizontal ? QRectF(slot).adjusted(2, across, -2, -across)
                                    : QRectF(slot).adjusted(across, 2, -across, -2);
    if (shape.isEmpty())
        return;
    const qreal radius = std::min(shape.width(), shape.height()) / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(knob);
    painter->drawRoundedRect(shape, radius, radius);
    painter->restore();
}

} // namespace vorn
