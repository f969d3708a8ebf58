/*
 * Shows the recent items as a horizontal strip of fixed-size cards that lift slightly under the
 * mouse. setItems throws the old cards away and builds new ones, each holding its item and the
 * callbacks for opening it and making its menu. A double click or a menu choice runs those
 * callbacks, which lead back to the section's owner or to the shared connection and notebook
 * actions. Each card's HoverFade gives one progress value that moves its content and drives its
 * painted outline, shadow and colours.
 */
#include "Views/Home/RecentsSection.h"

#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Views/Home/HomeMarks.h"
#include "Views/Home/HoverFade.h"
#include "Views/Home/RelativeTimeText.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vorn {

namespace {

// The text is cut once, when the label is made. That is enough because a card never changes width;
// the 28 is the 14-point padding on both sides.
QLabel *elidedLabel(const QString &text, const QFont &font, QPalette::ColorRole role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setForegroundRole(role);
    label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, RecentCard::width - 28));
    return label;
}

QWidget *itemIcon(const WorkspaceItem &item)
{
    if (auto connection = item.asConnection())
        return new DatabaseTypeIcon(connection->databaseType());
    return new NotebookIcon;
}

// A notebook always has a tag. A connection has one only when its environment is set; otherwise
// this returns null and the card leaves the corner empty.
QWidget *statusTag(const WorkspaceItem &item)
{
    if (auto notebook = item.asNotebook())
        return new NotebookStatusTag(notebook->status());
    const auto &environment = item.asConnection()->environment();
    return environment ? new EnvironmentTag(*environment) : nullptr;
}

} // namespace

// The dark fills and the light hover fill are translucent; only the light resting fill is opaque.
// paintEvent therefore lays white beneath in light mode.
QColor RecentCard::cardFillColor(bool dark, bool hovering)
{
    if (dark)
        return Palette::white(hovering ? 0.08 : 0.04);
    return hovering ? Palette::black(0.04) : QColor(Qt::white);
}

QColor RecentCard::cardBorderColor(bool dark, bool hovering)
{
    if (dark)
        return Palette::white(hovering ? 0.12 : 0.06);
    return Palette::black(hovering ? 0.12 : 0.08);
}

RecentCard::RecentCard(WorkspaceItem item, std::function<void()> onTap, std::function<QMenu *(QWidget *)> contextMenu, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), onTap_(std::move(onTap)), contextMenu_(std::move(contextMenu))
{
    setObjectName(QStringLiteral("RecentCard:") + item_.name());
    // A widget cannot paint outside its own rectangle, so the margin above and below makes room
    // for the lift of 2 and for the shadow.
    setFixedSize(width, height + 2 * margin);
    setAttribute(Qt::WA_Hover);
    body_ = new QWidget(this);
    // Lets the mouse through the icon and the texts, so that double clicks and menu requests reach
    // the card itself.
    body_->setAttribute(Qt::WA_TransparentForMouseEvents);
    body_->setGeometry(0, margin, width, height);
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    // The icon and the tag are made without a parent; adding this layout to the column hands them
    // to body_.
    header->addWidget(itemIcon(item_));
    header->addStretch(1);
    if (QWidget *tag = statusTag(item_))
        header->addWidget(tag);
    column->addLayout(header);
    column->addSpacing(12);
    column->addStretch(1);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(elidedLabel(item_.name(), TextStyles::systemFont(13, QFont::Medium), QPalette::WindowText, body_));
    if (auto subtitle = item_.subtitle())
        texts->addWidget(elidedLabel(*subtitle, TextStyles::systemFont(11), QPalette::PlaceholderText, body_));
    time_ = new QLabel(timePhrase(), body_);
    time_->setObjectName(QStringLiteral("time"));
    time_->setFont(TextStyles::systemFont(11));
    Palette::styleForAppearance(time_, [time = time_] {
        QPalette tertiary = time->palette();
        tertiary.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::tertiaryLabel));
        time->setPalette(tertiary);
    });
    texts->addWidget(time_);
    column->addLayout(texts);

    // The content moves by whole pixels while the painted outline moves by fractions: at progress
    // 0.2 the outline is up by 0.4 and the content has not moved yet; at 0.5 both are up by 1.
    hover_ = new HoverFade(this, [this](double progress) {
        body_->move(0, margin - qRound(2 * progress));
        update();
    });
    Palette::repaintOnAppearanceChange(this);
}

// Gives the phrase as of the last painting, which can be older than what timePhrase would return
// now.
QString RecentCard::timeText() const
{
    return time_->text();
}

QString RecentCard::timePhrase() const
{
    return item_.wasOpened() ? recentCardTimeText(item_.lastAccessedAt()) : QStringLiteral("Never opened");
}

void RecentCard::paintEvent(QPaintEvent *)
{
    // Worked out at each drawing: the screen lives on while the clock moves ("Just now" ages).
    if (const QString phrase = timePhrase(); phrase != time_->text())
        time_->setText(phrase);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const double t = hover_->progress();
    // Blends each channel, alpha included. At t 0.5 the dark border, going from 0.06 to 0.12, has
    // an alpha of 0.09.
    const auto mix = [t](const QColor &a, const QColor &b) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                                a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
    };
    // Set in by half a point on each side, so the thin border is not cut off at the widget's edge.
    const QRectF card(0.5, margin - 2 * t + 0.5, width - 1, height - 1);
    // The shadow: black 0.10 to 0.15, radius 1 to 2, offset 0.5 to 1 down; drawn only outside
    // the card, so the translucent dark fill does not show it.
    const double radius = 1 + t;
    QPainterPath outline;
    outline.addRoundedRect(card, 12, 12);
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    painter.save();
    // Whole widget minus the card's outline, leaving only the surroundings to draw the shadow on.
    // The save and restore pair keeps this clip from hiding the fill and border painted next.
    painter.setClipPath(outside.subtracted(outline));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::black(0.10 + 0.05 * t));
    // At rest the shadow is 0.5 lower than the card and 0.5 larger on each side; fully hovered,
    // both are 1.
    painter.drawRoundedRect(card.translated(0, 0.5 + 0.5 * t).adjusted(-radius / 2, -radius / 2, radius / 2, radius / 2), 12, 12);
    painter.restore();
    const QColor restingFill = cardFillColor(dark, false);
    painter.setPen(Qt::NoPen);
    if (!dark) {
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(card, 12, 12);
    }
    painter.setBrush(mix(restingFill, cardFillColor(dark, true)));
    painter.drawRoundedRect(card, 12, 12);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(mix(cardBorderColor(dark, false), cardBorderColor(dark, true)), 0.5));
    painter.drawRoundedRect(card, 12, 12);
}

void RecentCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    hover_->setHovering(true);
}

void RecentCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    hover_->setHovering(false);
}

// A single click opens nothing, and neither do double clicks with other buttons.
void RecentCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onTap_)
        onTap_();
}

// popup does not wait for a choice, so the menu is still open when it is returned.
QMenu *RecentCard::showContextMenu(const QPoint &globalPosition)
{
    QMenu *menu = contextMenu_(this);
    menu->popup(globalPosition);
    return menu;
}

void RecentCard::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(event->globalPos());
}

// The same onOpen serves the double click and the menu. The menu function holds a share of the
// connection but only a raw pointer to services, which must outlive the card.
RecentConnectionCard::RecentConnectionCard(std::shared_ptr<Connection> connection, std::function<void()> onOpen,
                                           const HomeServices *services, QWidget *parent)
    : RecentCard(WorkspaceItem::connection(connection), onOpen,
                 [connection, onOpen, services](QWidget *parent) { return ConnectionActions::makeMenu(parent, connection, onOpen, services); },
                 parent)
{
}

RecentNotebookCard::RecentNotebookCard(std::shared_ptr<Notebook> notebook, std::function<void()> onOpen,
                                       std::function<void(std::shared_ptr<Notebook>)> onDelete, QWidget *parent)
    : RecentCard(WorkspaceItem::notebook(notebook), onOpen,
                 [notebook, onOpen, onDelete](QWidget *parent) {
                     // The menu's delete action takes no argument, so the notebook is bound here
                     // and passed on to the section's onDelete.
                     return NotebookActions::makeMenu(parent, onOpen, [notebook, onDelete] { onDelete(notebook); });
                 },
                 parent)
{
}

RecentsSection::RecentsSection(std::function<void(const WorkspaceItem &)> onOpen, const HomeServices *services, QWidget *parent)
    : QWidget(parent), onOpen_(std::move(onOpen)), services_(services)
{
    setObjectName(QStringLiteral("RecentsSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The strip already has an empty margin above its cards, so the layout adds only the rest and
    // the visible gap comes to 12.
    column->setSpacing(12 - RecentCard::margin);
    auto *title = new QLabel(QStringLiteral("Recents"), this);
    title->setFont(TextStyles::systemFont(14, QFont::DemiBold));
    title->setContentsMargins(10, 0, 0, 0);
    column->addWidget(title);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // Exactly one card with its margins, so there is nothing to scroll vertically.
    scroll_->setFixedHeight(RecentCard::height + 2 * RecentCard::margin);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    strip_ = new QWidget;
    strip_->setAutoFillBackground(false);
    cardsLayout_ = new QHBoxLayout(strip_);
    cardsLayout_->setContentsMargins(10, 0, 10, 0);
    cardsLayout_->setSpacing(12);
    // This stretch stays the last entry for good and pushes the cards to the left. setItems counts
    // on it when clearing and inserting.
    cardsLayout_->addStretch(1);
    scroll_->setWidget(strip_);
    strip_->setAutoFillBackground(false);
    column->addWidget(scroll_);
    updateMask();
}

// Clears down to the trailing stretch, then inserts the new cards in front of it in the given
// order. An empty list leaves the stretch alone.
void RecentsSection::setItems(std::vector<WorkspaceItem> items)
{
    while (cardsLayout_->count() > 1) {
        QLayoutItem *entry = cardsLayout_->takeAt(0);
        if (QWidget *widget = entry->widget()) {
            // deleteLater keeps an old card alive until control returns to the event loop, in case
            // one of its own handlers is still running. Hiding it first stops it from showing
            // among the new cards.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout entry, which does not own its widget, so the two are
        // released separately.
        delete entry;
    }
    int index = 0;
    for (const WorkspaceItem &item : items) {
        RecentCard *card = nullptr;
        // Copies the callback and the item, so opening does not depend on the section's list
        // staying the same.
        const auto open = [onOpen = onOpen_, item] { onOpen(item); };
        if (auto connection = item.asConnection()) {
            card = new RecentConnectionCard(connection, open, services_);
        } else {
            QPointer<RecentsSection> self(this);
            // The section, not the card, is passed to confirmDelete, because the next setItems
            // deletes the card.
            card = new RecentNotebookCard(item.asNotebook(), open, [self](std::shared_ptr<Notebook> notebook) {
                if (self)
                    NotebookActions::confirmDelete(self, std::move(notebook), self->services_);
            });
        }
        cardsLayout_->insertWidget(index++, card);
    }
}

QList<RecentCard *> RecentsSection::cards() const
{
    QList<RecentCard *> cards;
    for (int i = 0; i < cardsLayout_->count(); ++i) {
        // The stretch has no widget, so the cast gives null and it is left out.
        if (auto *card = qobject_cast<RecentCard *>(cardsLayout_->itemAt(i)->widget()))
            cards << card;
    }
    return cards;
}

// The mask's stops are fractions of the width, so they have to be worked out again at each new
// size.
void RecentsSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void RecentsSection::updateMask()
{
    // Cards fade out over 12 points at each edge of the section.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(scroll_->graphicsEffect());
    if (!effect) {
        // Made once and then reused; the scroll area owns the effect after setGraphicsEffect.
        effect = new QGraphicsOpacityEffect(scroll_);
        effect->setOpacity(1.0);
        scroll_->setGraphicsEffect(effect);
    }
    // At least 1, so the divisions below cannot be by zero.
    const double w = std::max(1, scroll_->width());
    QLinearGradient gradient(0, 0, w, 0);
    // At a width of 800 the strip is clear up to 0.005 (4 points) and solid from 0.02 (16 points),
    // mirrored on the right. The cap of 0.5 keeps the left and right stops from crossing when the
    // section is very narrow.
    const double edge = std::min(0.5, 16.0 / w);
    const double fade = std::min(0.5, 4.0 / w);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(fade, Qt::transparent);
    gradient.setColorAt(edge, Qt::black);
    gradient.setColorAt(1 - edge, Qt::black);
    gradient.setColorAt(1 - fade, Qt::transparent);
    gradient.setColorAt(1, Qt::transparent);
    effect->setOpacityMask(QBrush(gradient));
}

} // namespace vorn
