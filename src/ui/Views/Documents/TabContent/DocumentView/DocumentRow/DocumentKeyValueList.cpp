/*
 * Shows a document as rows of key and value sorted by key, with nested values that open in place.
 * DocumentKeyValueList makes each row through makeRecursiveKeyValueRow, and an expandable row
 * calls the same function for its children when first opened. The text sits in HoverTextLabel,
 * which for plain values replaces QLabel's layout, sizing, selection and painting with its own so
 * that long words can break. In that mode anchor_ and caret_ hold the selection, and wrappedLayout
 * supplies the line positions for height, pointer hits and drawing alike, so the three agree.
 */
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentKeyValueList.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include "Database/UnicodeText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

QFont monoFont()
{
    return TextStyles::monospacedFont(TextStyles::pointSize(TextStyle::body));
}

QHBoxLayout *row(QWidget *owner, int spacing, Qt::Alignment alignment)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(alignment);
    return layout;
}

// The header line of an expandable value: one hit area that toggles on a click.
class ExpandableHeaderLine final : public QWidget {
public:
    ExpandableHeaderLine(std::function<void()> onTap, QWidget *parent) : QWidget(parent), onTap_(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Moving off the line before letting go cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }
    // Accepting the press makes this widget receive the matching release; an ignored press would
    // pass to the parent and the toggle would never run.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    std::function<void()> onTap_;
};

} // namespace

HoverTextLabel::HoverTextLabel(const QString &text, MongoFormattedColorToken colour, bool selectable, QWidget *parent)
    : QLabel(text, parent)
{
    setFont(monoFont());
    setTextFormat(Qt::PlainText);
    // The 4 pixels on each side are not part of the text width, so the size methods below add or
    // subtract them.
    setContentsMargins(4, 0, 4, 0);
    Palette::setWidgetColor(this, {QPalette::WindowText, QPalette::Text}, [colour](bool dark) { return vorn::color(colour, dark); });
    if (selectable) {
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setCursor(Qt::IBeamCursor);
    }
}

// Defined here, where QTextLayout is a complete type, as deleting layout_ requires.
HoverTextLabel::~HoverTextLabel() = default;

// Switches the label for good to its own layout and selection; there is no way back.
void HoverTextLabel::setWrapsAnywhere()
{
    // A second run would read the interaction flags already cleared below and lose selectable_.
    if (wrapsAnywhere_)
        return;
    wrapsAnywhere_ = true;
    // Selection is the label's own from here on: QLabel's would lay the text out again with
    // word wrapping alone.
    selectable_ = textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
    setTextInteractionFlags(Qt::NoTextInteraction);
    // Set after the interaction flags, because changing those makes QLabel reset the focus policy.
    // Focus is what brings the copy and select-all keys here.
    setFocusPolicy(selectable_ ? Qt::ClickFocus : Qt::NoFocus);
    if (selectable_)
        setCursor(Qt::IBeamCursor);
    QSizePolicy policy = sizePolicy();
    // Makes the parent layout ask heightForWidth, without which a wrapped value would get the
    // height of its unwrapped hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    updateGeometry();
}

// Returns the lines for a width, laying them out again only when the width or text differs from
// the last call. The font is not compared, so changeEvent has to drop the layout when it changes.
QTextLayout &HoverTextLabel::wrappedLayout(int width) const
{
    // A label narrower than its margins would give zero or a negative width.
    width = std::max(1, width);
    if (layout_ && layoutWidth_ == width && layoutSource_ == text())
        return *layout_;
    layoutSource_ = text();
    layoutWidth_ = width;
    // One character for another, so positions in the layout are positions in the text.
    QString shown = layoutSource_;
    // QTextLayout breaks lines at the separator character, not at a newline.
    shown.replace(u'\n', QChar::LineSeparator);
    layout_ = std::make_unique<QTextLayout>(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    double y = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        // The width comes first: it decides which text falls on the line, and so the height added
        // below.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout_->endLayout();
    layoutHeight_ = y;
    return *layout_;
}

QSize HoverTextLabel::sizeHint() const
{
    if (!wrapsAnywhere_)
        return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    // The text unwrapped, its longest line as wide as it is; the layout gives it what fits.
    // Measured apart so the layout kept for drawing stays at the label's width.
    if (naturalSize_.isEmpty() || naturalSizeSource_ != text()) {
        naturalSizeSource_ = text();
        QString shown = naturalSizeSource_;
        shown.replace(u'\n', QChar::LineSeparator);
        QTextLayout unwrapped(shown, font());
        double widest = 0;
        double height = 0;
        unwrapped.beginLayout();
        for (QTextLine line = unwrapped.createLine(); line.isValid(); line = unwrapped.createLine()) {
            // Wide enough that in practice only the line separators end a line.
            line.setLineWidth(1e6);
            widest = std::max(widest, line.naturalTextWidth());
            height += line.height();
        }
        unwrapped.endLayout();
        // At least 1 wide and one line high, so an empty text still yields a size that isEmpty
        // does not reject and the cached value is used next time. A widest line of 120.3 is
        // rounded up to 121, and the margins make it 129.
        naturalSize_ = QSize(std::max(1, int(std::ceil(widest))), std::max(int(std::ceil(height)), QFontMetrics(font()).height()));
    }
    return naturalSize_.grownBy(margins);
}

QSize HoverTextLabel::minimumSizeHint() const
{
    if (!wrapsAnywhere_)
        return QLabel::minimumSizeHint();
    // Any width holds the text: a word longer than the line breaks inside.
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics(font());
    // One wide letter plus the margins, so a long value never forces the card to be wider.
    return {metrics.horizontalAdvance(QLatin1Char('W')) + margins.left() + margins.right(),
            metrics.height() + margins.top() + margins.bottom()};
}

bool HoverTextLabel::hasHeightForWidth() const
{
    return wrapsAnywhere_ || QLabel::hasHeightForWidth();
}

int HoverTextLabel::heightForWidth(int width) const
{
    if (!wrapsAnywhere_)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    // Called for layoutHeight_, which it leaves matching this width: a label 208 wide wraps its
    // text at 200.
    wrappedLayout(width - margins.left() - margins.right());
    return std::max(int(std::ceil(layoutHeight_)), QFontMetrics(font()).height()) + margins.top() + margins.bottom();
}

// Turns a point in the label's coordinates into a text position. The lines are stacked from 0
// without gaps, so the first one ending below the point is the right one; points above or below
// the text go to the first or last line, which lets a drag leave the label.
int HoverTextLabel::positionAt(QPointF point) const
{
    const QRect area = contentsRect();
    const QTextLayout &layout = wrappedLayout(area.width());
    const QPointF local = point - area.topLeft();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (local.y() < line.y() + line.height() || i == layout.lineCount() - 1)
            return line.xToCursor(local.x());
    }
    return 0;
}

QString HoverTextLabel::selectedText() const
{
    if (!wrapsAnywhere_)
        return QLabel::selectedText();
    // The caret may lie before the anchor after a drag to the left: anchor 7 and caret 3 give the
    // 4 characters from position 3.
    return text().mid(std::min(anchor_, caret_), std::abs(caret_ - anchor_));
}

void HoverTextLabel::setSelection(int start, int length)
{
    if (!wrapsAnywhere_) {
        QLabel::setSelection(start, length);
        return;
    }
    const int size = int(text().size());
    // Both ends are held inside the text: in a text of 10 characters, start 8 with length 5
    // selects 8 to 10.
    anchor_ = std::clamp(start, 0, size);
    caret_ = std::clamp(start + length, 0, size);
    update();
}

void HoverTextLabel::copySelection(bool toSelectionClipboard) const
{
    // With nothing selected the clipboard keeps what it had, so a plain click does not wipe it.
    const QString selected = selectedText();
    if (selected.isEmpty())
        return;
    QClipboard *clipboard = QApplication::clipboard();
    if (!toSelectionClipboard)
        clipboard->setText(selected);
    else if (clipboard->supportsSelection())
        clipboard->setText(selected, QClipboard::Selection);
}

void HoverTextLabel::paintEvent(QPaintEvent *event)
{
    // Drawn first to lie beneath the text. This painter ends with the block, before another one is
    // opened on the same widget below or in QLabel.
    if (hovered_) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(Palette::shared().color(NamedColor::systemGray), 0.2));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    if (!wrapsAnywhere_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    QList<QTextLayout::FormatRange> selections;
    // Equal ends mean no selection, only the place of the last click.
    if (anchor_ != caret_) {
        QTextLayout::FormatRange range;
        range.start = std::min(anchor_, caret_);
        range.length = std::abs(caret_ - anchor_);
        range.format.setBackground(palette().color(QPalette::Highlight));
        range.format.setForeground(palette().color(QPalette::HighlightedText));
        selections << range;
    }
    // Uses the same width and origin as positionAt, so the highlighted characters are those under
    // the pointer.
    wrappedLayout(area.width()).draw(&painter, area.topLeft(), selections);
}

void HoverTextLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Both cached measurements belong to the old font, and neither cache check would notice the
    // change.
    if (event->type() == QEvent::FontChange) {
        layout_.reset();
        naturalSize_ = QSize();
        updateGeometry();
    }
}

void HoverTextLabel::mousePressEvent(QMouseEvent *event)
{
    // A label in QLabel's own mode, or one without selection, leaves the mouse to the base class;
    // the other mouse handlers do the same.
    if (!wrapsAnywhere_ || !selectable_) {
        QLabel::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Both ends start at the pressed position, which drops the old selection; a drag then
        // moves the caret alone.
        anchor_ = caret_ = positionAt(event->position());
        update();
    }
    event->accept();
}

void HoverTextLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (!wrapsAnywhere_ || !selectable_) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    // A move event reports no single button, so the set of held buttons is tested.
    if (event->buttons() & Qt::LeftButton) {
        caret_ = positionAt(event->position());
        update();
    }
    event->accept();
}

void HoverTextLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!wrapsAnywhere_ || !selectable_) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // The end of a drag offers the text to the selection clipboard on platforms that have one; the
    // ordinary clipboard changes only on an explicit copy.
    if (event->button() == Qt::LeftButton)
        copySelection(true);
    event->accept();
}

void HoverTextLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!wrapsAnywhere_ || !selectable_ || event->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer.
    const int at = positionAt(event->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text());
    words.setPosition(at);
    // A position already at the start of a word stays; any other goes back to the previous
    // boundary. In "red fox", position 5 gives 4 to 7, and so does position 4.
    const int start = words.isAtBoundary() && words.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)
                          ? at
                          : std::max<qsizetype>(0, words.toPreviousBoundary());
    // Reset because the search backwards may have moved the finder.
    words.setPosition(at);
    const qsizetype end = words.toNextBoundary();
    anchor_ = start;
    // No further boundary is reported as -1, in which case the selection runs to the end of the
    // text.
    caret_ = end < 0 ? int(text().size()) : int(end);
    update();
    copySelection(true);
    event->accept();
}

void HoverTextLabel::keyPressEvent(QKeyEvent *event)
{
    if (wrapsAnywhere_ && selectable_) {
        if (event->matches(QKeySequence::Copy)) {
            copySelection(false);
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::SelectAll)) {
            setSelection(0, int(text().size()));
            event->accept();
            return;
        }
    }
    // Other keys, and labels in QLabel's own mode, are left to the base class.
    QLabel::keyPressEvent(event);
}

void HoverTextLabel::focusOutEvent(QFocusEvent *event)
{
    QLabel::focusOutEvent(event);
    // A selection lasts while the label has focus, and through its own context menu.
    if (wrapsAnywhere_ && event->reason() != Qt::PopupFocusReason && anchor_ != caret_) {
        anchor_ = caret_;
        update();
    }
}

void HoverTextLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (!wrapsAnywhere_ || !selectable_) {
        QLabel::contextMenuEvent(event);
        return;
    }
    // The menu can live on the stack because exec returns only once it has closed.
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy"), this, [this] { copySelection(false); });
    copy->setEnabled(anchor_ != caret_);
    menu.addAction(QStringLiteral("Select All"), this, [this] { setSelection(0, int(text().size())); });
    menu.exec(event->globalPos());
}

void HoverTextLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    // The flag limits repainting to real changes of the hover state.
    if (!hovered_) {
        hovered_ = true;
        update();
    }
}

void HoverTextLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    if (hovered_) {
        hovered_ = false;
        update();
    }
}

KeyValueRow::KeyValueRow(const QString &key, const FormattedPrimitive &primitive, QWidget *parent) : QWidget(parent)
{
    // Aligned left only: a layout aligned to the top would be as high as its one-line size
    // hint, cutting a wrapped value to its first line.
    auto *layout = row(this, 2, Qt::AlignLeft);
    layout->addWidget(new HoverTextLabel(key + QLatin1Char(':'), MongoFormattedColorToken::primary, true), 0, Qt::AlignTop);
    value_ = new HoverTextLabel(primitive.value, primitive.colorToken, true);
    // Must come before setWrapsAnywhere, which adds the height-for-width flag to the current
    // policy; setting the policy afterwards would clear that flag.
    value_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A long value without spaces (an id, a hash, base64) breaks inside to stay on the card.
    value_->setWrapsAnywhere();
    // The stretch of 1 gives the value all the width that the key leaves.
    layout->addWidget(value_, 1, Qt::AlignTop);
}

// Starts collapsed: the nested fields are stored as data and become widgets in toggle.
ExpandableValueView::ExpandableValueView(const FormattedPrimitive &primitive, const QString &key,
                                         std::optional<QList<MongoFormattedFieldPayload>> nestedFields, QWidget *parent)
    : QWidget(parent), nestedFields_(std::move(nestedFields))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    header_ = new ExpandableHeaderLine([this] { toggle(); }, this);
    auto *line = row(header_, 2, Qt::AlignLeft | Qt::AlignVCenter);
    chevron_ = new QLabel;
    chevron_->setContentsMargins(4, 0, 0, 0);
    Symbol("chevron.right").showIn(chevron_, QSize(10, 10), NamedColor::systemGray);
    line->addWidget(chevron_);
    line->addSpacing(2);
    // This label and the value's are not selectable, so QLabel ignores a press on them and it
    // reaches the header, which toggles.
    auto *keyLabel = new HoverTextLabel(key + QLatin1Char(':'), MongoFormattedColorToken::primary, false);
    keyLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    line->addWidget(keyLabel);
    line->addWidget(new HoverTextLabel(primitive.value, primitive.colorToken, false));
    line->addStretch(1);
    column->addWidget(header_);
}

void ExpandableValueView::toggle()
{
    expanded_ = !expanded_;
    const Symbol symbol = expanded_ ? Symbol("chevron.down") : Symbol("chevron.right");
    symbol.showIn(chevron_, QSize(10, 10), NamedColor::systemGray);
    // Runs at the first opening only. Later toggles just hide and show the same widgets, so
    // children that were open stay open. Without nested fields the chevron turns but nothing
    // appears.
    if (expanded_ && !nested_ && nestedFields_) {
        // Collapsed nodes build nothing of their children, so deep documents cost only what is open.
        nested_ = new QWidget(this);
        auto *rows = new QVBoxLayout(nested_);
        // The indent adds up through the nesting: rows two levels down start 32 pixels in.
        rows->setContentsMargins(16, 0, 0, 0);
        rows->setSpacing(2);
        for (const auto &field : *nestedFields_)
            rows->addWidget(makeRecursiveKeyValueRow(field, field.key));
        // The cast holds because the constructor installed a QVBoxLayout on this widget.
        static_cast<QVBoxLayout *>(layout())->addWidget(nested_);
    }
    if (nested_)
        nested_->setVisible(expanded_);
}

// Creates one level only, as an expandable row waits for its first opening to call this for its
// children; the recursion is therefore driven by clicks, not by the document's depth.
QWidget *makeRecursiveKeyValueRow(const MongoFormattedFieldPayload &field, const QString &key, QWidget *parent)
{
    const FormattedPrimitive primitive = FormattedPrimitive::of(field.formattedValue);
    if (primitive.isExpandable)
        return new ExpandableValueView(primitive, key, field.nestedFields, parent);
    return new KeyValueRow(key, primitive, parent);
}

QStringList DocumentKeyValueList::sortedKeys(const QueryRow &document)
{
    QStringList keys;
    for (auto it = document.begin(); it != document.end(); ++it) {
        // The entry under this key is left out of the rows, so it never appears as a field of the
        // document.
        if (it.key() != QueryResult::formattedDocumentKey())
            keys << it.key();
    }
    // The order comes from this sort alone, not from how the row iterates.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return UnicodeText::codePointLess(a, b); });
    return keys;
}

// Compares whole names without regard to case: "Int32" is blue, while "varchar(20)" matches
// nothing and gets the primary colour.
MongoFormattedColorToken DocumentKeyValueList::colorToken(const QString &typeName)
{
    const QString type = typeName.toLower();
    static const QStringList green{"string", "text", "varchar", "char", "bool", "boolean"};
    static const QStringList blue{"int", "int32", "int64", "integer", "double", "float", "number", "numeric", "decimal"};
    static const QStringList purple{"date", "timestamp", "datetime"};
    if (green.contains(type))
        return MongoFormattedColorToken::green;
    if (blue.contains(type))
        return MongoFormattedColorToken::blue;
    if (purple.contains(type))
        return MongoFormattedColorToken::purple;
    if (type == u"objectid")
        return MongoFormattedColorToken::orange;
    if (type == u"null")
        return MongoFormattedColorToken::gray;
    return MongoFormattedColorToken::primary;
}

DocumentKeyValueList::DocumentKeyValueList(const QueryRow &document, QWidget *parent) : QWidget(parent)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const QString &key : sortedKeys(document)) {
        const QueryRowInfo cell = document.value(key);
        // Both the metadata and its field payload may be absent; a cell with both is drawn from
        // the payload, which can be expandable.
        if (cell.metadata && cell.metadata->fieldPayload()) {
            rows->addWidget(makeRecursiveKeyValueRow(*cell.metadata->fieldPayload(), key));
            continue;
        }
        // The "_id" row: the bare identity text in its type's colour.
        const FormattedPrimitive primitive{.value = cell.value ? cell.value->description() : QStringLiteral("null"),
                                           .colorToken = colorToken(cell.dataType),
                                           .isExpandable = false,
                                           .type = cell.dataType};
        // A cell without a value reads "null" but keeps the colour of its type, so an empty "int"
        // is blue and only the type "null" is gray.
        rows->addWidget(new KeyValueRow(key, primitive));
    }
}

} // namespace vorn
