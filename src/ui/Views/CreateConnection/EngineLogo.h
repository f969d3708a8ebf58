#pragma once

#include "Models/DatabaseType.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace vorn {

// The engines' logos: simple marks of our own, drawn in one colour (the engine's accent).
namespace EngineLogo {
void draw(QPainter &painter, const QRectF &rect, DatabaseType type, const QColor &tint);
// The colour a mark takes on a light or a dark surface: the engine's accent, lightened in dark.
QColor tint(DatabaseType type, bool dark);
// In the tint of the current appearance.
void draw(QPainter &painter, const QRectF &rect, DatabaseType type);
} // namespace EngineLogo

// A logo at a fixed size, fitted keeping its aspect ratio.
class EngineLogoView final : public QWidget {
public:
    EngineLogoView(DatabaseType type, int side, QWidget *parent = nullptr);
    void setDatabaseType(DatabaseType type);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DatabaseType type_;
};

} // namespace vorn
