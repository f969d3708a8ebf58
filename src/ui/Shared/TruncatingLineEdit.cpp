/*
 * Paints a line edit's text cut with an ellipsis while the field lacks the focus and the text is
 * wider than its room: displayedText() decides what is shown, and paintEvent() takes over from
 * QLineEdit only when that differs from displayText().
 */
#include "Shared/TruncatingLineEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace vorn {

namespace {

// The gaps a line edit keeps between its contents rectangle and its text.
constexpr int horizontalMargin = 2;
constexpr int verticalMargin = 1;

} // namespace

TruncatingLineEdit::TruncatingLineEdit(QWidget *parent) : QLineEdit(parent)
{
}

QRect TruncatingLineEdit::textRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.marginsRemoved(textMargins()).adjusted(horizontalMargin, verticalMargin, -horizontalMargin, -verticalMargin);
}

QString TruncatingLineEdit::displayedText() const
{
    const QString shown = displayText();
    // An edited field needs its whole text under the caret, and an empty one is left to QLineEdit,
    // which draws the placeholder.
    if (hasFocus() || shown.isEmpty())
        return shown;
    return fontMetrics().elidedText(shown, Qt::ElideRight, textRect().width());
}

void TruncatingLineEdit::paintEvent(QPaintEvent *event)
{
    const QString shown = displayedText();
    // elidedText() returns a text that fits unchanged, so equality here means nothing was cut.
    if (shown == displayText()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Cut: the field's own panel, then the cut text where the field puts its text.
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    // With no vertical flag in the alignment the mask leaves zero, and the text is centred.
    const Qt::Alignment vertical = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignVertical_Mask;
    painter.drawText(textRect(), Qt::AlignLeft | (vertical ? vertical : Qt::AlignVCenter), shown);
}

} // namespace vorn
