/*
 * Shows menu entries with a smaller second line and dimmed section headers, which QMenu has no
 * notion of. The setters store texts and flags as dynamic properties on the action.
 * initStyleOption turns them into one option text, with a separator character between title and
 * subtitle, and the private style splits it again to measure and draw. The action's own text stays
 * untouched for hosts that read it directly.
 */
#include "Core/Windows/StatusMenu.h"

#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace vorn {

namespace {

const char *const titleProperty = "vornMenuTitle";
const char *const subtitleProperty = "vornMenuSubtitle";
const char *const headerProperty = "vornMenuHeader";

// Never in a menu line (labels are made one-line), so it can carry the two lines to the style.
constexpr QChar lineBreak = QChar::LineSeparator;

// Covers the text roles in all three groups, so the colour holds whichever of them the base style
// picks for an entry.
void setTextColor(QPalette &palette, const QColor &color)
{
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
            palette.setColor(group, role, color);
    }
}

// One pixel more than the font's height. Measuring and drawing both use this value and must agree,
// or the subtitle would be clipped or leave a gap.
int subtitleLineHeight()
{
    return QFontMetrics(StatusMenu::subtitleFont()).height() + 1;
}

// Draws two-line entries through the base style twice, once per line, so both lines start
// where the base puts any entry's text and the highlight is the base's own.
class StatusMenuStyle final : public QProxyStyle {
public:
    // QWidget::setStyle takes no ownership, so the menu becomes the parent and deletes the style
    // with itself.
    explicit StatusMenuStyle(QObject *owner) { setParent(owner); }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (type != CT_MenuItem || !item || item->text.indexOf(lineBreak) < 0)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const qsizetype split = item->text.indexOf(lineBreak);
        // The lines are stacked, so the wider one decides: 120 for the title and 90 for the
        // subtitle give 120. The base adds its margins to that, and the second line's height is
        // added afterwards.
        const int width = qMax(QFontMetrics(item->font).horizontalAdvance(item->text.left(split)),
                               QFontMetrics(StatusMenu::subtitleFont()).horizontalAdvance(item->text.mid(split + 1)));
        QSize base = QProxyStyle::sizeFromContents(type, option, QSize(width, size.height()), widget);
        base.rheight() += subtitleLineHeight();
        return base;
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        const qsizetype split = item && element == CE_MenuItem ? item->text.indexOf(lineBreak) : -1;
        if (split < 0) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // A disabled entry under the pointer keeps its normal text colours.
        const bool selected = (item->state & State_Selected) && (item->state & State_Enabled);
        // First pass: with the text cleared, the base paints the entry's background and highlight
        // over the full height.
        QStyleOptionMenuItem background = *item;
        background.text.clear();
        QProxyStyle::drawControl(element, &background, painter, widget);

        const int extra = subtitleLineHeight();
        QStyleOptionMenuItem line = *item;
        // Without the selected state the base paints no second highlight, which would cover what
        // is already drawn. The highlighted text colour must then be set by hand.
        line.state &= ~State_Selected;
        const QColor titleColor = selected ? item->palette.color(QPalette::HighlightedText) : item->palette.color(QPalette::Text);
        setTextColor(line.palette, titleColor);
        line.text = item->text.left(split);
        // With rows 0 to 39 and an extra of 15, the title gets rows 1 to 24 and the subtitle below
        // gets 19 to 35. They overlap, as the base centres text within its rectangle.
        line.rect = item->rect.adjusted(0, 1, 0, -extra);
        QProxyStyle::drawControl(element, &line, painter, widget);

        const QColor secondary = Palette::shared().color(NamedColor::secondaryLabel);
        setTextColor(line.palette, selected ? Palette::withOpacity(titleColor, 0.8) : secondary);
        line.text = item->text.mid(split + 1);
        line.font = StatusMenu::subtitleFont();
        // The metrics are a separate field of the option and don't follow the font, so both are
        // set.
        line.fontMetrics = QFontMetrics(line.font);
        line.rect = QRect(item->rect.left(), item->rect.bottom() - extra - 5, item->rect.width(), extra + 2);
        QProxyStyle::drawControl(element, &line, painter, widget);
    }
};

} // namespace

StatusMenu::StatusMenu(const QString &title, QWidget *parent) : QMenu(title, parent)
{
    setStyle(new StatusMenuStyle(this));
    Palette::repaintOnAppearanceChange(this);
}

void StatusMenu::setTwoLines(QAction *action, const QString &title, const QString &subtitle)
{
    // The style reads "&" as a mnemonic mark.
    action->setProperty(titleProperty, QString(title).replace(u'&', QStringLiteral("&&")));
    action->setProperty(subtitleProperty, QString(subtitle).replace(u'&', QStringLiteral("&&")));
}

void StatusMenu::setSectionHeader(QAction *action)
{
    // Affects looks alone; whether the action can be triggered is left to the caller.
    action->setProperty(headerProperty, true);
}

QFont StatusMenu::titleFont()
{
    return QApplication::font("QMenu");
}

QFont StatusMenu::subtitleFont()
{
    return TextStyles::systemFont(11);
}

QFont StatusMenu::headerFont()
{
    return TextStyles::systemFont(12);
}

void StatusMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    // The base fills in the whole option, so the changes below must come after it.
    QMenu::initStyleOption(option, action);
    if (!action)
        return;
    // The header mark is tested first, so a header with a subtitle is still drawn as one line.
    if (action->property(headerProperty).toBool()) {
        option->font = headerFont();
        option->fontMetrics = QFontMetrics(option->font);
        setTextColor(option->palette, Palette::shared().color(NamedColor::secondaryLabel));
        return;
    }
    const QVariant subtitle = action->property(subtitleProperty);
    // With an empty subtitle the stored title is ignored and the action's own text is shown. No
    // separator is added, so the style treats it as an ordinary entry.
    if (subtitle.isValid() && !subtitle.toString().isEmpty())
        option->text = action->property(titleProperty).toString() + lineBreak + subtitle.toString();
}

} // namespace vorn
