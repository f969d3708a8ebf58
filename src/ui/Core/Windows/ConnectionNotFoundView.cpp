#include "Core/Windows/ConnectionNotFoundView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vorn {

ConnectionNotFoundView::ConnectionNotFoundView(QWidget *parent) : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(16);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->addStretch();
    auto *symbol = new QLabel(QStringLiteral("\u26A0"));
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setStyleSheet(QStringLiteral("color: orange; font-size: 34px;"));
    auto *title = new QLabel(QStringLiteral("Connection Not Found"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto *detail = new QLabel(QStringLiteral("This connection tab could not be loaded."));
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(symbol);
    stack->addWidget(title);
    stack->addWidget(detail);
    stack->addStretch();
}

} // namespace vorn
