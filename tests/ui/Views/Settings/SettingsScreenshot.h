#pragma once

#include "Shared/Palette.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace vorn {

// Saves the widget as <name>.png in the folder VORN_SETTINGS_SCREENSHOTS names; nothing without it.
inline void settingsScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("VORN_SETTINGS_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(50);
    QPixmap shot(widget->size());
    shot.fill(Palette::shared().color(NamedColor::windowBackground));
    QPainter painter(&shot);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    QDir().mkpath(folder);
    shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace vorn
