/*
 * Builds the rows of the home list and the behaviour they share. The two subclasses at the end
 * translate a connection or a notebook into a Content value, and the base row lays that out as
 * icon, title with optional tag, subtitle and three fixed-width columns. After construction the
 * row works from content_: the Return key, a double click and the context menu all go through its
 * callbacks. Painting combines focus, hover progress and the clock, so a change in focus or hover
 * has only to request a repaint.
 */
#include "Views/Home/WorkspaceRow.h"

#include "Models/Connection.h"
#include "Models/Notebook.h"
#include "Shared/FocusRing.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Views/Home/HomeMarks.h"
#include "Views/Home/HoverFade.h"
#include "Views/Home/RelativeTimeText.h"
#include "Views/Home/WorkspaceItem.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <unicode/udat.h>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// The width is fixed rather than hinted, so a column starts at the same place in each row whatever
// its text is.
QLabel *columnLabel(const QString &text, int width, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(width);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The row's title: one line as wide as the text when the row has the room, otherwise wrapped
// within what the columns leave it, inside a long word too, so no name can widen the list.
class WrappingTitle final : public QLabel {
public:
    WrappingTitle(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        // Names are user text: one such as "<b>x</b>" must appear as typed, not be read as rich
        // text.
        setTextFormat(Qt::PlainText);
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Measures the text unwrapped. Widths round up, since a title 120.3 wide given 120 pixels
    // would wrap its last word; 121 holds it. An empty title still asks for 1 pixel.
    QSize sizeHint() const override
    {
        QTextLayout layout;
        const QSizeF size = layOut(layout, -1);
        const int width = std::max(1, int(std::ceil(size.width())));
        return {width, int(std::ceil(size.height()))};
    }
    // Lets the layout squeeze the title down to about one character, which is what makes wrapping
    // possible. With a full width of 300 and a widest character of 40 the minimum is 40; a title
    // only 12 wide keeps 12.
    QSize minimumSizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {std::min(sizeHint().width(), metrics.maxWidth()), metrics.height()};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QTextLayout layout;
        return int(std::ceil(layOut(layout, width).height()));
    }

protected:
    // Draws the text itself instead of leaving it to QLabel, through the same layOut call that
    // heightForWidth uses, so the painted lines break exactly where the reserved height assumed.
    void paintEvent(QPaintEvent *) override
    {
        QTextLayout layout;
        const QSizeF size = layOut(layout, width());
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        // Centred on the line like a label's text, beside a taller tag.
        layout.draw(&painter, QPointF(0, std::max(0.0, (height() - size.height()) / 2)));
    }

private:
    // Lines no wider than `width` (one line when negative); returns the space they take.
    QSizeF layOut(QTextLayout &layout, int width) const
    {
        QString shown = text();
        // QTextLayout does not break at a plain newline, but it does at a line separator. A name
        // containing a newline therefore takes two lines even when measured unwrapped.
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout.setText(shown);
        layout.setFont(font());
        QTextOption option;
        option.setWrapMode(width < 0 ? QTextOption::ManualWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        // Keeps the computed glyph layout after endLayout, so that paintEvent can draw it without
        // shaping the text again.
        layout.setCacheEnabled(true);
        // A font may report negative leading, which would make lines overlap.
        const double leading = std::max(0.0, QFontMetricsF(font()).leading());
        double y = 0;
        double widest = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Unwrapped, the width only has to hold the text.
            line.setLineWidth(width < 0 ? 1e6 : width);
            if (y > 0)
                y += leading;
            line.setPosition(QPointF(0, y));
            y += line.height();
            // The natural width is the text's own extent; the line's set width would give 1e6 in
            // the unwrapped case.
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        return {widest, y};
    }
};

} // namespace

QString abbreviatedDateText(const QDateTime &date)
{
    // ICU's medium date style ("Dec 27, 2026"); Qt has no abbreviated style of its own.
    UErrorCode status = U_ZERO_ERROR;
    // Qt names its default locale "C", which has no natural date wording, so US English stands in
    // for it.
    QString locale = QLocale().name();
    if (locale == QLatin1String("C"))
        locale = QStringLiteral("en_US");
    // The first style is for the time, the second for the date, so only the date is written. The
    // null zone selects the default time zone, and the null pattern is unused with a predefined
    // style.
    UDateFormat *format = udat_open(UDAT_NONE, UDAT_MEDIUM, locale.toLatin1().constData(), nullptr, -1, nullptr, -1, &status);
    if (U_FAILURE(status))
        return QLocale().toString(date.date(), QLocale::ShortFormat);
    // A text longer than 64 units sets a failure status and takes the short-format fallback below.
    // The result is built from the returned length, so it needs no terminator.
    UChar buffer[64];
    const int32_t length = udat_format(format, UDate(date.toMSecsSinceEpoch()), buffer, 64, nullptr, &status);
    // Closed before the status is checked, so that the failure return does not leak the formatter.
    udat_close(format);
    if (U_FAILURE(status))
        return QLocale().toString(date.date(), QLocale::ShortFormat);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length);
}

// Takes over the content's icon and tag: both arrive without a parent and are given the row as
// theirs, which then deletes them. The text block has the only stretch, so it absorbs the width
// the fixed columns leave.
WorkspaceRow::WorkspaceRow(Content content, QWidget *parent) : QWidget(parent), content_(std::move(content))
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // Tab reaches the row but a mouse click does not focus it, so clicking leaves the focus where
    // it was.
    setFocusPolicy(Qt::TabFocus);
    setProperty("paintsOwnFocusRing", true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 9, 10, 9);
    row->setSpacing(8);

    auto *leading = new QHBoxLayout;
    leading->setSpacing(12);
    content_.icon->setParent(this);
    leading->addWidget(content_.icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    title_ = new WrappingTitle(content_.title, this);
    title_->setObjectName(QStringLiteral("title"));
    titleLine->addWidget(title_);
    if (content_.statusTag) {
        content_.statusTag->setParent(this);
        titleLine->addWidget(content_.statusTag, 0, Qt::AlignVCenter);
    }
    // Spare width goes to this stretch, which keeps the tag right beside a short title instead of
    // at the far edge.
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    // A missing and an empty subtitle are treated alike: no label is made, so the title is centred
    // alone and subtitleText returns an empty string.
    if (content_.subtitle && !content_.subtitle->isEmpty()) {
        subtitle_ = new QLabel(*content_.subtitle, this);
        subtitle_->setObjectName(QStringLiteral("subtitle"));
        subtitle_->setFont(TextStyles::font(TextStyle::caption));
        subtitle_->setForegroundRole(QPalette::PlaceholderText);
        subtitle_->setMinimumWidth(1);
        // With its width hint ignored, a long subtitle is cut off at the space available instead
        // of widening the row.
        subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(subtitle_);
    }
    leading->addLayout(texts, 1);
    row->addLayout(leading, 1);
    row->addWidget(columnLabel(content_.kind, kindWidth, this));
    lastOpened_ = columnLabel(lastOpenedPhrase(), lastOpenedWidth, this);
    row->addWidget(lastOpened_);
    created_ = columnLabel(abbreviatedDateText(content_.createdAt), createdWidth, this);
    row->addWidget(created_);

    // The callback drops the value it is given and just schedules a repaint; paintEvent reads the
    // current progress itself.
    hover_ = new HoverFade(this, [this](double) { update(); });
    Palette::repaintOnAppearanceChange(this);
}

QString WorkspaceRow::titleText() const { return title_->text(); }
QString WorkspaceRow::subtitleText() const { return subtitle_ ? subtitle_->text() : QString(); }
QString WorkspaceRow::lastOpenedText() const { return lastOpened_->text(); }

// Used both when the row is built and at each paint, so the comparison in paintEvent sees a
// difference only when the wording has really changed.
QString WorkspaceRow::lastOpenedPhrase() const
{
    return content_.lastOpenedAt ? relativeTimeText(*content_.lastOpenedAt) : QStringLiteral("Never");
}
QString WorkspaceRow::createdText() const { return created_->text(); }

void WorkspaceRow::paintEvent(QPaintEvent *)
{
    // Worked out at each drawing: the screen lives on while the clock moves ("a moment ago" ages).
    if (const QString phrase = lastOpenedPhrase(); phrase != lastOpened_->text())
        lastOpened_->setText(phrase);
    // Focus overrides the fade and shows the full highlight at once. It also means a focused row
    // always gets past the early return below and has its ring drawn.
    const double highlight = hasFocus() ? 1.0 : hover_->progress();
    if (highlight <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withOpacity(Palette::shared().color(NamedColor::separator), 0.35));
    // Scales the already translucent fill, so at progress 0.5 it appears at half its resting hover
    // strength.
    painter.setOpacity(highlight);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    if (hasFocus()) {
        painter.setOpacity(1);
        QPainterPath shape;
        // Inset by one pixel with the radius reduced from 12 to 11, so the ring's corners stay
        // concentric with the fill's.
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
        FocusRing::paint(painter, shape);
    }
}

void WorkspaceRow::keyPressEvent(QKeyEvent *event)
{
    // Enter on the numeric keypad carries the keypad modifier, which must not count as a held key.
    // Ctrl+Return or Shift+Enter is not plain and goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (content_.onDoubleClick)
            content_.onDoubleClick();
        // The key counts as handled even when there is no callback to run.
        return;
    }
    QWidget::keyPressEvent(event);
}

// paintEvent decides by hasFocus, so gaining or losing focus needs an explicit repaint.
void WorkspaceRow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void WorkspaceRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void WorkspaceRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    hover_->setHovering(true);
}

void WorkspaceRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    hover_->setHovering(false);
}

void WorkspaceRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && content_.onDoubleClick)
        content_.onDoubleClick();
}

// Returns null when the content offers no menu. popup does not wait for a choice, so the caller
// receives the menu while it is still open.
QMenu *WorkspaceRow::showContextMenu(const QPoint &globalPosition)
{
    if (!content_.contextMenu)
        return nullptr;
    QMenu *menu = content_.contextMenu(this);
    menu->popup(globalPosition);
    return menu;
}

void WorkspaceRow::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(event->globalPos());
}

// The base class is initialised before connection_, so the content and its lambdas copy the
// pointer before it is moved away. Those copies keep the connection alive as long as the row's
// callbacks exist.
WorkspaceConnectionRow::WorkspaceConnectionRow(std::shared_ptr<Connection> connection,
                                               std::function<void(std::shared_ptr<Connection>)> onOpen,
                                               const HomeServices *services, QWidget *parent)
    : WorkspaceRow(
          Content{
              .icon = new DatabaseTypeIcon(connection->databaseType()),
              .title = connection->name(),
              .subtitle = connectionSubtitle(*connection),
              .statusTag = connection->environment() ? new EnvironmentTag(*connection->environment()) : nullptr,
              .kind = QStringLiteral("Connection"),
              .lastOpenedAt = wasNeverOpened(*connection) ? std::nullopt : std::optional(connection->lastOpenedAt()),
              .createdAt = connection->createdAt(),
              .onDoubleClick = [connection, onOpen] { onOpen(connection); },
              .contextMenu =
                  [connection, onOpen, services](QWidget *parent) {
                      return ConnectionActions::makeMenu(parent, connection, [connection, onOpen] { onOpen(connection); }, services);
                  },
          },
          parent),
      connection_(std::move(connection))
{
    // Reads the member, because the parameter is empty after the move.
    setObjectName(QStringLiteral("WorkspaceConnectionRow:") + connection_->name());
}

// Follows the same order as the connection row: copies into the content first, then the move into
// notebook_. Opening is shared by double click and menu, while deletion is offered through the
// menu alone and handed to onDelete.
WorkspaceNotebookRow::WorkspaceNotebookRow(std::shared_ptr<Notebook> notebook, std::function<void(std::shared_ptr<Notebook>)> onOpen,
                                           std::function<void(std::shared_ptr<Notebook>)> onDelete, QWidget *parent)
    : WorkspaceRow(
          Content{
              .icon = new NotebookIcon,
              .title = notebook->title(),
              .subtitle = notebook->descriptionText().isEmpty() ? std::nullopt : std::optional(notebook->descriptionText()),
              .statusTag = new NotebookStatusTag(notebook->status()),
              .kind = QStringLiteral("Notebook"),
              .lastOpenedAt = notebook->updatedAt(),
              .createdAt = notebook->createdAt(),
              .onDoubleClick = [notebook, onOpen] { onOpen(notebook); },
              .contextMenu =
                  [notebook, onOpen, onDelete](QWidget *parent) {
                      return NotebookActions::makeMenu(parent, [notebook, onOpen] { onOpen(notebook); },
                                                       [notebook, onDelete] { onDelete(notebook); });
                  },
          },
          parent),
      notebook_(std::move(notebook))
{
    setObjectName(QStringLiteral("WorkspaceNotebookRow:") + notebook_->title());
}

} // namespace vorn
