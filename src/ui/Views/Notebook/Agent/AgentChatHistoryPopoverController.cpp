/*
 * Shows chats as a scrollable column of rows under date headers, sized once at construction. The
 * constructor sorts the chats into date groups, then makes one label per group and one row widget
 * per chat. A row paints itself and reports a left release or its Delete item through its
 * callbacks, which forward to the handlers set on the controller. Nothing here changes the chats
 * or rebuilds the list. Header labels get their colours through a stored list, so one pass can
 * recolour them when the appearance changes.
 */
#include "Views/Notebook/Agent/AgentChatHistoryPopoverController.h"

#include "Models/AgentChat.h"
#include "Shared/HoverBackground.h"
#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"
#include "Shared/Symbol.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vorn {

namespace {

QFont rowFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

} // namespace

// The title is read from chat_, not from the moved-from parameter, so chat_ must stay declared
// before title_ in the class. The chat must not be null.
ChatHistoryRowView::ChatHistoryRowView(std::shared_ptr<AgentChat> chat, bool isSelected, int width, QWidget *parent)
    : QWidget(parent), chat_(std::move(chat)), title_(singleLineTitle(chat_->title())), selected_(isSelected)
{
    setFixedSize(width, 30);
    setAttribute(Qt::WA_Hover);
    setToolTip(title_);
    Palette::repaintOnAppearanceChange(this);
}

// "Sales\r\n\n  by   region " splits into "Sales" and "  by   region ", is joined with a space,
// and simplified() then shrinks it to "Sales by region".
QString ChatHistoryRowView::singleLineTitle(const QString &text)
{
    static const QRegularExpression newlines(QStringLiteral("(\\r\\n|[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}])+"));
    QString joined = text.split(newlines, Qt::SkipEmptyParts).join(QLatin1Char(' '));
    const QString collapsed = joined.simplified();
    return collapsed.isEmpty() ? QStringLiteral("New Chat") : collapsed;
}

// Callbacks are optional: calling an empty std::function would throw, hence the test.
void ChatHistoryRowView::handleDelete()
{
    if (onDelete)
        onDelete(chat_);
}

void ChatHistoryRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    if (hovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverBackgroundColor(dark));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    painter.setFont(rowFont());
    painter.setPen(Palette::color(NamedColor::label, dark));
    // A selected row reserves 8 margin + 14 checkmark + 6 gap = 28 on the right. At the list's row
    // width of 248 that leaves 212 for the title instead of 232.
    const int right = selected_ ? 8 + 14 + 6 : 8;
    const QRect textRect = rect().adjusted(8, 0, -right, 0);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(rowFont()).elidedText(title_, Qt::ElideRight, textRect.width()));
    if (selected_)
        Symbol("checkmark").draw(painter, QRectF(width() - 8 - 14, (height() - 14) / 2.0, 14, 14), Palette::color(NamedColor::secondaryLabel, dark));
}

// QWidget's default handler ignores a press and so passes it to the parent. Accepting ends it
// here, and the choice waits for the release.
void ChatHistoryRowView::mousePressEvent(QMouseEvent *event) { event->accept(); }

// Qt sends the release to the pressed widget even when the pointer has left it, so the rect test
// lets the user cancel by dragging off the row.
void ChatHistoryRowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onSelect)
        onSelect(chat_);
}

void ChatHistoryRowView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *remove = menu.addAction(Symbol("trash").icon(Palette::shared().color(NamedColor::label)), tr("Delete"));
    QPointer<ChatHistoryRowView> self(this);
    // exec returns null when the menu is dismissed, which never equals the Delete action, so
    // closing the menu deletes nothing.
    if (menu.exec(event->globalPos()) == remove && self)
        handleDelete();
}

void ChatHistoryRowView::enterEvent(QEnterEvent *)
{
    hovering_ = true;
    update();
}

void ChatHistoryRowView::leaveEvent(QEvent *)
{
    hovering_ = false;
    update();
}

QList<AgentChatHistoryPopoverController::DateGroup>
AgentChatHistoryPopoverController::groupChatsByDate(const QList<std::shared_ptr<AgentChat>> &chats, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    const QDateTime startOfToday = today.startOfDay();
    // Boundaries run from newest to oldest and are counted in calendar days, so a 23 or 25 hour
    // day does not shift them. With now on 31 July they are the starts of 31, 30, 24 and 1 July: a
    // chat from 24 July 00:00 falls in "Previous 7 Days", one from 23 July 23:59 in "Previous 30
    // Days", one from 30 June in "Older".
    const QDateTime starts[] = {startOfToday, today.addDays(-1).startOfDay(), today.addDays(-7).startOfDay(), today.addDays(-30).startOfDay()};
    const QString titles[] = {tr("Today"), tr("Yesterday"), tr("Previous 7 Days"), tr("Previous 30 Days"), tr("Older")};
    QList<std::shared_ptr<AgentChat>> buckets[5];
    for (const auto &chat : chats) {
        // Index 4, "Older", stays when no boundary matches. The first match wins, so the order of
        // starts matters, and a timestamp later than now counts as today.
        int bucket = 4;
        for (int index = 0; index < 4; ++index)
            if (chat->updatedAt() >= starts[index]) {
                bucket = index;
                break;
            }
        buckets[bucket].append(chat);
    }
    QList<DateGroup> groups;
    // Skipping empty buckets means the result is empty exactly when there are no chats, which the
    // constructor uses to choose the "No chats yet" text.
    for (int index = 0; index < 5; ++index)
        if (!buckets[index].isEmpty())
            groups.append({titles[index], buckets[index]});
    return groups;
}

// Changes only the text role in a copy of each label's palette. The stored pointers are not
// owning, so a label must not be deleted while its entry remains.
void AgentChatHistoryPopoverController::applyLabelColors()
{
    for (const auto &[label, color] : labelColors_) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Palette::shared().color(color));
        label->setPalette(palette);
    }
}

AgentChatHistoryPopoverController::AgentChatHistoryPopoverController(QList<std::shared_ptr<AgentChat>> chats, std::optional<QUuid> currentChatId,
                                                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AgentChatHistory"));
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(6, 6, 6, 6);
    stack->setSpacing(0);
    // Leaves out the 6 + 6 side margins of the stack: 260 - 12 = 248.
    const int rowWidth = popoverWidth - 12;
    const auto groups = groupChatsByDate(chats);
    if (groups.isEmpty()) {
        auto *empty = new QLabel(tr("No chats yet"), content);
        empty->setAlignment(Qt::AlignCenter);
        labelColors_.push_back({empty, NamedColor::secondaryLabel});
        empty->setContentsMargins(0, 20, 0, 20);
        stack->addWidget(empty);
    }
    for (const DateGroup &group : groups) {
        auto *header = new QLabel(group.title, content);
        QFont font = header->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        labelColors_.push_back({header, NamedColor::tertiaryLabel});
        header->setContentsMargins(8, 8, 8, 4);
        header->setFixedWidth(rowWidth);
        stack->addWidget(header);
        for (const auto &chat : group.chats) {
            // Without a current chat the test stops before reading the empty optional, and no row
            // gets a checkmark.
            auto *row = new ChatHistoryRowView(chat, currentChatId && chat->id() == *currentChatId, rowWidth, content);
            // The handler is looked up when the row is clicked, not here, so the owner can set
            // onSelectChat and onDeleteChat after construction.
            row->onSelect = [view = QPointer(this)](const std::shared_ptr<AgentChat> &chosen) {
                if (view && view->onSelectChat)
                    view->onSelectChat(chosen);
            };
            row->onDelete = [view = QPointer(this)](const std::shared_ptr<AgentChat> &chosen) {
                if (view && view->onDeleteChat)
                    view->onDeleteChat(chosen);
            };
            stack->addWidget(row);
            rows_.append(row);
        }
    }
    // The texts follow an appearance change while the list is open.
    applyLabelColors();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { applyLabelColors(); });
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The scroll area takes ownership of content, which was created without a parent.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns the widget's background filling on.
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Twenty rows alone need 600, so the height stops at 380 and the rest scrolls; a very short
    // list still gets 60.
    const int height = std::clamp(content->sizeHint().height(), minimumHeight, maximumHeight);
    setFixedSize(popoverWidth, height);
}

} // namespace vorn
