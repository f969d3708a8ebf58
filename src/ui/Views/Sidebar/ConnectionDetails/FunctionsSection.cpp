/*
 * Shows a collapsible header and, while expanded, one row per function or procedure. The list, the
 * expanded state and the oid being loaded feed rebuildRows, which makes the rows anew on a change
 * to any of them. A click or the menu leads to openFunction, which marks the row as loading,
 * awaits the definition and then opens an editor tab or presents the error. The header's events
 * and the placing of a row's spinner both go through the event filter.
 */
#include "Views/Sidebar/ConnectionDetails/FunctionsSection.h"

#include "Concurrency/TaskHandle.h"
#include "Models/ConnectionInstance.h"
#include "Services/CollectionOperations.h"
#include "Services/DatabaseService.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Motion.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Views/Sidebar/ConnectionDetails/SectionActions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTransform>
#include <QVBoxLayout>

namespace vorn {

namespace {

// "stored procedure" -> "Stored Procedure".
QString titleCased(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    // Only white space starts a new word, so "table-valued function" becomes "Table-valued
    // Function", and a digit at the start of a word leaves the letters after it lower case.
    for (QChar &c : result) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        wordStart = c.isSpace();
    }
    return result;
}

} // namespace

FunctionsSection::FunctionsSection(std::shared_ptr<ConnectionInstance> instance, QWidget *parent)
    : ListSection(parent), instance_(std::move(instance))
{
    setObjectName(QStringLiteral("FunctionsSection"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("FunctionsHeader"));
    // Asks Qt to send the hover events that the event filter turns into the count's fade.
    header_->setAttribute(Qt::WA_Hover);
    header_->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(header_);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    chevron_ = new QLabel(header_);
    row->addWidget(chevron_);
    auto *title = new QLabel(QStringLiteral("Functions"), header_);
    title->setFont(TextStyles::systemFont(11, QFont::Medium));
    title->setForegroundRole(QPalette::PlaceholderText);
    Palette::setWidgetColor(title, {QPalette::WindowText}, NamedColor::secondaryLabel);
    row->addWidget(title);
    row->addStretch(1);
    count_ = new QLabel(header_);
    count_->setObjectName(QStringLiteral("FunctionsCount"));
    count_->setFont(TextStyles::systemFont(10));
    Palette::setWidgetColor(count_, {QPalette::WindowText}, NamedColor::tertiaryLabel);
    row->addWidget(count_);
    header_->installEventFilter(this);
    layout_->addWidget(header_);
    updateHeader();
    // The chevron is a pixmap in the tertiary colour, drawn again in a new appearance.
    Palette::styleForAppearance(chevron_, [this] { paintChevron(); });
}

FunctionsSection::~FunctionsSection() = default;

void FunctionsSection::setFunctions(QList<CollectionHandle> functions)
{
    functions_ = std::move(functions);
    // The count is refreshed even when the section is collapsed and has no rows to show.
    updateHeader();
    rebuildRows();
}

void FunctionsSection::setExpanded(bool expanded)
{
    if (isExpanded_ == expanded)
        return;
    isExpanded_ = expanded;
    updateHeader();
    rebuildRows();
}

bool FunctionsSection::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        if (auto *button = qobject_cast<StyledButton *>(watched))
            if (auto *spinner = button->findChild<ProgressSpinner *>(QStringLiteral("FunctionLoadingIndicator"))) {
                // The spinner is in no layout, so it is placed when its button is resized or
                // shown. A symbol centre of (15, 14) gives the rectangle from (8, 8), 14 wide and
                // 12 high; fractional edges are rounded outwards. The event still goes on to the
                // button.
                const QRectF slot = button->symbolRect();
                spinner->setGeometry(QRectF(slot.center().x() - 7, slot.center().y() - 6, 14, 12).toAlignedRect());
            }
    if (watched == header_) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            setHeaderHovered(true);
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            setHeaderHovered(false);
            break;
        case QEvent::MouseButtonRelease:
            // The section toggles on release, and only with the pointer still over the header, so
            // dragging off before letting go cancels the click. The position is in the header's
            // own coordinates, as its rect is.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
                header_->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
                setExpanded(!isExpanded_);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return ListSection::eventFilter(watched, event);
}

void FunctionsSection::setHeaderHovered(bool hovered)
{
    // Enter and HoverEnter can both arrive for one movement of the pointer; the second changes
    // nothing and sends no signal.
    if (isHeaderHovered_ == hovered)
        return;
    isHeaderHovered_ = hovered;
    updateHeader();
    Q_EMIT stateChanged();
}

// The turn takes no time when the angle is already at its target or the section is not visible.
// Expanding a visible section from 0 to 90 takes 200 ms, while a new list in an expanded one
// leaves the chevron still.
void FunctionsSection::updateHeader()
{
    // The chevron turns a quarter turn over 0.2 s and the count comes and goes over 0.15 s.
    Motion::animate(this, "chevronAngle", isExpanded_ ? 90.0 : 0.0, chevronAngle_ == (isExpanded_ ? 90.0 : 0.0) || !isVisible() ? 0 : 200,
                    QEasingCurve::InOutQuad);
    paintChevron();
    count_->setText(QString::number(functions_.size()));
    Motion::fadeTo(count_, isHeaderHovered_ ? 1 : 0, 150);
}

void FunctionsSection::setChevronAngle(double angle)
{
    chevronAngle_ = angle;
    paintChevron();
}

void FunctionsSection::paintChevron()
{
    const QColor tint = Palette::shared().color(NamedColor::tertiaryLabel);
    const qreal ratio = devicePixelRatioF();
    const QPixmap glyph = Symbol("chevron.right").pixmap(QSize(9, 9), tint, ratio);
    // The size is in device pixels, so the ratio must be set on the new pixmap before painting for
    // 9 x 9 logical coordinates to apply. A new pixmap's content is undefined, hence the
    // transparent fill.
    QPixmap turned(glyph.size());
    turned.setDevicePixelRatio(ratio);
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the centre and back makes the glyph turn in place: at 90 degrees the
    // point at the right middle, (9, 4.5), lands at the bottom middle, (4.5, 9), so the chevron
    // points down.
    painter.translate(4.5, 4.5);
    painter.rotate(chevronAngle_);
    painter.translate(-4.5, -4.5);
    painter.drawPixmap(0, 0, glyph);
    // Painting must have ended before the pixmap is handed to the label.
    painter.end();
    chevron_->setPixmap(turned);
}

bool FunctionsSection::isLoading(const CollectionHandle &function) const
{
    const auto oid = CollectionOperations::postgresOid(function);
    // The first test matters because two empty optionals compare equal: without it, a function
    // lacking an oid would seem to be loading whenever nothing is.
    return oid && loadingOid_ == oid;
}

void FunctionsSection::rebuildRows()
{
    // When collapsed the list stays empty, so the rows shown before are replaced by none.
    // Placement starts at 1 because the header holds position 0 of the layout.
    QList<QWidget *> rows;
    if (isExpanded_) {
        for (const auto &function : std::as_const(functions_)) {
            auto *button = new StyledButton(function->name(), SidebarButtonStyle(false), this);
            button->setObjectName(QStringLiteral("FunctionRow"));
            button->setProperty("rowName", function->name());
            button->setProperty("isLoading", isLoading(function));
            const bool procedure = function->type() == QLatin1String("procedure");
            button->setSymbol(procedure ? Symbol("gearshape") : Symbol("f.cursive"));
            button->setSymbolOpacity(0.7);
            if (isLoading(function)) {
                // While its definition loads a spinner stands where the kind's icon was.
                button->setSymbolOpacity(0);
                auto *spinner = new ProgressSpinner(12, button);
                spinner->setObjectName(QStringLiteral("FunctionLoadingIndicator"));
                // Clicks on the spinner go through to the row's button. The event filter installed
                // next gives the spinner its place.
                spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
                button->installEventFilter(this);
                spinner->show();
            }
            // The handle is copied into the handler and again into openFunction, because loading
            // rebuilds the rows and this button may be replaced before the definition arrives.
            connect(button, &QAbstractButton::clicked, this, [self = QPointer(this), function] {
                detach([self, function]() -> QCoro::Task<> {
                    if (self)
                        co_await self->openFunction(function);
                });
            });
            button->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(button, &QWidget::customContextMenuRequested, this, [this, button, function](const QPoint &at) {
                QMenu *menu = contextMenuContent(function);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(button->mapToGlobal(at));
            });
            rows.append(button);
        }
    }
    // Opening and closing the section brings its rows in and out as a list change does.
    placeRows(layout_, 1, std::move(rows));
    Q_EMIT stateChanged();
}

void FunctionsSection::setLoadingOid(std::optional<QString> oid)
{
    // The loading mark is applied while rows are made, so both setting and clearing it need a
    // rebuild.
    loadingOid_ = std::move(oid);
    rebuildRows();
}

QMenu *FunctionsSection::contextMenuContent(const CollectionHandle &function)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("FunctionMenu"));
    menu->setMinimumWidth(150);
    SectionActions::addItem(menu, QStringLiteral("Open in Editor"), Symbol("arrow.up.forward.square"),
                            [self = QPointer(this), function] {
                                detach([self, function]() -> QCoro::Task<> {
                                    if (self)
                                        co_await self->openFunction(function);
                                });
                            });
    menu->addSeparator();
    SectionActions::addItem(menu, QStringLiteral("Copy Name"), Symbol("doc.on.clipboard"),
                            [function] { SectionActions::copyName(function->name()); });
    menu->addSeparator();
    SectionActions::addItem(menu, QStringLiteral("Delete"), Symbol("trash"), [this, function] { requestDelete(function); });
    return menu;
}

QCoro::Task<> FunctionsSection::openFunction(CollectionHandle function)
{
    // A function without an oid cannot be looked up, so the call ends with no tab and no error.
    const auto oid = CollectionOperations::postgresOid(function);
    if (!oid)
        co_return;
    // The section may be destroyed during the wait, so members are used again only after self is
    // checked. The local copy keeps the connection alive until then.
    QPointer self(this);
    const auto instance = instance_;
    setLoadingOid(oid);
    std::exception_ptr failure;
    QString definition;
    try {
        definition = co_await instance->databaseService()->getFunctionDefinition(*oid);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The error and its flag are set before the spinner is cleared, because that rebuild emits
        // stateChanged and listeners should already find them.
        loadError_ = failure;
        showLoadError_ = true;
        setLoadingOid(std::nullopt);
        SectionActions::presentError(this, QStringLiteral("Error"), failure, [this] {
            showLoadError_ = false;
            Q_EMIT stateChanged();
        });
        co_return;
    }
    // On success the tab is created first and the spinner removed afterwards.
    instance->createFunctionEditorTab(function->name(), definition, *oid, function->schema());
    setLoadingOid(std::nullopt);
}

QString FunctionsSection::deleteConfirmationTitle() const
{
    // With a type of "procedure" this reads "Delete Procedure"; with no object chosen it falls
    // back to "Delete Function". The message below uses the type as it is, without changing its
    // case.
    return QStringLiteral("Delete ") + (objectToDelete() ? titleCased(objectToDelete()->type()) : QStringLiteral("Function"));
}

QString FunctionsSection::deleteConfirmationMessage() const
{
    return QStringLiteral("Are you sure you want to delete this ") +
           (objectToDelete() ? objectToDelete()->type() : QStringLiteral("function")) +
           QStringLiteral("? This action cannot be undone.");
}

QCoro::Task<bool> FunctionsSection::deleteObject(CollectionHandle function)
{
    // The oid is checked before the handle is moved away. False means that nothing was dropped; a
    // failed drop leaves as an exception instead.
    if (!CollectionOperations::postgresOid(function))
        co_return false;
    co_await CollectionOperations::dropFunction(instance_, std::move(function));
    co_return true;
}

} // namespace vorn
