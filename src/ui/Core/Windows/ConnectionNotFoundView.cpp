/*
 * Builds a centred column of a warning symbol, a heading and one line of explanation. Everything
 * is set up once in the constructor, and nothing here reacts to later changes.
 */
#include "Core/Windows/ConnectionNotFoundView.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vorn {

ConnectionNotFoundView::ConnectionNotFoundView(QWidget *parent) : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(16);
    stack->setContentsMargins(16, 16, 16, 16);
    // This stretch and its twin after the labels share the spare height equally, which keeps the
    // group vertically centred at any window size.
    stack->addStretch();
    auto *symbol = new QLabel;
    symbol->setAlignment(Qt::AlignCenter);
    // The symbol follows the text size: a large title of 26 points would give qRound(31.2), a
    // square of 31.
    const int side = qRound(TextStyles::pointSize(TextStyle::largeTitle) * 1.2);
    symbol->setPixmap(Symbol("exclamationmark.triangle").pixmap(QSize(side, side), QColor(0xFF, 0x95, 0x00), devicePixelRatioF()));
    auto *title = new QLabel(QStringLiteral("Connection Not Found"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = TextStyles::font(TextStyle::title2);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto *detail = new QLabel(QStringLiteral("This connection tab could not be loaded."));
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setFont(TextStyles::font(TextStyle::body));
    detail->setForegroundRole(QPalette::PlaceholderText);
    // The labels are created without a parent; adding them to the layout makes this view their
    // owner.
    stack->addWidget(symbol);
    stack->addWidget(title);
    stack->addWidget(detail);
    stack->addStretch();
}

} // namespace vorn
