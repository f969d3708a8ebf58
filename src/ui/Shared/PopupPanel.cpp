#include "Shared/PopupPanel.h"

#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace vorn {

namespace {

class PopupPanel final : public QWidget {
public:
    explicit PopupPanel(QWidget *owner) : QWidget(owner, Qt::Popup) { setAttribute(Qt::WA_DeleteOnClose); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::shared().color(NamedColor::windowBackground));
        painter.setPen(Palette::shared().color(NamedColor::separator));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

QWidget *makePopupPanel(QWidget *owner, QWidget *content, const QString &objectName)
{
    auto *panel = new PopupPanel(owner);
    panel->setObjectName(objectName);
    WindowEnvironment::set(panel, WindowEnvironment::of(owner));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    content->setParent(panel);
    layout->addWidget(content);
    panel->adjustSize();
    return panel;
}

} // namespace vorn
