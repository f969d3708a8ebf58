#pragma once

#include "Models/ConnectionEnvironment.h"
#include "Models/DatabaseType.h"
#include "Models/NotebookStatus.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

namespace vorn {

// The environment colour and its outline (0.95 for production, 0.82 otherwise).
QColor environmentColor(ConnectionEnvironment environment);
QColor labelStrokeColor(ConnectionEnvironment environment);
// The engine's home-screen logo name: the icon name, "mysql.white" for MySQL.
QString homeIcon(DatabaseType type);
QColor databaseBackgroundColor(DatabaseType type);
// Draws the engine's logo fitted into `rect` in the colour that reads on its tile.
void drawHomeLogo(QPainter &painter, const QRectF &rect, DatabaseType type);
QString notebookStatusLabel(NotebookStatus status);
QColor notebookStatusColor(NotebookStatus status);

// An outlined pill of caption-2 semibold text, sized by its label: the look shared by the
// environment tag and the notebook status tag.
class OutlinedTag : public QWidget {
public:
    OutlinedTag(QString label, QColor textColor, QColor strokeColor, QWidget *parent = nullptr);
    const QString &label() const { return label_; }
    const QColor &textColor() const { return textColor_; }
    const QColor &strokeColor() const { return strokeColor_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString label_;
    QColor textColor_;
    QColor strokeColor_;
};

class EnvironmentTag final : public OutlinedTag {
public:
    explicit EnvironmentTag(ConnectionEnvironment environment, QWidget *parent = nullptr);
};

class NotebookStatusTag final : public OutlinedTag {
public:
    explicit NotebookStatusTag(NotebookStatus status, QWidget *parent = nullptr);
};

// A 28-point tile in the engine's colour with its logo in an 18-point box.
class DatabaseTypeIcon final : public QWidget {
public:
    explicit DatabaseTypeIcon(DatabaseType databaseType, QWidget *parent = nullptr);
    DatabaseType databaseType() const { return databaseType_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DatabaseType databaseType_;
};

// The notebook tile: 28 points, warm brown, a white "doc.text".
class NotebookIcon final : public QWidget {
public:
    explicit NotebookIcon(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vorn
