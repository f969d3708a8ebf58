/*
 * Turns a connection's values into labeled rows and lays them out as a header, two cards and a
 * line of buttons. The static functions hold the display rules and need no widget: host and port
 * are parsed from one URL text, with fallbacks when it is missing or incomplete. The constructor
 * calls them once, so the labels keep the values given at creation and do not follow later
 * changes. The buttons only forward to the callbacks in Actions.
 */
#include "Views/Sidebar/ConnectionDetailsPopover.h"

#include "Concurrency/TaskHandle.h"
#include "Models/Connection.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/TextStyles.h"
#include "Views/CreateConnection/EngineLogo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace vorn {

namespace {

// Strict mode refuses malformed text instead of repairing it. Callers take nullopt as the cue for
// their own fallback: hostname shows the raw text, port shows "Unknown".
std::optional<QUrl> parsed(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || text.isEmpty())
        return std::nullopt;
    return url;
}

// Selectable by mouse, so a host or user name can be copied straight from the popover.
QLabel *label(const QString &text, const QFont &font, NamedColor color, QWidget *parent)
{
    auto *view = new QLabel(text, parent);
    view->setFont(font);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Palette::setWidgetColor(view, {QPalette::WindowText}, color);
    return view;
}

// The card behind a section's rows.
class DetailCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset centers the 1-pixel border inside the widget. At a width of 100 the
        // outline runs from 0.5 to 99.5, so its stroke covers 0 to 1 and 99 to 100 and is not cut
        // off at the edges.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, Palette::withOpacity(Palette::shared().color(NamedColor::control), 0.1));
        painter.setPen(QPen(Palette::shared().color(NamedColor::separator), 1));
        painter.drawPath(shape);
    }
};

// The engine logo in the header, drawn anew on each paint at a fixed 24 by 24.
class LogoView final : public QWidget {
public:
    LogoView(DatabaseType type, QWidget *parent) : QWidget(parent), type_(type) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        EngineLogo::draw(painter, rect(), type_);
    }

private:
    DatabaseType type_;
};

} // namespace

// Empty when there is no connection or it has no display URL; hostname then returns empty text and
// port returns "Unknown".
QString ConnectionDetailsPopover::connectionURL(const Values &values)
{
    if (!values.connection)
        return {};
    return values.connection->displayUrl().value_or(QString());
}

QString ConnectionDetailsPopover::hostname(const Values &values)
{
    // For Convex the deployment URL comes first. If it is absent or does not parse, the
    // connection's own URL is used below, as for the other engines.
    if (values.databaseType == DatabaseType::convex && values.deploymentUrl) {
        if (auto url = parsed(*values.deploymentUrl))
            return url->host().isEmpty() ? *values.deploymentUrl : url->host();
    }
    const QString text = connectionURL(values);
    auto url = parsed(text);
    // Text that parses but names no host, such as a bare file path, is shown whole rather than as
    // a blank row.
    if (!url || url->host().isEmpty())
        return text;
    return url->host();
}

QString ConnectionDetailsPopover::port(const Values &values)
{
    auto url = parsed(connectionURL(values));
    if (!url)
        return QStringLiteral("Unknown");
    // QUrl::port() is -1 when the URL names no port. A MySQL URL without one therefore shows 3306
    // from the switch, while an explicit 3307 is shown as it is.
    if (url->port() >= 0)
        return QString::number(url->port());
    switch (values.databaseType) {
    case DatabaseType::mongodb:
        return QStringLiteral("27017");
    case DatabaseType::mysql:
        return QStringLiteral("3306");
    // Covers every type not listed above. serverRows leaves the port row out for SQLite and
    // Convex, so this value is not shown for them.
    default:
        return QStringLiteral("5432");
    }
}

// The database in use now wins over the connection's default one; "Default" appears only when
// neither is known.
QString ConnectionDetailsPopover::databaseName(const Values &values)
{
    if (values.connectedDatabase)
        return *values.connectedDatabase;
    if (values.connection && values.connection->defaultDatabase())
        return *values.connection->defaultDatabase();
    return QStringLiteral("Default");
}

// The version is added after a space only when known, so no trailing space is left without it.
QString ConnectionDetailsPopover::driverWithVersion(const Values &values)
{
    const QString name = displayName(values.databaseType);
    return values.version ? name + QLatin1Char(' ') + *values.version : name;
}

QList<ConnectionDetailsPopover::Row> ConnectionDetailsPopover::serverRows(const Values &values)
{
    QList<Row> rows{{QStringLiteral("Host"), hostname(values)}};
    if (values.databaseType != DatabaseType::sqlite && values.databaseType != DatabaseType::convex)
        rows.append({QStringLiteral("Port"), port(values)});
    return rows;
}

// Driver and database rows are always present; the user and environment tag rows appear only when
// they have a value, and Convex gets no user row.
QList<ConnectionDetailsPopover::Row> ConnectionDetailsPopover::connectionRows(const Values &values)
{
    QList<Row> rows{{QStringLiteral("Driver"), driverWithVersion(values)}, {QStringLiteral("Environment"), databaseName(values)}};
    if (values.connection && values.connection->username() && values.databaseType != DatabaseType::convex)
        rows.append({QStringLiteral("Username"), *values.connection->username()});
    if (values.environment)
        rows.append({QStringLiteral("Environment"), rawValue(*values.environment)});
    return rows;
}

// The parameters are moved into the members first, so the body must read values_ and actions_, not
// the emptied parameters.
ConnectionDetailsPopover::ConnectionDetailsPopover(Values values, Actions actions, QWidget *parent)
    : QWidget(parent), values_(std::move(values)), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("ConnectionDetailsPopover"));
    setMinimumWidth(350);
    setMaximumWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new LogoView(values_.databaseType, this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Connection Details"), TextStyles::systemFont(14, QFont::DemiBold), NamedColor::label, this));
    titles->addWidget(label(values_.connection ? values_.connection->name() : QStringLiteral("Unknown Connection"), TextStyles::systemFont(11),
                            NamedColor::secondaryLabel, this));
    header->addLayout(titles);
    header->addStretch(1);
    column->addLayout(header);

    // Adds one titled card to the column. It captures locals by reference, so it may only be
    // called while the constructor runs.
    auto addSection = [&](const QString &title, const QList<Row> &rows) {
        auto *section = new QVBoxLayout;
        section->setSpacing(8);
        QFont titleFont = TextStyles::systemFont(11, QFont::DemiBold);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        section->addWidget(label(title.toUpper(), titleFont, NamedColor::secondaryLabel, this));
        auto *card = new DetailCard(this);
        auto *cardRows = new QVBoxLayout(card);
        cardRows->setContentsMargins(16, 16, 16, 16);
        cardRows->setSpacing(8);
        for (const auto &row : rows) {
            auto *line = new QHBoxLayout;
            auto *name = label(row.label, TextStyles::systemFont(11), NamedColor::secondaryLabel, card);
            name->setFixedWidth(70);
            line->addWidget(name);
            // Created empty because the text is cut using the label's own font metrics, which are
            // right only once label() has set the font.
            auto *value = label(QString(), TextStyles::systemFont(11, QFont::Medium), NamedColor::label, card);
            // A value wider than 260 pixels loses its middle, keeping both ends readable; the
            // tooltip carries the full text.
            value->setText(value->fontMetrics().elidedText(row.value, Qt::ElideMiddle, 260));
            value->setToolTip(row.value);
            line->addWidget(value, 1);
            cardRows->addLayout(line);
        }
        section->addWidget(card);
        column->addLayout(section);
    };
    addSection(QStringLiteral("Server"), serverRows(values_));
    addSection(QStringLiteral("Connection"), connectionRows(values_));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    disconnectButton_ = new StyledButton(QStringLiteral("Disconnect"), compactMenuButtonStyle(), this);
    // The callback is copied into the handler and again into the detached task, so neither reads
    // it through the popover. The check matters because calling an empty std::function throws.
    connect(disconnectButton_, &QAbstractButton::clicked, this, [onDisconnect = actions_.onDisconnect] {
        if (onDisconnect)
            detach([onDisconnect]() -> QCoro::Task<> { co_await onDisconnect(); });
    });
    buttons->addWidget(disconnectButton_);
    buttons->addStretch(1);
    // For Convex the button is never created and reconnectButton() stays null, so callers must
    // check it.
    if (values_.databaseType != DatabaseType::convex) {
        reconnectButton_ = new StyledButton(QStringLiteral("Reconnect"), compactPrimaryStyle(), this);
        connect(reconnectButton_, &QAbstractButton::clicked, this, [onReconnect = actions_.onReconnect] {
            if (onReconnect)
                detach([onReconnect]() -> QCoro::Task<> { co_await onReconnect(); });
        });
        buttons->addWidget(reconnectButton_);
    }
    editButton_ = new StyledButton(QStringLiteral("Edit"), compactMenuButtonStyle(), this);
    // Edit is a plain call that runs to its end within the click, so it can read actions_
    // directly.
    connect(editButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.onEdit)
            actions_.onEdit();
    });
    buttons->addWidget(editButton_);
    column->addLayout(buttons);
}

// Gives each label's text followed by its tooltip, then the button captions. A shortened value
// thus appears both cut and in full, and labels without a tooltip add an empty string. The search
// is recursive, so it also reaches the labels inside the cards.
QStringList ConnectionDetailsPopover::texts() const
{
    QStringList list;
    for (auto *view : findChildren<QLabel *>())
        list << view->text() << view->toolTip();
    for (auto *button : findChildren<QAbstractButton *>())
        list << button->text();
    return list;
}

} // namespace vorn
