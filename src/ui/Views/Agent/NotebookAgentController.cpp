#include "Views/Agent/NotebookAgentController.h"

#include "Shared/Palette.h"

#include <QPainter>

namespace vorn {

NotebookAgentController::NotebookAgentController(NotebookDataController &, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NotebookAgent"));
    Palette::repaintOnAppearanceChange(this);
}

void NotebookAgentController::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Palette::shared().color(NamedColor::secondaryLabel));
    painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Agent"));
}

} // namespace vorn
