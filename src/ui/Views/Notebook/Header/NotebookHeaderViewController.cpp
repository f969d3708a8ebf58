/*
 * Shows a notebook's status, title and description and writes edits of them to the data
 * controller. Changes made elsewhere come back through observation loops, which leave alone a
 * title that has focus or a description being edited. The title is stored when its field loses
 * focus, while the description is reported on each change and once more when an edit ends. The
 * status is picked in a popover whose items act on press. While a published version is viewed or
 * previewed, the texts are read-only and the status button is hidden.
 */
#include "Views/Notebook/Header/NotebookHeaderViewController.h"

#include "Shared/HoverBackground.h"
#include "Shared/ObservationLoop.h"
#include "Shared/Palette.h"
#include "Shared/PopupPanel.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace vorn {

namespace {

QColor colorOf(NotebookStatus status)
{
    const StatusColor c = statusColor(status);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

// Starts from the widget's current font, so its family is kept and just the size and weight
// change.
void setPixelFont(QWidget *widget, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    widget->setFont(font);
}

void setTextColor(QWidget *widget, NamedColor color)
{
    // Labels draw with WindowText and text editors with Text, so setting both lets one helper
    // serve either kind.
    Palette::setWidgetColor(widget, {QPalette::WindowText, QPalette::Text}, color);
}

// The least height of the description, which leaves room for the placeholder when there is no
// text.
constexpr int minimumDescriptionHeight = 18;

} // namespace

StatusDropdownButton::StatusDropdownButton(NotebookDataController &dataController, QWidget *parent)
    : QWidget(parent), dataController_(dataController), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("StatusDropdownButton"));
    setAttribute(Qt::WA_Hover);
    // Needed for mousePressEvent, which takes the focus away from a title or description being
    // edited.
    setFocusPolicy(Qt::ClickFocus);
    setFixedHeight(22);
    setPixelFont(label_, 11);
    setTextColor(label_, NamedColor::secondaryLabel);
    auto *layout = new QHBoxLayout(this);
    // The left margin of 23 is 8 of padding, 10 for the ring that paintEvent draws, and 5 between
    // ring and text.
    layout->setContentsMargins(8 + 10 + 5, 0, 8, 0);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    updateStatus(dataController_.status());
    Palette::repaintOnAppearanceChange(this);
}

void StatusDropdownButton::updateStatus(NotebookStatus status)
{
    status_ = status;
    label_->setText(rawValue(status));
    // The size hint depends on the label's text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QString StatusDropdownButton::text() const
{
    return label_->text();
}

QSize StatusDropdownButton::sizeHint() const
{
    // Uses the same 23 and 8 as the layout's margins: a label 40 wide gives 71.
    return {23 + label_->sizeHint().width() + 8, 22};
}

void StatusDropdownButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverBackgroundColor());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colorOf(status_), 1.5));
    // The pen adds 0.75 on each side of the 8.5 circle, so the ring covers 8 to 18, exactly the 10
    // kept free by the left margin.
    painter.drawEllipse(QRectF(8.75, height() / 2.0 - 4.25, 8.5, 8.5));
}

void StatusDropdownButton::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void StatusDropdownButton::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

void StatusDropdownButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Taking focus ends an edit of the title or description, which stores it.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // A press while the popover is open closes it instead of opening a second one.
    if (popover_) {
        popover_->close();
        return;
    }
    showStatusPopover();
}

void StatusDropdownButton::showStatusPopover()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("StatusPopoverContent"));
    content->setFixedWidth(180);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(6, 6, 6, 6);
    stack->setSpacing(0);
    // The items live in a separate panel, so their callbacks check that the button still exists.
    const QPointer<StatusDropdownButton> self(this);
    for (NotebookStatus status : allNotebookStatuss) {
        stack->addWidget(new StatusOptionItem(status, status == dataController_.status(), [self, status] {
            if (!self)
                return;
            if (self->popover_)
                self->popover_->close();
            // The button's own label is not touched here; it follows through the statusChanged
            // observation set up by the header.
            self->dataController_.setStatus(status);
        }));
    }
    QWidget *panel = makePopupPanel(this, content, QStringLiteral("StatusPopover"));
    placePopup(panel, this, {.gap = 4});
    // Remembered before the panel is shown, so that a pick or a second press can close it.
    popover_ = panel;
    panel->show();
}

StatusOptionItem::StatusOptionItem(NotebookStatus status, bool isSelected, std::function<void()> action, QWidget *parent)
    : QWidget(parent), status_(status), isSelected_(isSelected), action_(std::move(action)), label_(new QLabel(rawValue(status), this))
{
    setAttribute(Qt::WA_Hover);
    setPixelFont(label_, 13);
    setTextColor(label_, isSelected ? NamedColor::label : NamedColor::secondaryLabel);
    auto *layout = new QHBoxLayout(this);
    // The left margin of 30 is 10 of padding, 12 for the painted circle and 8 before the text.
    layout->setContentsMargins(10 + 12 + 8, 6, 10, 6);
    layout->addWidget(label_);
}

void StatusOptionItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(hoverBackgroundColor());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QColor color = colorOf(status_);
    painter.setPen(QPen(color, 1.5));
    // The current status gets a filled disc and the others an empty ring of the same outer size.
    painter.setBrush(isSelected_ ? QBrush(color) : QBrush(Qt::NoBrush));
    painter.drawEllipse(QRectF(10.75, height() / 2.0 - 5.25, 10.5, 10.5));
}

void StatusOptionItem::enterEvent(QEnterEvent *)
{
    isHovering_ = true;
    update();
}

void StatusOptionItem::leaveEvent(QEvent *)
{
    isHovering_ = false;
    update();
}

void StatusOptionItem::mousePressEvent(QMouseEvent *event)
{
    // The action comes last because it closes the panel this item sits in; nothing of the item is
    // used after it.
    event->accept();
    if (action_)
        action_();
}

DescriptionTextView::DescriptionTextView(const QString &text, std::function<void(const QString &)> onTextChange, QWidget *parent)
    : QWidget(parent), textView_(new QTextEdit(this)), placeholderLabel_(new QLabel(QStringLiteral("Add a description..."), this)),
      onTextChange_(std::move(onTextChange))
{
    setObjectName(QStringLiteral("DescriptionTextView"));
    textView_->setAcceptRichText(false);
    // Tab moves on to the blocks; a description holds no tab characters.
    textView_->setTabChangesFocus(true);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setAutoFillBackground(false);
    textView_->document()->setDocumentMargin(0);
    textView_->setLineWrapMode(QTextEdit::WidgetWidth);
    setPixelFont(textView_, 13);
    setTextColor(textView_, NamedColor::secondaryLabel);
    setPixelFont(placeholderLabel_, 13);
    Palette::setWidgetColor(placeholderLabel_, {QPalette::WindowText},
                            [](bool dark) { return Palette::widgetPalette(dark).color(QPalette::PlaceholderText); });
    placeholderLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Focus goes to the inner editor, not to this widget, so its focus loss has to be watched from
    // outside.
    textView_->installEventFilter(this);
    setFixedHeight(minimumDescriptionHeight);
    // Set before textChanged is connected, so the initial text is not reported as an edit.
    setText(text);
    connect(textView_, &QTextEdit::textChanged, this, [this] {
        if (settingText_)
            return;
        // Marks an edit from the first change until the focus is lost. Meanwhile the header does
        // not call setText, which would throw away the cursor position.
        isEditing_ = true;
        placeholderLabel_->setVisible(textView_->toPlainText().isEmpty());
        updateHeight();
        if (onTextChange_)
            onTextChange_(textView_->toPlainText());
    });
}

bool DescriptionTextView::eventFilter(QObject *watched, QEvent *event)
{
    // Ends the edit and reports the text a final time. A focus loss without any change reports
    // nothing, and the event still goes on to the editor.
    if (watched == textView_ && event->type() == QEvent::FocusOut && isEditing_) {
        isEditing_ = false;
        if (onTextChange_)
            onTextChange_(textView_->toPlainText());
    }
    return QWidget::eventFilter(watched, event);
}

// For text that comes from the program. The flag silences the textChanged handler, so the text is
// neither written back nor taken for an edit; placeholder and height are therefore updated here.
void DescriptionTextView::setText(const QString &text)
{
    settingText_ = true;
    textView_->setPlainText(text);
    settingText_ = false;
    placeholderLabel_->setVisible(text.isEmpty());
    updateHeight();
}

QString DescriptionTextView::text() const
{
    return textView_->toPlainText();
}

void DescriptionTextView::setEditable(bool editable)
{
    textView_->setReadOnly(!editable);
    // A read-only description can still be selected with the mouse.
    textView_->setTextInteractionFlags(editable ? Qt::TextEditorInteraction : Qt::TextSelectableByMouse);
}

bool DescriptionTextView::isEditable() const
{
    return !textView_->isReadOnly();
}

bool DescriptionTextView::showsPlaceholder() const
{
    return !placeholderLabel_->isHidden();
}

// Fits the widget to the wrapped text with no upper limit: a measure of 36 gives 36, and one of 16
// gives 18.
void DescriptionTextView::updateHeight()
{
    if (width() > 0)
        textView_->document()->setTextWidth(width());
    const int used = int(std::ceil(textView_->document()->documentLayout()->documentSize().height()));
    const int height = std::max(minimumDescriptionHeight, used);
    // Setting the height only when it differs keeps resizeEvent, which calls this method, from
    // going round in circles.
    if (height != this->height())
        setFixedHeight(height);
}

void DescriptionTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    textView_->setGeometry(rect());
    placeholderLabel_->move(0, 0);
    placeholderLabel_->adjustSize();
    updateHeight();
}

NotebookTitleField::NotebookTitleField(QWidget *parent) : QLineEdit(parent)
{
    // Return only gives up the focus. The title is then stored by the same path as a click
    // elsewhere: focusOutEvent, editingEnded, storeTitle.
    connect(this, &QLineEdit::returnPressed, this, [this] { clearFocus(); });
}

void NotebookTitleField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Sent on every loss of focus, whether or not the text has changed.
    Q_EMIT editingEnded();
}

NotebookHeaderViewController::~NotebookHeaderViewController()
{
    // The field is a child and is destroyed after this body has run. A focus loss at that point
    // must not call storeTitle on a header that is already half gone.
    titleField_->disconnect(this);
    // Only what the user typed here: another header of the notebook (the other view mode's) may
    // not have caught up with a title stored a moment ago, and must not write its old text back.
    if (titleField_->isModified() && titleField_->text() != dataController_.title())
        storeTitle();
}

void NotebookHeaderViewController::storeTitle()
{
    // A read-only field shows a title that is not open to editing, so losing focus there stores
    // nothing.
    if (!titleField_->isReadOnly())
        dataController_.setTitle(titleField_->text());
}

NotebookHeaderViewController::NotebookHeaderViewController(NotebookDataController &dataController, QWidget *parent)
    : QWidget(parent), dataController_(dataController), statusButton_(new StatusDropdownButton(dataController, this)),
      titleField_(new NotebookTitleField(this)), descriptionField_(nullptr)
{
    setObjectName(QStringLiteral("NotebookHeader"));
    titleField_->setObjectName(QStringLiteral("NotebookTitleField"));
    // With no notebook loaded the field stays empty and shows its placeholder.
    titleField_->setText(dataController_.notebook() ? dataController_.title() : QString());
    titleField_->setPlaceholderText(QStringLiteral("Untitled Notebook"));
    titleField_->setFrame(false);
    titleField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    Palette::setWidgetColor(titleField_, {QPalette::Base}, [](bool) { return QColor(Qt::transparent); });
    Palette::setWidgetColor(titleField_, {QPalette::Text}, NamedColor::label);
    setPixelFont(titleField_, 26, QFont::Bold);
    const QPointer<NotebookHeaderViewController> self(this);
    // Created here and not in the initializer list because its callback needs the guarded pointer
    // above.
    descriptionField_ = new DescriptionTextView(dataController_.descriptionText(), [self](const QString &text) {
        if (self)
            self->dataController_.setDescriptionText(text);
    }, this);
    descriptionField_->setFixedWidth(550);
    connect(titleField_, &NotebookTitleField::editingEnded, this, &NotebookHeaderViewController::storeTitle);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 4, 24, 20);
    layout->setSpacing(0);
    layout->addWidget(statusButton_, 0, Qt::AlignLeft);
    layout->addWidget(titleField_);
    layout->addSpacing(4);
    layout->addWidget(descriptionField_, 0, Qt::AlignLeft);

    applyPublishedState();
    (new ObservationLoop(this, [this] {
        // While the field has focus an incoming title is skipped so that it does not overwrite
        // typing; storeTitle writes the field's text when the focus leaves.
        if (!titleField_->hasFocus())
            titleField_->setText(dataController_.title());
    }))->track(&dataController_, &NotebookDataController::titleChanged);
    (new ObservationLoop(this, [this] {
        // Each keystroke is passed to the data controller, so its change signal can arrive in the
        // middle of an edit. Skipping it then keeps the cursor in place.
        if (!descriptionField_->isEditing())
            descriptionField_->setText(dataController_.descriptionText());
    }))->track(&dataController_, &NotebookDataController::descriptionTextChanged);
    (new ObservationLoop(this, [this] { statusButton_->updateStatus(dataController_.status()); }))
        ->track(&dataController_, &NotebookDataController::statusChanged);
    (new ObservationLoop(this, [this] { applyPublishedState(); }))
        ->track(&dataController_, &NotebookDataController::isViewingPublishedChanged)
        .track(&dataController_, &NotebookDataController::isPublishPreviewingChanged);
    Palette::repaintOnAppearanceChange(this);
}

void NotebookHeaderViewController::applyPublishedState()
{
    const bool published = dataController_.isViewingPublished() || dataController_.isPublishPreviewing();
    titleField_->setReadOnly(published);
    // Keeps clicks and the Tab key from putting the focus into a title that cannot be edited.
    titleField_->setFocusPolicy(published ? Qt::NoFocus : Qt::StrongFocus);
    descriptionField_->setEditable(!published);
    statusButton_->setVisible(!published);
    // Its owner places it by its size hint, which the status row changes.
    updateGeometry();
}

} // namespace vorn
