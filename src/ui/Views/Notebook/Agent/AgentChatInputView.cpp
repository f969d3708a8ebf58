/*
 * Lets the user write a prompt, pick a connection for it, and send it or stop a running reply.
 * Each edit of the text goes through textChanged, which refits the height, the placeholder and the
 * send button and then looks for an "@" before the caret. Both that "@" and a click on the
 * connection button lead to showConnectionPicker, which blocks until its menu closes. Return and
 * the round button meet in sendAction, but Return first passes returnOutcome, which holds it back
 * around the picker. The owner receives messages, stops and selection changes through optional
 * callbacks.
 */
#include "Views/Notebook/Agent/AgentChatInputView.h"

#include "Models/Connection.h"
#include "Shared/HoverBackground.h"
#include "Shared/Palette.h"
#include "Views/Notebook/Agent/AgentAppearance.h"
#include "Shared/Symbol.h"
#include "Views/CreateConnection/EngineLogo.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace vorn {

namespace {

// Shared by measuring and painting, so the fixed width computed in update fits the text that
// paintEvent draws.
QFont buttonFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

} // namespace

// ---- AgentChatConnectionButton

AgentChatConnectionButton::AgentChatConnectionButton(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(24);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    Palette::repaintOnAppearanceChange(this);
    // Runs the empty case once so that the button has a width before a connection is set.
    update(AgentConnections{});
}

// Shows just the first connection of the list. This overload hides QWidget::update, which is why
// repaints in this class name the base class explicitly.
void AgentChatConnectionButton::update(const AgentConnections &connections)
{
    first_ = connections.empty() ? nullptr : connections.front();
    const QFontMetrics metrics(buttonFont());
    if (!first_) {
        elidedName_.clear();
        setFixedWidth(metrics.horizontalAdvance(tr("Connection")) + 6 + 6);
    } else {
        const int nameWidth = metrics.horizontalAdvance(first_->name());
        elidedName_ = metrics.elidedText(first_->name(), Qt::ElideRight, maximumNameWidth);
        // 4 before the icon, 14 icon, 4 between, 4 after the name.
        setFixedWidth(std::min(nameWidth, maximumNameWidth) + 26);
    }
    setToolTip(first_ ? first_->name() : QString());
    QWidget::update();
}

QString AgentChatConnectionButton::shownText() const { return first_ ? elidedName_ : tr("Connection"); }

void AgentChatConnectionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    if (hovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? Palette::white(0.08) : Palette::black(0.05));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    painter.setFont(buttonFont());
    if (!first_) {
        painter.setPen(Palette::color(NamedColor::tertiaryLabel, dark));
        painter.drawText(rect().adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, tr("Connection"));
        return;
    }
    EngineLogo::draw(painter, QRectF(4, (height() - 14) / 2.0, 14, 14), first_->databaseType());
    painter.setPen(Palette::color(NamedColor::label, dark));
    // 22 is the 4 before the icon, its 14, and the 4 after it, matching the width set in update.
    painter.drawText(rect().adjusted(22, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, elidedName_);
}

void AgentChatConnectionButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onClick)
        onClick();
}

void AgentChatConnectionButton::enterEvent(QEnterEvent *)
{
    hovering_ = true;
    QWidget::update();
}

void AgentChatConnectionButton::leaveEvent(QEvent *)
{
    hovering_ = false;
    QWidget::update();
}

// ---- AgentSendButton

AgentSendButton::AgentSendButton(QWidget *parent) : QWidget(parent)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tr("Send"));
    Palette::repaintOnAppearanceChange(this);
}

void AgentSendButton::setMode(Mode mode)
{
    if (mode_ == mode)
        return;
    mode_ = mode;
    setToolTip(mode == Mode::stop ? tr("Stop") : tr("Send"));
    // isActive reads mode_, so this must follow the assignment. Leaving stop mode while disabled
    // makes the button inactive, and its hover state has to go.
    if (!isActive())
        hovering_ = false;
    update();
}

// Keeps the hover state in step with enabling. When the button becomes active under a resting
// pointer no new enter event need arrive, so underMouse supplies the state that enterEvent
// skipped.
void AgentSendButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isActive())
            hovering_ = false;
        else
            hovering_ = underMouse();
        update();
    }
}

void AgentSendButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    QColor fill;
    QColor tint;
    if (isActive()) {
        fill = Color::primaryButton(dark);
        // The opacity stays set on the painter, so it fades the icon as well as the circle.
        if (hovering_)
            painter.setOpacity(0.8);
        tint = Palette::color(NamedColor::textBackground, dark);
    } else {
        fill = dark ? Palette::white(0.10) : Palette::black(0.04);
        tint = Palette::color(NamedColor::secondaryLabel, dark);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
    const qreal icon = mode_ == Mode::stop ? 11 : 14;
    const QRectF iconRect((width() - icon) / 2, (height() - icon) / 2, icon, icon);
    if (mode_ == Mode::stop)
        Symbol("stop.fill").draw(painter, iconRect, tint);
    else
        Symbol("arrow.up").draw(painter, iconRect, tint);
}

void AgentSendButton::mousePressEvent(QMouseEvent *event)
{
    // Disabled widgets get no mouse events; stop mode keeps the button enabled.
    if (event->button() == Qt::LeftButton && isActive() && action)
        action();
}

// An inactive button ignores the pointer; changeEvent catches up if it is enabled while the
// pointer is still over it.
void AgentSendButton::enterEvent(QEnterEvent *)
{
    if (!isActive())
        return;
    hovering_ = true;
    update();
}

void AgentSendButton::leaveEvent(QEvent *)
{
    hovering_ = false;
    update();
}

// ---- AgentInputTextView

AgentInputTextView::AgentInputTextView(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves the focus on instead of inserting a tab character.
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    // The placeholder label is placed at (4, 4) to line up with this margin, so change both
    // together.
    document()->setDocumentMargin(4);
    QFont font = this->font();
    font.setPixelSize(14);
    setFont(font);
}

// Rounds up so that a fractional last line is not cut: 90.2 becomes 91. Above 160 the view keeps
// its height and scrolls.
int AgentInputTextView::fittingHeight() const
{
    const int content = qCeil(document()->size().height());
    return std::clamp(content, minimumHeight, maximumHeight);
}

// Shift is tested first and breaks the line. Return with other modifiers still counts as a plain
// Return, and the key is consumed even when onReturn is unset, so it never reaches QTextEdit.
void AgentInputTextView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (event->modifiers() & Qt::ShiftModifier) {
            textCursor().insertText(QStringLiteral("\n"));
        } else if (onReturn) {
            onReturn();
        }
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// Inserts just the text form of the data, dropping formatting. Data without text, such as a bare
// image, inserts nothing.
void AgentInputTextView::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText())
        textCursor().insertText(source->text());
}

// ---- AgentChatInputView

AgentChatInputView::AgentChatInputView(AgentConnections connections, QWidget *parent)
    : QWidget(parent), availableConnections_(std::move(connections)), textView_(new AgentInputTextView(this)),
      placeholder_(new QLabel(tr("Ask data question..."), textView_)), connectionButton_(new AgentChatConnectionButton(this)),
      sendButton_(new AgentSendButton(this))
{
    // The constructor receives the connections on offer but selects none; the selection stays
    // empty until a setter or the picker fills it.
    setObjectName(QStringLiteral("AgentChatInput"));
    Palette::repaintOnAppearanceChange(this);
    auto *layout = new QVBoxLayout(this);
    // Each sum is the space outside the drawn box plus the padding inside it. The outer parts, 12,
    // 8, 12 and 12, must agree with the box in paintEvent.
    layout->setContentsMargins(12 + 10, 8 + 8, 12 + 10, 12 + 8);
    layout->setSpacing(6);
    layout->addWidget(textView_);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(connectionButton_);
    row->addStretch();
    row->addWidget(sendButton_);
    layout->addLayout(row);

    QFont placeholderFont = textView_->font();
    placeholder_->setFont(placeholderFont);
    followLabelColor(placeholder_, NamedColor::tertiaryLabel);
    placeholder_->move(4, 4);
    // Clicks on the placeholder pass through to the text view, so they still place the caret.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);

    textView_->setFixedHeight(AgentInputTextView::minimumHeight);
    sendButton_->setEnabled(false);

    // The default shows the menu modally; a replacement must also return the chosen action, or
    // null for none.
    runMenu = [](QMenu &menu, const QPoint &position) { return menu.exec(position); };
    connect(textView_, &QTextEdit::textChanged, this, [this] { textChanged(); });
    textView_->onReturn = [view = QPointer(this)] {
        if (view)
            view->handleReturn();
    };
    sendButton_->action = [view = QPointer(this)] {
        if (view)
            view->sendAction();
    };
    // With no connections on offer the click does nothing, as an empty menu would have nothing to
    // choose.
    connectionButton_->onClick = [view = QPointer(this)] {
        if (view && !view->availableConnections_.empty())
            view->showConnectionPicker();
    };
}

QString AgentChatInputView::text() const { return textView_->toPlainText(); }

// The flag makes textChanged return at once, so an "@" in text set from code stays and opens no
// picker. The updates textChanged would have made are therefore repeated here.
void AgentChatInputView::setText(const QString &text)
{
    editingInternally_ = true;
    textView_->setPlainText(text);
    editingInternally_ = false;
    updateHeight();
    placeholder_->setVisible(text.isEmpty());
    syncSendEnabled();
}

// Asks for the label's own hidden flag, since isVisible would also be false whenever a parent is
// not on screen.
bool AgentChatInputView::isPlaceholderVisible() const { return !placeholder_->isHidden(); }

// While streaming, the button means stop and must stay enabled whatever the text is. Otherwise
// blank text disables it: three spaces hide the placeholder but still cannot be sent.
void AgentChatInputView::syncSendEnabled()
{
    if (!isStreaming_)
        sendButton_->setEnabled(!text().trimmed().isEmpty());
}

void AgentChatInputView::setIsStreaming(bool streaming)
{
    // Must be set before syncSendEnabled runs, which does nothing while the flag is true.
    isStreaming_ = streaming;
    sendButton_->setMode(streaming ? AgentSendButton::Mode::stop : AgentSendButton::Mode::send);
    if (streaming)
        sendButton_->setEnabled(true);
    else
        syncSendEnabled();
}

// Updates the button without calling onConnectionsChanged, unlike the picker and
// updateAvailableConnections.
void AgentChatInputView::setSelectedConnections(AgentConnections connections)
{
    selectedConnections_ = std::move(connections);
    connectionButton_->update(selectedConnections_);
}

// Keeps the selected connections that are still on offer, compared by keychainId and not by
// pointer. If none is left, the first one offered is selected: with B selected and A and C
// offered, the result is A. The callback runs even when the selection did not change.
void AgentChatInputView::updateAvailableConnections(AgentConnections connections)
{
    availableConnections_ = std::move(connections);
    std::erase_if(selectedConnections_, [this](const std::shared_ptr<Connection> &selected) {
        return std::none_of(availableConnections_.begin(), availableConnections_.end(),
                            [&](const auto &offered) { return offered->keychainId() == selected->keychainId(); });
    });
    if (selectedConnections_.empty() && !availableConnections_.empty())
        selectedConnections_ = {availableConnections_.front()};
    connectionButton_->update(selectedConnections_);
    if (onConnectionsChanged)
        onConnectionsChanged(selectedConnections_);
}

void AgentChatInputView::focusInput()
{
    // Does nothing until the window is visible.
    if (window() && window()->isVisible())
        textView_->setFocus(Qt::OtherFocusReason);
}

void AgentChatInputView::textChanged()
{
    if (editingInternally_)
        return;
    updateHeight();
    placeholder_->setVisible(text().isEmpty());
    syncSendEnabled();
    // Comes last because it may open the picker and not return until that closes; the height and
    // button are up to date by then.
    handleAtDetection();
}

// Looks at the character just before the caret. For "foo @" with the caret at 5, index 4 holds the
// "@": position 4 is remembered, the range 4 to 5 is removed, and the picker opens over "foo ".
void AgentChatInputView::handleAtDetection()
{
    if (availableConnections_.empty())
        return;
    QTextCursor cursor = textView_->textCursor();
    // At position 0 there is no character before the caret, and the index below would be -1.
    if (cursor.hasSelection() || cursor.position() < 1)
        return;
    const int caret = cursor.position();
    const QString current = text();
    if (current.size() < caret || current.at(caret - 1) != QLatin1Char('@'))
        return;
    // This position is already being handled; showConnectionPicker clears it when its menu has
    // closed.
    if (pendingAtPosition_ == caret - 1)
        return;
    pendingAtPosition_ = caret - 1;
    // Removing the "@" changes the text again. The flag stops that change from re-entering
    // textChanged, so the height, placeholder and button are updated by hand below.
    editingInternally_ = true;
    cursor.setPosition(caret - 1);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    textView_->setTextCursor(cursor);
    editingInternally_ = false;
    updateHeight();
    placeholder_->setVisible(text().isEmpty());
    syncSendEnabled();
    showConnectionPicker();
}

// Only decides; handleReturn acts on the answer. The open menu is tested first because the
// suppression is also set then, and an ignored Return must not use it up.
AgentChatInputView::ReturnOutcome AgentChatInputView::returnOutcome() const
{
    if (connectionMenuOpen_ || pendingAtPosition_)
        return ReturnOutcome::ignored;
    if (suppressNextReturnSend_)
        return ReturnOutcome::swallowed;
    return ReturnOutcome::sendAction;
}

void AgentChatInputView::handleReturn()
{
    switch (returnOutcome()) {
    case ReturnOutcome::ignored:
        return;
    case ReturnOutcome::swallowed:
        // Clearing the flag here limits the swallowing to one Return; the next one sends.
        suppressNextReturnSend_ = false;
        return;
    case ReturnOutcome::sendAction:
        sendAction();
        return;
    }
}

// Return and the button both arrive here, so during streaming either one stops the reply and
// leaves the text alone. Blank text is neither sent nor cleared.
void AgentChatInputView::sendAction()
{
    if (isStreaming_) {
        if (onStop)
            onStop();
        return;
    }
    const QString message = text();
    if (message.trimmed().isEmpty())
        return;
    // The message goes out untrimmed. The box is emptied afterwards, and if onSend has started
    // streaming by then, setText leaves the stop button enabled.
    if (onSend)
        onSend(message);
    setText(QString());
}

void AgentChatInputView::showConnectionPicker()
{
    QMenu menu(this);
    menu.setFont(buttonFont());
    for (const auto &connection : availableConnections_) {
        QAction *action = menu.addAction(connection->name());
        // The action carries the id and not the connection, so pickerItemClicked looks it up in
        // the list as it stands after the menu closes.
        action->setData(connection->keychainId());
        action->setCheckable(true);
        action->setChecked(std::any_of(selectedConnections_.begin(), selectedConnections_.end(),
                                       [&](const auto &selected) { return selected->keychainId() == connection->keychainId(); }));
    }
    // Both flags must be set before runMenu, which blocks while the menu is open; returnOutcome
    // reads them during that time.
    connectionMenuOpen_ = true;
    suppressNextReturnSend_ = true;
    // Measured after the actions are added, since the height depends on them.
    const QSize size = menu.sizeHint();
    // Opens upward: left edge on the button's, bottom 6 points above its top.
    const QPoint position = connectionButton_->mapToGlobal(QPoint(0, -6 - size.height()));
    QPointer<AgentChatInputView> self(this);
    QAction *chosen = runMenu(menu, position);
    if (!self)
        return;
    // A dismissed menu yields null and leaves the selection as it was.
    if (chosen && chosen->data().typeId() == QMetaType::QString)
        pickerItemClicked(chosen->data().toString());
    pendingAtPosition_.reset();
    connectionMenuOpen_ = false;
    // The suppression outlives the menu until control is back in the event loop, so a Return
    // handled before then does not send. Clearing it directly would let that key through.
    QTimer::singleShot(0, this, [this] { suppressNextReturnSend_ = false; });
    focusInput();
}

// Works as a toggle with at most one connection as the result: with A selected, picking A clears
// the selection and picking B replaces it with B. An id no longer on offer changes nothing and
// reports nothing.
void AgentChatInputView::pickerItemClicked(const QString &keychainId)
{
    const auto found = std::find_if(availableConnections_.begin(), availableConnections_.end(),
                                    [&](const auto &connection) { return connection->keychainId() == keychainId; });
    if (found == availableConnections_.end())
        return;
    if (!selectedConnections_.empty() && selectedConnections_.front()->keychainId() == keychainId)
        selectedConnections_.clear();
    else
        selectedConnections_ = {*found};
    connectionButton_->update(selectedConnections_);
    if (onConnectionsChanged)
        onConnectionsChanged(selectedConnections_);
}

void AgentChatInputView::updateHeight()
{
    const int height = textView_->fittingHeight();
    // An unchanged height is skipped to avoid a needless layout pass on each keystroke.
    if (textView_->height() != height)
        textView_->setFixedHeight(height);
}

void AgentChatInputView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // The half units centre the 1 wide outline on whole pixels: the left edge at 12.5 covers 12 to
    // 13, just inside the outer margin of 12.
    const QRectF box = QRectF(rect()).adjusted(12.5, 8.5, -12.5, -12.5);
    painter.setPen(QPen(Palette::color(NamedColor::separator, dark), 1));
    painter.setBrush(Palette::color(NamedColor::controlBackground, dark));
    painter.drawRoundedRect(box, 14, 14);
}

} // namespace vorn
