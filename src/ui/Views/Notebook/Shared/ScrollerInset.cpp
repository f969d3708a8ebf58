#include "Views/Notebook/Shared/ScrollerInset.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <algorithm>

namespace vorn {

void setTopScrollerInset(QAbstractScrollArea &area, int inset)
{
    // An empty widget above the bar in the bar's own container takes the room of the inset.
    static const QString name = QStringLiteral("TopScrollerInset");
    QWidget *spacer = nullptr;
    for (QWidget *widget : area.scrollBarWidgets(Qt::AlignTop))
        if (widget->objectName() == name)
            spacer = widget;
    if (!spacer) {
        spacer = new QWidget;
        spacer->setObjectName(name);
        area.addScrollBarWidget(spacer, Qt::AlignTop);
    }
    spacer->setFixedHeight(std::max(0, inset));
}

} // namespace vorn
