/*
 * Turns environments, engines and notebook statuses into the colours, names and small painted
 * marks of the home screen. The two tags work out their label and colours once, in their
 * constructors, and leave measuring and painting to OutlinedTag. The two icons are fixed tiles
 * that paint a rounded background and then a centred mark. None of the marks takes mouse events,
 * so clicks reach the widget beneath.
 */
#include "Views/Home/HomeMarks.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Views/CreateConnection/EngineLogo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace vorn {

namespace {

// Shared by sizeHint() and paintEvent(): the pill is measured in the font it is drawn in. A
// different font in either place would clip the label or leave it loose.
QFont tagFont()
{
    QFont font = TextStyles::font(TextStyle::caption2);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

QColor environmentColor(ConnectionEnvironment environment)
{
    // This QColor constructor ignores the alpha byte, so the colour is opaque; labelStrokeColor()
    // adds the transparency.
    return QColor(QRgb(color(environment)));
}

QColor labelStrokeColor(ConnectionEnvironment environment)
{
    return Palette::withOpacity(environmentColor(environment), environment == ConnectionEnvironment::production ? 0.95 : 0.82);
}

QString homeIcon(DatabaseType type)
{
    return type == DatabaseType::mysql ? QStringLiteral("mysql.white") : icon(type);
}

QColor databaseBackgroundColor(DatabaseType type)
{
    return QColor(QRgb(backgroundColor(type)));
}

void drawHomeLogo(QPainter &painter, const QRectF &rect, DatabaseType type)
{
    // Our marks are one colour: white on the dark tiles, the engine's accent on SQLite's pale one.
    const QColor tint = type == DatabaseType::sqlite ? QColor(QRgb(accentColor(type))) : QColor(Qt::white);
    EngineLogo::draw(painter, rect, type, tint);
}

QString notebookStatusLabel(NotebookStatus status)
{
    switch (status) {
    case NotebookStatus::exploratory: return QStringLiteral("Exploratory");
    case NotebookStatus::inProgress: return QStringLiteral("In Progress");
    case NotebookStatus::approved: return QStringLiteral("Approved");
    case NotebookStatus::endorsed: return QStringLiteral("Endorsed");
    }
    // Reached only by a value outside the enumerators above; a tag made from it has an empty
    // label.
    return {};
}

QColor notebookStatusColor(NotebookStatus status)
{
    const StatusColor c = statusColor(status);
    // fromRgbF() takes fractions from 0 to 1, not bytes from 0 to 255.
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

OutlinedTag::OutlinedTag(QString label, QColor textColor, QColor strokeColor, QWidget *parent)
    : QWidget(parent), label_(std::move(label)), textColor_(std::move(textColor)), strokeColor_(std::move(strokeColor))
{
    // A fixed policy holds the pill at its sizeHint(), so a layout neither stretches nor squeezes
    // it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize OutlinedTag::sizeHint() const
{
    const QFontMetricsF metrics(tagFont());
    // The padding is 8 on each side and 3 above and below. toSize() rounds to the nearest integer
    // and may round down, so one more pixel is added: a label 40.3 wide gives 56.3, then 56, then
    // 57.
    return QSizeF(metrics.horizontalAdvance(label_) + 16, metrics.height() + 6).toSize() + QSize(1, 1);
}

void OutlinedTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1-wide pen is centred on its path, so the path is inset by half a pixel. In a widget 57
    // wide it runs from 0.5 to 56.5 and the stroke covers 0 to 57, with nothing cut off at the
    // edges.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(strokeColor_, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(pill, 7, 7);
    painter.setFont(tagFont());
    painter.setPen(textColor_);
    painter.drawText(rect(), Qt::AlignCenter, label_);
}

EnvironmentTag::EnvironmentTag(ConnectionEnvironment environment, QWidget *parent)
    : OutlinedTag(rawValue(environment), environmentColor(environment), labelStrokeColor(environment), parent)
{
    setObjectName(QStringLiteral("EnvironmentTag"));
}

NotebookStatusTag::NotebookStatusTag(NotebookStatus status, QWidget *parent)
    : OutlinedTag(notebookStatusLabel(status), notebookStatusColor(status),
                  Palette::withOpacity(notebookStatusColor(status), 0.75), parent)
{
    setObjectName(QStringLiteral("NotebookStatusTag"));
}

DatabaseTypeIcon::DatabaseTypeIcon(DatabaseType databaseType, QWidget *parent) : QWidget(parent), databaseType_(databaseType)
{
    setFixedSize(28, 28);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The name ends in the logo's name, so a MySQL tile is "DatabaseTypeIcon:mysql.white".
    setObjectName(QStringLiteral("DatabaseTypeIcon:") + homeIcon(databaseType));
}

void DatabaseTypeIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(databaseBackgroundColor(databaseType_));
    painter.drawRoundedRect(QRectF(0, 0, 28, 28), 8, 8);
    // Centred in the tile: 5 + 18 + 5 = 28. A change to the fixed size has to be carried through
    // to both rectangles.
    drawHomeLogo(painter, QRectF(5, 5, 18, 18), databaseType_);
}

NotebookIcon::NotebookIcon(QWidget *parent) : QWidget(parent)
{
    setFixedSize(28, 28);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("NotebookIcon"));
}

void NotebookIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.6f, 0.4f, 0.1f));
    painter.drawRoundedRect(QRectF(0, 0, 28, 28), 8, 8);
    // Centred as well, in a smaller box: 7.5 + 13 + 7.5 = 28.
    Symbol("doc.text").draw(painter, QRectF(7.5, 7.5, 13, 13), Qt::white);
}

} // namespace vorn
