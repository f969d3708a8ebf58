/*
 * Shows a value in a text editor with a button bar and a resize grip, and reports saving,
 * dismissal and resizing through callbacks. Each text change recolours the document and compares
 * it with the text first displayed, which decides whether saving is possible. Size requests from
 * the grip and from the first show both go through updateContentSize, which clamps, applies,
 * remembers and reports them. The clamp depends on which side of its anchor the window opened;
 * that side is settled once, when both are visible, and then kept. Hover reports from the editor
 * box and the grip are combined to show or hide the grip.
 */
#include "Views/Documents/TabContent/QuickLook/QuickLookViewController.h"

#include "Views/Documents/TabContent/QuickLook/QuickLookEditorViews.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookJSON.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookResizeHandleView.h"

#include "CodeEditor/Theme.h"
#include "Database/UnicodeText.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Shared/UnbrokenRunWrap.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// The plain comparison comes first; texts that differ in code units may still count as equal
// through the canonical comparison, and then Save stays off.
bool sameText(const QString &a, const QString &b)
{
    return a == b || UnicodeText::canonicallyEqual(a, b);
}

} // namespace

// MARK: - Buttons

QuickLookButton::QuickLookButton(Kind kind, QString title, QString hint, QWidget *parent)
    : QAbstractButton(parent), kind_(kind), hint_(std::move(hint))
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // Clicking a button leaves the keyboard focus in the editor, where eventFilter handles the
    // shortcuts.
    setFocusPolicy(Qt::NoFocus);
    Palette::repaintOnAppearanceChange(this);
}

QSize QuickLookButton::sizeHint() const
{
    const QFontMetricsF metrics(TextStyles::systemFont(12));
    // The 4 is the gap between title and hint, which paintEvent uses as well; the 28 leaves 14 on
    // either side once the pair is centred. Change the gap in both places.
    const double width = metrics.horizontalAdvance(text()) + 4 + metrics.horizontalAdvance(hint_) + 28;
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.height() + 12)));
}

// Hovering changes the fill of the secondary kind only; for an enabled primary button paintEvent
// lowers the painter's opacity instead, which dims its label too.
QColor QuickLookButton::fillColor() const
{
    const bool dark = Palette::shared().isDarkMode();
    if (kind_ == Kind::primary)
        return isEnabled() ? Color::primaryButton(dark) : Palette::withOpacity(QColor(128, 128, 128), 0.25);
    return Palette::withOpacity(dark ? Qt::white : Qt::black, isHovering_ ? 0.15 : 0.08);
}

void QuickLookButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    const QRectF bounds(rect());
    if (isDown()) {
        // Moving the origin to the centre and back makes the pressed button shrink around its
        // middle rather than towards the top left corner.
        painter.translate(bounds.center());
        painter.scale(0.95, 0.95);
        painter.translate(-bounds.center());
    }
    if (kind_ == Kind::primary && isHovering_ && isEnabled())
        painter.setOpacity(0.8);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, fillColor());
    QColor label = Palette::color(NamedColor::label, dark);
    if (kind_ == Kind::primary)
        label = isEnabled() ? Palette::color(NamedColor::textBackground, dark) : Palette::color(NamedColor::secondaryLabel, dark);
    painter.setFont(TextStyles::systemFont(12));
    const QFontMetricsF metrics(painter.font());
    const double titleWidth = metrics.horizontalAdvance(text());
    const double total = titleWidth + 4 + metrics.horizontalAdvance(hint_);
    const double x = bounds.center().x() - total / 2;
    painter.setPen(label);
    // The extra unit of width keeps rounding from cutting off the last glyph; the hint's position
    // is computed from titleWidth without it.
    painter.drawText(QRectF(x, 0, titleWidth + 1, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    painter.setPen(Palette::withOpacity(label, 0.6));
    painter.drawText(QRectF(x + titleWidth + 4, 0, bounds.width(), bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, hint_);
}

void QuickLookButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    isHovering_ = true;
    update();
}

void QuickLookButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    isHovering_ = false;
    update();
}

// MARK: - Controller

QuickLookViewController::QuickLookViewController(const QString &content, Options callbacks, QWidget *parent)
    : QWidget(parent), displayedInitialContent_(QuickLookJSON::prettyJSON(content)), callbacks_(std::move(callbacks))
{
    // Save starts off even when the layout changed the text: an untouched value is not a change.
    buttonState_.setSaveEnabled(false);

    contentView_ = new QWidget(this);
    editorBox_ = new QuickLookEditorContainerView(contentView_);
    editorBox_->onHoverChange = [this](bool hovered) {
        isEditorHovered_ = hovered;
        updateResizeHandleVisibility();
    };
    textView_ = new QuickLookGripAwareTextView(editorBox_);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    new UnbrokenRunWrap(textView_);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setAutoFillBackground(false);
    textView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    textView_->document()->setDocumentMargin(8);
    textView_->setFont(TextStyles::systemFont(13));
    textView_->setPlainText(displayedInitialContent_);
    // Lines 17 points high; new lines take the format of the line they split. Set before any
    // edit, so that undo never reaches it.
    {
        QTextCursor all(textView_->document());
        all.select(QTextCursor::Document);
        QTextBlockFormat line;
        line.setLineHeight(17, QTextBlockFormat::FixedHeight);
        all.mergeBlockFormat(line);
        textView_->document()->clearUndoRedoStacks();
    }
    highlighter_ = new QuickLookJSON::Highlighter(textView_->document());
    textView_->setReadOnly(callbacks_.isReadOnly);
    // setReadOnly resets the interaction flags, so these must follow it. They give a read-only
    // value keyboard selection besides selection by mouse.
    textView_->setTextInteractionFlags(callbacks_.isReadOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                             : Qt::TextEditorInteraction);
    textView_->gripExclusionSize = QSizeF(resizeHandleTextOverlap, resizeHandleTextOverlap);
    textView_->installEventFilter(this);
    // Connected after the initial text and line format are in place, so that building the editor
    // does not run textDidChange.
    connect(textView_, &QPlainTextEdit::textChanged, this, [this] { textDidChange(); });

    buttonContainer_ = new QWidget(contentView_);
    cancelButton_ = new QuickLookButton(QuickLookButton::Kind::secondary, QStringLiteral("Cancel"), QStringLiteral("ESC"),
                                        buttonContainer_);
    saveButton_ = new QuickLookButton(QuickLookButton::Kind::primary, QStringLiteral("Save"),
                                      Keymap::displayText(QKeyCombination(Qt::ControlModifier, Qt::Key_Return)),
                                      buttonContainer_);
    // The signal fires on changes only, so the starting state has to be copied to the button by
    // hand.
    saveButton_->setEnabled(buttonState_.isSaveEnabled());
    connect(&buttonState_, &QuickLookButtonState::isSaveEnabledChanged, saveButton_,
            [this] { saveButton_->setEnabled(buttonState_.isSaveEnabled()); });
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelAction(); });
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { saveAction(); });

    resizeHandle_ = new QuickLookResizeHandleView(contentView_);
    // The grip's callbacks hold a guarded pointer and do nothing, or return the default size here,
    // once the controller is gone.
    resizeHandle_->currentSize = [guard = QPointer(this)] { return guard ? guard->currentContentSize() : defaultContentSize; };
    resizeHandle_->onResizeStart = [guard = QPointer(this)] {
        if (guard && guard->callbacks_.onResizeStart)
            guard->callbacks_.onResizeStart();
    };
    resizeHandle_->onResize = [guard = QPointer(this)](QSizeF size) {
        if (guard)
            guard->updateContentSize(size);
    };
    resizeHandle_->onResizeEnd = [guard = QPointer(this)] {
        if (!guard)
            return;
        if (guard->callbacks_.onResizeEnd)
            guard->callbacks_.onResizeEnd();
        // This runs after onDragStateChange has already reported the end of the drag. The pointer
        // may have left the box in the meantime, so its hover state is taken anew.
        guard->editorBox_->refreshHoverState();
    };
    resizeHandle_->onDragStateChange = [guard = QPointer(this)](bool) {
        if (guard)
            guard->updateResizeHandleVisibility();
    };
    resizeHandle_->onHoverChange = [guard = QPointer(this)](bool hovered) {
        if (!guard)
            return;
        guard->isResizeHandleHovered_ = hovered;
        guard->updateResizeHandleVisibility();
    };
    // The order is left, top, right, bottom. The arc's position uses the right and bottom values.
    resizeHandle_->setVisualInsets(QMarginsF(0, resizeHandleEdgeInset, resizeHandleEdgeInset, resizeHandleEdgeInset));
    resizeHandle_->raise();
    textView_->gripView = resizeHandle_;

    // A size accepted earlier in this process wins over the stored one, and the default comes
    // last. None is fitted to a screen here; showEvent does that.
    if (const auto &last = lastUsedContentSize())
        contentSize_ = *last;
    else
        contentSize_ = restoredContentSize().value_or(defaultContentSize);
    setFixedSize(contentSize_.toSize());
    // Qt holds back resize events for a widget that is not shown yet, so the first layout is done
    // directly.
    layoutContent();
    applyEditorAttributesAndHighlighting();
    updateResizeHandleVisibility();
}

QuickLookViewController::~QuickLookViewController() = default;

// Places everything from the current size. At 450 by 150 the content area is 434 by 134, the
// button strip starts at y = 106 and the editor box is 434 by 100, leaving a gap of 6 above the
// strip.
void QuickLookViewController::layoutContent()
{
    const QRect root = rect();
    const QRect content = root.adjusted(8, 8, -8, -8);
    contentView_->setGeometry(content);
    const int buttonHeight = 28;
    const QRect buttons(0, content.height() - buttonHeight, content.width(), buttonHeight);
    buttonContainer_->setGeometry(buttons);
    const QRect box(0, 0, content.width(), std::max(buttons.top() - 6, 0));
    editorBox_->setGeometry(box);
    // The text view is a child of the box, so its geometry is in the box's coordinates; the inset
    // of 1 leaves the box's edge uncovered.
    textView_->setGeometry(box.adjusted(1, 1, -1, -1).translated(-box.topLeft()));
    const int outset = int(resizeHandleHitOutset);
    // QRect's right() and bottom() lie one short of the true edge, hence the + 1. For a 434 by 100
    // box the grip starts at (412, 78) and ends at (440, 106), 6 past the box on both axes.
    resizeHandle_->setGeometry(box.right() + 1 + outset - 28, box.bottom() + 1 + outset - 28, 28, 28);
    const QSize save = saveButton_->sizeHint();
    const QSize cancel = cancelButton_->sizeHint();
    const int barHeight = std::max(save.height(), cancel.height());
    // Both buttons share the larger height and sit on the bottom of the strip.
    const int y = buttonHeight - barHeight;
    saveButton_->setGeometry(buttons.width() - save.width(), y, save.width(), barHeight);
    cancelButton_->setGeometry(buttons.width() - save.width() - 6 - cancel.width(), y, cancel.width(), barHeight);
}

void QuickLookViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void QuickLookViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (hasAppeared_)
        return;
    // Set first, so that hiding and showing again neither refits the size nor moves the cursor.
    // The fit below also resolves the placement, and if it changes the size, the new size is
    // remembered, stored and reported like one from a drag.
    hasAppeared_ = true;
    // Fits the remembered size to the screen the popover opened on.
    updateContentSize(currentContentSize());
    resolveInitialResizeBehaviorIfNeeded();
    applyEditorAttributesAndHighlighting();
    editorBox_->refreshHoverState();
    updateResizeHandleVisibility();
    textView_->setFocus(Qt::PopupFocusReason);
    QTextCursor cursor = textView_->textCursor();
    cursor.movePosition(QTextCursor::End);
    textView_->setTextCursor(cursor);
}

void QuickLookViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (callbacks_.onDismiss)
            callbacks_.onDismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Sees the editor's key presses before the editor does; keyPressEvent covers Escape when the key
// reaches the controller another way.
bool QuickLookViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == textView_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (isReturn && (key->modifiers() & Qt::ControlModifier)) {
            if (buttonState_.isSaveEnabled())
                saveAction();
            // Consumed even while Save is disabled, so that the shortcut never reaches the editor
            // as input.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            if (callbacks_.onDismiss)
                callbacks_.onDismiss();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickLookViewController::textDidChange()
{
    // Colouring can itself raise textChanged; without this check it would start another colouring
    // from inside the first.
    if (applyingAttributes_)
        return;
    applyEditorAttributesAndHighlighting();
    // Compared afresh with the text first displayed, not with the raw content, so undoing or
    // retyping back to it turns Save off again.
    buttonState_.setSaveEnabled(!callbacks_.isReadOnly && !sameText(textView_->toPlainText(), displayedInitialContent_));
}

void QuickLookViewController::saveAction()
{
    if (!buttonState_.isSaveEnabled())
        return;
    const QString text = QuickLookJSON::compactJSON(textView_->toPlainText());
    // The callbacks may close the popover that owns this controller.
    const auto onSave = callbacks_.onSave;
    // Local copies stay callable even if onSave destroys this object and callbacks_ with it. No
    // member may be touched after the first call.
    const auto onDismiss = callbacks_.onDismiss;
    if (onSave)
        onSave(text);
    if (onDismiss)
        onDismiss();
}

void QuickLookViewController::cancelAction()
{
    if (callbacks_.onDismiss)
        callbacks_.onDismiss();
}

const Theme &QuickLookViewController::editorTheme(bool dark)
{
    return dark ? Theme::defaultDark() : Theme::defaultLight();
}

void QuickLookViewController::applyEditorAttributesAndHighlighting()
{
    if (!textView_ || !highlighter_)
        return;
    const bool dark = Palette::shared().isDarkMode();
    const Theme &theme = editorTheme(dark);
    QPalette palette = textView_->palette();
    palette.setColor(QPalette::Text, theme.colours().text);
    textView_->setPalette(palette);
    // Whether the text is coloured as JSON is decided again on each pass, since an edit can make
    // it valid or break it.
    const QString text = textView_->toPlainText();
    // Re-colouring marks the document changed; that is no edit of the text.
    applyingAttributes_ = true;
    highlighter_->apply(text, QuickLookJSON::shouldHighlightAsJSON(text), theme, QuickLookJSON::keyStringColour(dark),
                        QuickLookJSON::valueStringColour(dark));
    applyingAttributes_ = false;
}

// MARK: - Sizing

std::optional<QSizeF> &QuickLookViewController::lastUsedContentSize()
{
    // Shared by all controllers in the process; the reference lets updateContentSize write to it.
    static std::optional<QSizeF> size;
    return size;
}

QRectF QuickLookViewController::screenRect() const
{
    // Until the window is visible its screen need not be the one it will open on, so the primary
    // screen stands in.
    if (const QWidget *top = window(); top && top->screen() && top->isVisible())
        return QRectF(top->screen()->availableGeometry());
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        return QRectF(primary->availableGeometry());
    return QRectF(0, 0, 1200, 900);
}

QSizeF QuickLookViewController::clampedContentSize(QSizeF requested, const QRectF &screen, std::optional<double> maximumHeight)
{
    const double largestWidth = std::max(std::min(0.75 * screen.width(), 1000.0), minimumWidth);
    const double heightCap = std::max(std::min(0.7 * screen.height(), 720.0), minimumHeight);
    // The room beside the anchor can lower the height cap but never raise it.
    const double heightLimit = std::max(std::min(maximumHeight.value_or(heightCap), heightCap), minimumHeight);
    return QSizeF(std::min(std::max(requested.width(), minimumWidth), largestWidth),
                  std::min(std::max(requested.height(), minimumHeight), heightLimit));
}

QSizeF QuickLookViewController::clampedContentSize(QSizeF requested) const
{
    const QRectF screen = screenRect();
    return clampedContentSize(requested, screen, maximumContentHeight(screen));
}

// Until a side is locked and the anchor is known, the screen's cap applies alone. Afterwards the
// room on the locked side counts: with the screen's bottom at 1040, the anchor's at 500 and 20 of
// chrome, 1040 - 500 - 8 - 20 = 512 is left.
double QuickLookViewController::maximumContentHeight(const QRectF &screen) const
{
    const auto anchor = anchorRectOnScreen();
    if (!lockedPlacement_ || !anchor)
        return std::max(std::min(0.7 * screen.height(), 720.0), minimumHeight);
    const QWidget *popover = window() != this ? window() : nullptr;
    // What the surrounding window adds to the content's height. It is right only while
    // contentSize_ still describes the size on show, so updateContentSize must clamp before it
    // assigns the new size.
    const double chrome = popover ? std::max(popover->height() - contentSize_.height(), 0.0) : 0.0;
    const QRectF a(*anchor);
    // Widget y grows downwards: the room below runs from the anchor's bottom to the screen's.
    const double room = *lockedPlacement_ == ResizeHandlePlacement::bottomTrailing ? screen.bottom() - a.bottom()
                                                                                   : a.top() - screen.top();
    return std::max(room - 8 - chrome, minimumHeight);
}

void QuickLookViewController::updateContentSize(QSizeF requested)
{
    // The side has to be known before clamping, or the limit would ignore the room beside the
    // anchor.
    resolveInitialResizeBehaviorIfNeeded();
    const QSizeF size = clampedContentSize(requested);
    if (size == contentSize_)
        return;
    // Stored before the resize and the callback, so that code running from either reads the new
    // size. During a drag this path, including the write to the settings, runs for each step that
    // changes the clamped size.
    contentSize_ = size;
    setFixedSize(size.toSize());
    lastUsedContentSize() = size;
    persistContentSize(size);
    if (callbacks_.onResize)
        callbacks_.onResize(size);
}

std::optional<QSizeF> QuickLookViewController::restoredContentSize()
{
    const QSettings settings;
    bool widthOK = false;
    bool heightOK = false;
    const double width = settings.value(widthKey).toDouble(&widthOK);
    const double height = settings.value(heightKey).toDouble(&heightOK);
    // A missing, non-numeric or too small value on either axis discards the pair. Sizes too large
    // are let through, because the first show clamps them.
    if (!widthOK || !heightOK || width < minimumWidth || height < minimumHeight)
        return std::nullopt;
    return QSizeF(width, height);
}

void QuickLookViewController::persistContentSize(QSizeF size)
{
    QSettings settings;
    settings.setValue(widthKey, size.width());
    settings.setValue(heightKey, size.height());
}

// The rectangle is in the view's own coordinates, and a null one means the whole view. May be
// called before or after showing; a later call moves the anchor used for the height limit but does
// not change a side already locked.
void QuickLookViewController::configureResizeBehavior(const QRect &rect, QWidget *view)
{
    positioningRect_ = rect;
    positioningView_ = view;
    resolveInitialResizeBehaviorIfNeeded();
}

std::optional<QRect> QuickLookViewController::anchorRectOnScreen() const
{
    if (!positioningView_ || !positioningView_->window())
        return std::nullopt;
    const QRect local = positioningRect_.isNull() ? positioningView_->rect() : positioningRect_;
    // Mapped on every call, so a view that has moved since opening gives its present position.
    return QRect(positioningView_->mapToGlobal(local.topLeft()), local.size());
}

void QuickLookViewController::resolveInitialResizeBehaviorIfNeeded()
{
    // Callers may try this at any time: it does nothing until both widgets are visible, and
    // nothing more once a side is locked. Keeping the side stops a growing popover from switching
    // to the other one.
    if (lockedPlacement_ || !isVisible() || !positioningView_ || !positioningView_->isVisible())
        return;
    const auto anchor = anchorRectOnScreen();
    if (!anchor)
        return;
    const QRect frame = window()->frameGeometry();
    // As QRectF, bottom() is top plus height, so edges that just touch compare as equal.
    const QRectF a(*anchor);
    const QRectF f(frame);
    // A popover from 330 to 495 over an anchor from 500 to 520 is topTrailing, as 495 <= 500. If
    // the two overlap vertically their centres decide, and equal centres count as topTrailing.
    if (f.bottom() <= a.top())
        lockedPlacement_ = ResizeHandlePlacement::topTrailing;
    else if (f.top() >= a.bottom())
        lockedPlacement_ = ResizeHandlePlacement::bottomTrailing;
    else
        lockedPlacement_ = f.center().y() <= a.center().y() ? ResizeHandlePlacement::topTrailing
                                                           : ResizeHandlePlacement::bottomTrailing;
    // The grip stays at the bottom-trailing corner, growing downwards, whatever the placement.
    resizeHandle_->verticalResizeDirection = -1;
}

void QuickLookViewController::updateResizeHandleVisibility()
{
    if (!resizeHandle_)
        return;
    // The grip is a sibling of the editor box and reaches past it, so moving onto it can end the
    // box's hover; its own flag keeps it shown. The drag test keeps it shown while the pointer is
    // outside both.
    resizeHandle_->setGripVisible(isEditorHovered_ || isResizeHandleHovered_ || resizeHandle_->isDragging());
}

} // namespace vorn
