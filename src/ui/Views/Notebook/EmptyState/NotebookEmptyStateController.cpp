/*
 * Draws the prompt of an empty notebook and turns what is typed there into a pending agent
 * request. Each text change first refits the input's height, then runs the controller's
 * onTextChanged, which updates the placeholder and send button and looks for an "@" before the
 * cursor. The "@" and the connection button both lead to the same picker, which blocks in a nested
 * event loop while flags keep Return from sending. Sending passes message and selection to the
 * data controller, hides the input row and resets it. The selection is matched by keychainId and
 * is synced again when the connection list changes or the view is shown.
 */
#include "Views/Notebook/EmptyState/NotebookEmptyStateController.h"

#include "Models/Connection.h"
#include "Platform/NotificationCenter.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Utilities/NotificationNames.h"
#include "Views/CreateConnection/EngineLogo.h"
#include "Views/Notebook/Blocks/NotebookActionBarView.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vorn {

namespace {

// Shared by the input, its placeholder and the line height measurement, so the placeholder covers
// the typed text exactly and one line fits the fixed height.
QFont inputFont()
{
    QFont font;
    font.setPixelSize(15);
    return font;
}

// Sizes are in pixels, not points, because the widgets here mix text with fixed pixel geometry
// that a change of DPI must not pull apart.
QFont pixelFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The input row: rounded, filled and outlined per appearance.
class InputRowView final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = Palette::shared().isDarkMode();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(dark ? Palette::white(0.12) : Palette::white(), 1));
        painter.setBrush(dark ? Palette::white(0.06) : Palette::white());
        // Half a unit of inset on each side keeps the 1-wide outline inside the widget: at a width
        // of 360 its centre runs from 0.5 to 359.5, so it covers 0 to 360 and is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    }
};

// The "BETA" badge beside the title.
class BetaBadge final : public QLabel {
public:
    explicit BetaBadge(QWidget *parent) : QLabel(QStringLiteral("BETA"), parent)
    {
        setFont(pixelFont(9, QFont::Bold));
        setAlignment(Qt::AlignCenter);
        setContentsMargins(4, 4, 4, 4);
        Palette::setWidgetColor(this, {QPalette::WindowText}, [](bool dark) { return Color::primaryButton(dark); });
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const bool dark = Palette::shared().isDarkMode();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::withOpacity(Color::primaryButton(dark), dark ? 0.25 : 0.2), 1));
        painter.setBrush(Palette::withOpacity(Color::primaryButton(dark), dark ? 0.12 : 0.08));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        // The label text is drawn last so that it lies on top of the badge's fill.
        QLabel::paintEvent(event);
    }
};

} // namespace

// Both paste and drop come through here. Formatting is dropped because only the text part is read,
// and a source without text, such as a bare image, inserts nothing.
void EmptyStatePlainPasteTextView::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText())
        insertPlainText(source->text());
}

void EmptyStatePlainPasteTextView::keyPressEvent(QKeyEvent *event)
{
    // Handles the main Return key and the keypad's Enter alike. Neither reaches QTextEdit, which
    // would insert a paragraph of its own; with Shift the break is inserted here, replacing any
    // selected text.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ShiftModifier) {
            textCursor().insertText(QStringLiteral("\n"));
        } else if (onReturn) {
            onReturn();
        }
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void EmptyStatePlainPasteTextView::wheelEvent(QWheelEvent *event)
{
    // The enclosing view scrolls; the input never does.
    event->ignore();
}

EmptyStateInputTextView::EmptyStateInputTextView(QWidget *parent)
    : QWidget(parent), textView_(new EmptyStatePlainPasteTextView(this))
{
    textView_->setObjectName(QStringLiteral("EmptyStateInput"));
    textView_->setFont(inputFont());
    textView_->setAcceptRichText(false);
    // Tab moves on to the prompt's buttons; a prompt holds no tab characters.
    textView_->setTabChangesFocus(true);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setLineWrapMode(QTextEdit::WidgetWidth);
    textView_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // QTextDocument has a margin by default. At zero, the text starts at the widget's corner,
    // where the placeholder sits, and the document's height is the height of its lines alone.
    textView_->document()->setDocumentMargin(0);
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setAutoFillBackground(false);
    QPalette palette = textView_->palette();
    // With a clear base colour the row's own rounded fill shows behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    textView_->setPalette(palette);
    Palette::setWidgetColor(textView_, {QPalette::Text}, NamedColor::label);
    const QFontMetricsF metrics(inputFont());
    // Rounded up so that a fractional line is not cut off: 17.8 gives 18.
    singleLineHeight_ = int(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
    setFixedHeight(singleLineHeight_);
    lastKnownHeight_ = singleLineHeight_;
    // The callback is looked up when the key is pressed, not now, so the owner can set onReturn
    // after construction.
    textView_->onReturn = [this] {
        if (onReturn)
            onReturn();
    };
    // The height is refitted before the owner is told, so its handler, which may open a menu
    // placed by the layout, works with the new size.
    connect(textView_, &QTextEdit::textChanged, this, [this] {
        recalculateHeight();
        if (onTextChanged)
            onTextChanged();
    });
}

// A new width wraps the text differently, so the height is measured again. The fixed height set
// there can bring a further resize, which ends the cycle because the height then equals
// lastKnownHeight_.
void EmptyStateInputTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    textView_->setGeometry(0, 0, width(), height());
    recalculateHeight();
}

void EmptyStateInputTextView::recalculateHeight()
{
    // Before the first layout there may be no width to wrap to, and a height measured then would
    // be meaningless.
    if (width() <= 0)
        return;
    textView_->document()->setTextWidth(width());
    const int used = int(std::ceil(textView_->document()->documentLayout()->documentSize().height()));
    // With a line height of 18, three lines measure 54 and are kept, an empty document stays at
    // 18, and a measure of 400 is cut to 280.
    const int height = std::clamp(used, singleLineHeight_, maximumHeight);
    if (std::abs(height - lastKnownHeight_) > 0) {
        lastKnownHeight_ = height;
        setFixedHeight(height);
        textView_->setGeometry(0, 0, width(), height);
    }
}

EmptyStateSendButton::EmptyStateSendButton(std::function<void()> action, QWidget *parent) : QWidget(parent), action_(std::move(action))
{
    setObjectName(QStringLiteral("EmptyStateSendButton"));
    setAttribute(Qt::WA_Hover);
    setFixedSize(32, 32);
    // The button shows only an arrow, so assistive tools need this name to announce it.
    setAccessibleName(QStringLiteral("Send"));
    Palette::repaintOnAppearanceChange(this);
}

// Changes the look only. A press runs the action in either state, and handleSend itself turns away
// an empty message.
void EmptyStateSendButton::setIsActive(bool active)
{
    isActive_ = active;
    update();
}

void EmptyStateSendButton::paintEvent(QPaintEvent *)
{
    const bool dark = Palette::shared().isDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    QColor tint;
    if (isActive_) {
        fill = Color::primaryButton(dark);
        tint = Qt::white;
        // The opacity stays on the painter, so hovering fades the disc and the arrow together. An
        // inactive button changes only its fill instead.
        if (isHovering_)
            painter.setOpacity(0.8);
    } else {
        fill = dark ? Palette::white(isHovering_ ? 0.15 : 0.10) : Palette::black(isHovering_ ? 0.10 : 0.06);
        tint = dark ? Palette::white(0.5) : Palette::black(0.3);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
    // The 14-unit symbol is centred in the 32-unit button, with 9 left on each side.
    Symbol("arrow.up").draw(painter, QRectF(9, 9, 14, 14), tint);
}

void EmptyStateSendButton::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void EmptyStateSendButton::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

void EmptyStateSendButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (action_)
        action_();
}

EmptyStateConnectionButton::EmptyStateConnectionButton(std::function<void()> action, QWidget *parent)
    : QWidget(parent), action_(std::move(action))
{
    setObjectName(QStringLiteral("EmptyStateConnectionButton"));
    setAttribute(Qt::WA_Hover);
    setFixedHeight(26);
    // Gives width_ a value before the first layout asks sizeHint for it.
    update(std::vector<std::shared_ptr<Connection>>{});
    Palette::repaintOnAppearanceChange(this);
}

// Shows just the first connection of the list, or the placeholder word when it is empty. This name
// hides QWidget::update within the class, which is why repaints are requested as
// QWidget::update().
void EmptyStateConnectionButton::update(const std::vector<std::shared_ptr<Connection>> &connections)
{
    // Must be the font that paintEvent uses, or the measured width and the elided text will not
    // match what is drawn.
    const QFontMetrics metrics(pixelFont(13));
    connection_ = connections.empty() ? nullptr : connections.front();
    if (!connection_) {
        width_ = metrics.horizontalAdvance(QStringLiteral("Connection")) + 6 + 6;
    } else {
        const int nameWidth = std::min(metrics.horizontalAdvance(connection_->name()), 120);
        elidedName_ = metrics.elidedText(connection_->name(), Qt::ElideRight, 120);
        // The 26 is 4 before the logo, 14 for the logo, 4 between logo and name, and 4 after the
        // name. A name 80 wide gives 106; one 200 wide is elided and gives 120 + 26 = 146.
        width_ = nameWidth + 26;
    }
    setFixedWidth(width_);
    updateGeometry();
    QWidget::update();
}

// Gives the full name, even where the button draws it shortened.
QString EmptyStateConnectionButton::shownName() const
{
    return connection_ ? connection_->name() : QStringLiteral("Connection");
}

void EmptyStateConnectionButton::paintEvent(QPaintEvent *)
{
    const bool dark = Palette::shared().isDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? Palette::white(0.08) : Palette::black(0.05));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    painter.setFont(pixelFont(13));
    if (!connection_) {
        painter.setPen(Palette::shared().color(NamedColor::tertiaryLabel));
        painter.drawText(QRect(6, 0, width() - 6, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Connection"));
        // Returns before elidedName_ is used, since that may still hold the name of an earlier
        // connection.
        return;
    }
    EngineLogo::draw(painter, QRectF(4, (height() - 14) / 2.0, 14, 14), connection_->databaseType());
    painter.setPen(Palette::shared().color(NamedColor::label));
    // Takes the 26 of fixed space off again: a button 106 wide leaves the 80 that the name was
    // measured at.
    painter.drawText(QRect(22, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, elidedName_);
}

void EmptyStateConnectionButton::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    QWidget::update();
}

void EmptyStateConnectionButton::leaveEvent(QEvent *)
{
    isHovering_ = false;
    QWidget::update();
}

void EmptyStateConnectionButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (action_)
        action_();
}

NotebookEmptyStateController::NotebookEmptyStateController(NotebookDataController &dataController, QWidget *parent)
    : QWidget(parent), dataController_(dataController)
{
    setObjectName(QStringLiteral("NotebookEmptyState"));
    auto *root = new QVBoxLayout(this);
    // The equal stretches centre the content in what the margins leave, so the bottom margin of 80
    // lifts it 40 above the true middle.
    root->setContentsMargins(24, 0, 24, 80);
    root->addStretch(1);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(32);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addStretch(1);
    auto *title = new QLabel(QStringLiteral("What would you like to build?"), this);
    title->setFont(pixelFont(22, QFont::DemiBold));
    titleRow->addWidget(title, 0, Qt::AlignBaseline);
    titleRow->addWidget(new BetaBadge(this), 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    stack->addLayout(titleRow);

    inputContainer_ = makeInputRow();
    auto *inputRow = new QHBoxLayout;
    inputRow->addStretch(1);
    // A stretch of 100 against 1 on either side gives the row nearly the whole width until it
    // reaches its maximum of 600; the side stretches then share the rest and keep it centred.
    inputRow->addWidget(inputContainer_, 100);
    inputRow->addStretch(1);
    stack->addLayout(inputRow);

    actionBarView_ = new NotebookActionBarView(dataController_, std::nullopt, {}, this);
    stack->addWidget(actionBarView_, 0, Qt::AlignHCenter);
    root->addLayout(stack);
    root->addStretch(1);

    // Has to follow makeInputRow, which creates the connection button that this call updates. It
    // also preselects the first connection without waiting for a change.
    syncSelectedConnections();
    (new ObservationLoop(this, [this] { syncSelectedConnections(); }))
        ->track(&dataController_, &NotebookDataController::connectionsChanged);
    // The row picks its colours while painting, so a repaint is enough when the appearance
    // changes.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) { updateContainerAppearance(); });
}

// Creates the input, placeholder and both buttons as well as the row, and stores them in members;
// the constructor must call it before it uses any of these.
QWidget *NotebookEmptyStateController::makeInputRow()
{
    auto *row = new InputRowView(this);
    row->setObjectName(QStringLiteral("EmptyStateInputRow"));
    row->setMinimumSize(360, 56);
    row->setMaximumWidth(600);
    auto *shadow = new QGraphicsDropShadowEffect(row);
    shadow->setColor(Palette::black(0.08));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    row->setGraphicsEffect(shadow);

    inputTextView_ = new EmptyStateInputTextView(row);
    // The callbacks are kept by child widgets, which are destroyed after the controller's own
    // members. The guarded pointer turns a late call into nothing.
    const QPointer<NotebookEmptyStateController> self(this);
    inputTextView_->onTextChanged = [self] {
        if (self)
            self->onTextChanged();
    };
    inputTextView_->onReturn = [self] {
        if (self)
            self->onReturn();
    };
    inputPlaceholderLabel_ = new QLabel(QStringLiteral("Ask a data question..."), inputTextView_);
    inputPlaceholderLabel_->setFont(inputFont());
    Palette::setWidgetColor(inputPlaceholderLabel_, {QPalette::WindowText},
                            [](bool dark) { return Palette::widgetPalette(dark).color(QPalette::PlaceholderText); });
    // Lets a click on the placeholder through to the text field under it, which then takes the
    // focus.
    inputPlaceholderLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connectionButton_ = new EmptyStateConnectionButton([self] {
        if (self)
            self->connectionButtonTapped();
    }, row);
    sendButton_ = new EmptyStateSendButton([self] {
        if (self)
            self->handleSend();
    }, row);

    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 18, 12, 12);
    layout->setSpacing(0);
    auto *textColumn = new QVBoxLayout;
    textColumn->setContentsMargins(0, 0, 0, 6);
    textColumn->addWidget(inputTextView_);
    layout->addLayout(textColumn, 1);
    layout->addSpacing(8);
    // Both buttons are held to the bottom edge, so they stay beside the last line as the input
    // grows.
    layout->addWidget(connectionButton_, 0, Qt::AlignBottom);
    layout->addSpacing(4);
    layout->addWidget(sendButton_, 0, Qt::AlignBottom);
    // The placeholder sits on the input's first line, over the text.
    inputPlaceholderLabel_->move(0, 0);
    inputPlaceholderLabel_->adjustSize();
    inputPlaceholderLabel_->raise();
    return row;
}

void NotebookEmptyStateController::updateContainerAppearance()
{
    if (inputContainer_)
        inputContainer_->update();
}

void NotebookEmptyStateController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // handleSend hides the row and nothing here shows it again, so after a send the focus is left
    // where it is.
    if (window() && !inputContainer_->isHidden())
        inputTextView_->textView()->setFocus(Qt::OtherFocusReason);
    // Puts the first connection back as the selection if a send has cleared it.
    syncSelectedConnections();
}

QString NotebookEmptyStateController::inputMessage() const
{
    return inputTextView_->textView()->toPlainText();
}

bool NotebookEmptyStateController::showsPlaceholder() const
{
    // Asks whether the label was hidden explicitly. isVisible would also be false whenever the
    // window itself is not shown.
    return !inputPlaceholderLabel_->isHidden();
}

void NotebookEmptyStateController::onTextChanged()
{
    inputPlaceholderLabel_->setVisible(inputMessage().isEmpty());
    refreshSendButton();
    // Must come last: it can open the picker, which does not return until the menu closes, and the
    // placeholder and button have to be right in the meantime.
    handleAtDetection();
}

void NotebookEmptyStateController::onReturn()
{
    // While the picker is open or about to open, Return belongs to it and must not send the
    // prompt.
    if (isConnectionMenuOpen_ || pendingAtDetection_)
        return;
    // Swallows one Return after the picker and then clears the flag, so the next one sends again.
    if (suppressNextReturnSend_) {
        suppressNextReturnSend_ = false;
        return;
    }
    handleSend();
}

void NotebookEmptyStateController::refreshSendButton()
{
    // White space alone does not count as a message, in line with the trimming in handleSend.
    sendButton_->setIsActive(!inputMessage().trimmed().isEmpty() || !selectedConnections_.empty());
}

// Reached from Return and from the send button. A blank message changes nothing; otherwise the
// request is stored in the data controller first and the prompt is reset afterwards.
void NotebookEmptyStateController::handleSend()
{
    const QString message = inputMessage().trimmed();
    if (message.isEmpty())
        return;
    // With nothing selected the setter is not called at all, rather than being given an empty
    // list.
    if (!selectedConnections_.empty())
        dataController_.setPendingAgentConnections(selectedConnections_);
    dataController_.setPendingAgentMessage(message);
    dataController_.setIsRightSidebarVisible(true);
    inputContainer_->hide();
    // Clearing emits textChanged at once, so onTextChanged runs while the selection is still
    // filled and marks the send button active. That is why the button is switched off at the very
    // end.
    inputTextView_->textView()->clear();
    inputTextView_->recalculateHeight();
    inputPlaceholderLabel_->show();
    selectedConnections_.clear();
    updateConnectionButton();
    sendButton_->setIsActive(false);
}

// Drops selected connections that have left the list, then falls back to the first one. With A
// selected and a new list of B and C, A is removed and B is chosen; with an empty list the
// selection stays empty and the button shows its placeholder.
void NotebookEmptyStateController::syncSelectedConnections()
{
    const auto &connections = dataController_.connections();
    std::erase_if(selectedConnections_, [&](const std::shared_ptr<Connection> &selected) {
        // Compared by id, not by pointer, so a connection stays selected when the list holds a new
        // object for it.
        return std::none_of(connections.begin(), connections.end(),
                            [&](const auto &connection) { return connection->keychainId() == selected->keychainId(); });
    });
    if (selectedConnections_.empty() && !connections.empty())
        selectedConnections_.push_back(connections.front());
    updateConnectionButton();
}

void NotebookEmptyStateController::updateConnectionButton()
{
    connectionButton_->update(selectedConnections_);
}

void NotebookEmptyStateController::handleAtDetection()
{
    // Without connections there is nothing to pick, so the "@" stays in the text as an ordinary
    // character.
    if (dataController_.connections().empty())
        return;
    const QTextCursor cursor = inputTextView_->textView()->textCursor();
    if (cursor.hasSelection() || cursor.position() < 1)
        return;
    const QString text = inputMessage();
    const int position = cursor.position();
    // Looks at the character just before the cursor. In "ab@" with the cursor at 3 that is index
    // 2, which is handed on as the place of the "@".
    if (position > text.size() || text.at(position - 1) != QLatin1Char('@'))
        return;
    if (pendingAtDetection_)
        return;
    pendingAtDetection_ = true;
    showConnectionMenu(position - 1);
}

void NotebookEmptyStateController::showConnectionMenu(int position)
{
    QTextEdit *textView = inputTextView_->textView();
    const QString text = inputMessage();
    // The position is checked again against the current text, so only an "@" that is really there
    // gets removed.
    if (position >= 0 && position < text.size() && text.at(position) == QLatin1Char('@')) {
        // Removed without running the prompt's edit handling.
        const QSignalBlocker blocker(textView);
        QTextCursor cursor = textView->textCursor();
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setPosition(position);
        textView->setTextCursor(cursor);
        // With signals blocked, the usual textChanged handler does not run, so the height and
        // placeholder are refreshed by hand.
        inputTextView_->recalculateHeight();
        inputPlaceholderLabel_->setVisible(inputMessage().isEmpty());
    }
    // Cleared before the picker opens; from then on isConnectionMenuOpen_ holds Return back.
    pendingAtDetection_ = false;
    showConnectionPicker(connectionButton_);
}

void NotebookEmptyStateController::connectionButtonTapped()
{
    if (!dataController_.connections().empty())
        showConnectionPicker(connectionButton_);
}

void NotebookEmptyStateController::showConnectionPicker(QWidget *anchor)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("EmptyStateConnectionMenu"));
    menu.setFont(pixelFont(13));
    for (const auto &connection : dataController_.connections()) {
        QAction *item = menu.addAction(connection->name());
        item->setData(connection->keychainId());
        item->setCheckable(true);
        item->setChecked(std::any_of(selectedConnections_.begin(), selectedConnections_.end(),
                                     [&](const auto &selected) { return selected->keychainId() == connection->keychainId(); }));
        // 32 device pixels at a ratio of 2 make a 16 by 16 icon that stays sharp on dense screens.
        // The painter below works in those 16 logical units.
        QPixmap logo(32, 32);
        logo.setDevicePixelRatio(2);
        logo.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is copied into the icon.
            QPainter painter(&logo);
            painter.setRenderHint(QPainter::Antialiasing);
            EngineLogo::draw(painter, QRectF(0, 0, 16, 16), connection->databaseType());
        }
        item->setIcon(QIcon(logo));
        // The id is captured instead of the connection, so a click is looked up in the list as it
        // stands at that moment.
        const QString id = connection->keychainId();
        connect(item, &QAction::triggered, this, [this, id] { connectionPickerItemClicked(id); });
    }
    // Applies pending layout changes now. Removing the "@" may have changed the input's height,
    // and the menu is placed by the button's current position.
    inputContainer_->layout()->activate();
    const QSize size = menu.sizeHint();
    // Both flags are set before exec, which does not return until the menu has closed.
    isConnectionMenuOpen_ = true;
    suppressNextReturnSend_ = true;
    // Above the button, left edges aligned, 6 between them.
    lastMenuPosition_ = anchor->mapToGlobal(QPoint(0, -6 - size.height()));
    const QPointer<NotebookEmptyStateController> self(this);
    menu.exec(lastMenuPosition_);
    if (!self)
        return;
    pendingAtDetection_ = false;
    isConnectionMenuOpen_ = false;
    // The flag outlives the menu by one turn of the event loop, so the Return that picked an entry
    // cannot also send the prompt.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->suppressNextReturnSend_ = false;
    });
    if (window())
        inputTextView_->textView()->setFocus(Qt::OtherFocusReason);
}

void NotebookEmptyStateController::connectionPickerItemClicked(const QString &keychainId)
{
    const auto &connections = dataController_.connections();
    const auto found = std::find_if(connections.begin(), connections.end(),
                                    [&](const auto &connection) { return connection->keychainId() == keychainId; });
    if (found == connections.end())
        return;
    // Picking the selected connection again clears the selection, and picking another replaces it,
    // so a pick never leaves more than one. An id that has left the list in the meantime is
    // ignored above.
    if (!selectedConnections_.empty() && selectedConnections_.front()->keychainId() == keychainId)
        selectedConnections_.clear();
    else
        selectedConnections_ = {*found};
    updateConnectionButton();
    refreshSendButton();
}

} // namespace vorn
