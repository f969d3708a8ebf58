/*
 * Builds the widgets that show a reply's blocks: text, code, quote, rule, list and table. Text
 * goes through MarkdownInlineRenderer into a MarkdownTextField, while code and table cells are
 * shown plain. The update() methods take a block's new content and, for code that has grown or a
 * list with unchanged leading items, leave what is already laid out in place. Colours stored in
 * palettes, icons and rendered text are those of the moment they were set; the paintEvent()
 * methods ask the shared Palette again at each paint. HeightCachingVBoxLayout and showAddedViews()
 * keep the layout work of long replies down.
 */
#include "Views/Agent/Markdown/MarkdownBlockViews.h"

#include "Views/Agent/Markdown/MarkdownTextField.h"

#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vorn {

namespace {

// A size of zero keeps the application font's own size.
QFont systemFont(qreal pointSize = 0, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QFont smallSystemFont()
{
    QFont font = QApplication::font();
    // A 13-point application font gives 11. The floor of 1 is there because QFont refuses a point
    // size of zero or less.
    font.setPointSizeF(std::max<qreal>(1, font.pointSizeF() - 2));
    return font;
}

QFont smallMonospacedFont(QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size comes from the small system font, not from the fixed font's own default, so code
    // and table cells match the size of the code block's language label.
    font.setPointSizeF(smallSystemFont().pointSizeF());
    font.setWeight(weight);
    return font;
}

QColor named(NamedColor color)
{
    return Palette::shared().color(color);
}

// A label that keeps its whole text and shows it cut with an ellipsis when too narrow.
class ElidedLabel final : public QLabel {
public:
    ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent), fullText_(text)
    {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(0);
        // With the width ignored, a long text does not widen its column: the cells of a row share
        // the width by stretch alone, and this label cuts its text to its share.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setText(text);
    }

protected:
    // Selectable from the first time the pointer is over it: a selectable label keeps a text
    // document of its own, and the tables of a long reply hold hundreds of cells. It sizes and
    // draws the same either way.
    void enterEvent(QEnterEvent *event) override
    {
        if (!(textInteractionFlags() & Qt::TextSelectableByMouse))
            setTextInteractionFlags(Qt::TextSelectableByMouse);
        QLabel::enterEvent(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cut from fullText_ each time, as text() may already be a cut version; this way a label
        // that grows wider gets its text back. contentsRect() leaves out the margins: with the 8
        // pixels makeRow() sets on each side, a label 100 wide has 84 for its text.
        const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, std::max(0, contentsRect().width()));
        // setText() makes the parent's layout measure again, so it is skipped when the shown text
        // stays the same.
        if (shown != text())
            setText(shown);
    }

private:
    QString fullText_;
};

// A tool button drawn as its icon alone, never a panel, at the icon's size plus a small pad.
// Drawn directly rather than through a style sheet: a reply makes one per code block, and a
// style sheet on each makes them slow to create and show.
class IconOnlyButton final : public QToolButton {
public:
    using QToolButton::QToolButton;
    // A 16-pixel icon gives a 19-pixel button.
    QSize sizeHint() const override { return iconSize() + QSize(3, 3); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        icon().paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
};

} // namespace

// Looks the width up among those already measured, and measures it on a miss. The reference points
// into known_ and holds only until that list next changes, so the callers copy their one number
// out at once.
const HeightCachingVBoxLayout::Heights &HeightCachingVBoxLayout::heightsAt(int width) const
{
    for (const Heights &heights : known_) {
        if (heights.width == width)
            return heights;
    }
    // Three widths are remembered at most, and the one measured first makes room for a new one.
    if (known_.size() == 3)
        known_.remove(0);
    // The box layout's minimum asks this layout's height first: it finds it known.
    known_.append({width, QVBoxLayout::heightForWidth(width), -1});
    const int minimum = QVBoxLayout::minimumHeightForWidth(width);
    known_.last().minimum = minimum;
    return known_.last();
}

int HeightCachingVBoxLayout::heightForWidth(int width) const
{
    return heightsAt(width).height;
}

int HeightCachingVBoxLayout::minimumHeightForWidth(int width) const
{
    return heightsAt(width).minimum;
}

// Remembered heights hold only while the items keep their sizes. Kept past this call, they would
// give the layout the height of its old content.
void HeightCachingVBoxLayout::invalidate()
{
    known_.clear();
    QVBoxLayout::invalidate();
}

// Shows views just added to `layout` at the cost of one layout pass. `views` must already be in
// the layout; an empty list leaves the layout untouched.
void showAddedViews(QLayout *layout, const QList<QWidget *> &views)
{
    if (views.isEmpty())
        return;
    // Showing a child activates its parent's layout, which would lay out all rows again for each
    // new one. A disabled layout refuses to activate.
    layout->setEnabled(false);
    for (QWidget *view : views)
        view->show();
    layout->setEnabled(true);
    // Drops the sizes measured before the views were visible and asks for the one pass that was
    // held back.
    layout->invalidate();
}

// MARK: - Text block

MarkdownTextBlockView::HeadingFont MarkdownTextBlockView::headingStyle(int level)
{
    if (level == 1)
        return {24, QFont::Bold};
    if (level == 2)
        return {20, QFont::DemiBold};
    // Level 3 and any other level share this size. Level 0 means plain text, and
    // attributedString() handles it without coming here.
    return {16, QFont::DemiBold};
}

AttributedText MarkdownTextBlockView::attributedString(const QString &text, Style style)
{
    if (style.headingLevel == 0)
        return MarkdownInlineRenderer::render(text, systemFont(), named(NamedColor::label));
    const HeadingFont heading = headingStyle(style.headingLevel);
    return MarkdownInlineRenderer::render(text, systemFont(heading.pointSize, heading.weight), named(NamedColor::label));
}

MarkdownTextBlockView::MarkdownTextBlockView(const QString &text, Style style, QWidget *parent)
    : QWidget(parent), textField_(new MarkdownTextField(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(textField_);
    textField_->setAttributedText(attributedString(text, style));
}

void MarkdownTextBlockView::update(const QString &text, Style style)
{
    textField_->setAttributedText(attributedString(text, style));
    // The new text may need another height, so the parent's layout has to ask again.
    updateGeometry();
}

// MARK: - Code block

CodeBlockView::CodeBlockView(const QString &code, const QString &language, QWidget *parent)
    : QWidget(parent), headerView_(new QWidget(this)), languageLabel_(new QLabel(headerView_)),
      copyButton_(new IconOnlyButton(headerView_)), codeTextField_(new MarkdownTextField(this)), currentCode_(code)
{
    headerView_->setFixedHeight(32);
    auto *header = new QHBoxLayout(headerView_);
    header->setContentsMargins(12, 0, 8, 0);
    QFont labelFont = smallSystemFont();
    labelFont.setWeight(QFont::Medium);
    languageLabel_->setFont(labelFont);
    QPalette labelPalette = languageLabel_->palette();
    labelPalette.setColor(QPalette::WindowText, named(NamedColor::secondaryLabel));
    languageLabel_->setPalette(labelPalette);
    header->addWidget(languageLabel_, 0, Qt::AlignVCenter);
    header->addStretch();
    copyButton_->setAutoRaise(true);
    copyButton_->setToolTip(QStringLiteral("Copy code"));
    copyButton_->setAccessibleName(QStringLiteral("Copy code"));
    header->addWidget(copyButton_, 0, Qt::AlignVCenter);
    connect(copyButton_, &QToolButton::clicked, this, &CodeBlockView::copyCode);
    setCopyTint(named(NamedColor::secondaryLabel));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerView_);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 12);
    body->addWidget(codeTextField_);
    layout->addLayout(body);

    update(code, language);
    // The label's palette and the button's icon hold the colour they were given, so both are set
    // anew. The backgrounds need just a repaint, as paintEvent() looks their colours up.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this, [this](const auto &) {
        QPalette palette = languageLabel_->palette();
        palette.setColor(QPalette::WindowText, named(NamedColor::secondaryLabel));
        languageLabel_->setPalette(palette);
        setCopyTint(named(NamedColor::secondaryLabel));
        // Qualified because this class's own update(code, language) hides the QWidget one.
        QWidget::update();
    });
}

void CodeBlockView::update(const QString &code, const QString &language)
{
    languageLabel_->setText(language.isEmpty() ? QStringLiteral("code") : language);
    // The format takes part in the test below because text already in the field carries the format
    // it was added with: a new font or label colour sets the whole code again. With the format
    // unchanged, "int a" growing to "int ab;" appends "b;", while a change within the old text
    // replaces everything.
    QTextCharFormat format;
    format.setFont(smallMonospacedFont());
    format.setForeground(named(NamedColor::label));
    // Streamed code only grows: the new text is added at the end, so only its lines are laid out.
    if (format == codeFormat_ && code.startsWith(currentCode_))
        codeTextField_->appendPlainContent(QStringView(code).mid(currentCode_.size()), format);
    else
        codeTextField_->setPlainContent(code, format);
    // Stored after the comparison, which needs the previous code. copyCode() reads it too.
    currentCode_ = code;
    codeFormat_ = format;
    updateGeometry();
}

QString CodeBlockView::languageText() const
{
    return languageLabel_->text();
}

void CodeBlockView::setCopyTint(const QColor &tint)
{
    copyTint_ = tint;
    // Drawn once per tint, not once per code block of a reply. Main thread only.
    static QHash<QRgb, QIcon> icons;
    // rgba() includes the alpha, so tints that differ only in opacity get icons of their own.
    auto found = icons.find(tint.rgba());
    if (found == icons.end())
        found = icons.insert(tint.rgba(), Symbol("doc.on.doc").icon(tint));
    copyButton_->setIcon(*found);
}

void CodeBlockView::copyCode()
{
    QApplication::clipboard()->clear();
    // Copies the code as last given to the view, not what is selected in the text field.
    QApplication::clipboard()->setText(currentCode_);
    const QColor previous = copyTint_;
    setCopyTint(named(NamedColor::controlAccent));
    // Parented to the view, so a view that goes away takes the pending reset with it.
    QTimer::singleShot(500, this, [this, previous] { setCopyTint(previous); });
}

void CodeBlockView::paintEvent(QPaintEvent *)
{
    const bool dark = Palette::shared().isDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(clip, dark ? Palette::white(0.08) : Palette::black(0.04));
    // The header strip is a plain rectangle; the clip rounds its upper corners to match the box.
    // It is painted second, over the fill of the whole block.
    painter.setClipPath(clip);
    painter.fillRect(QRect(0, 0, width(), headerView_->height()), dark ? Palette::white(0.12) : Palette::black(0.06));
}

// MARK: - Block quote

AttributedText BlockquoteView::renderText(const QString &text)
{
    QFont font = systemFont();
    font.setItalic(true);
    return MarkdownInlineRenderer::render(text, font, named(NamedColor::secondaryLabel));
}

namespace {
class AccentBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(named(NamedColor::controlAccent), 0.5));
        // The radius is half the bar's width of 3, which makes its ends round.
        painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    }
};
} // namespace

BlockquoteView::BlockquoteView(const QString &text, QWidget *parent)
    : QWidget(parent), accentBar_(new AccentBar(this)), textField_(new MarkdownTextField(this))
{
    accentBar_->setFixedWidth(3);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *barColumn = new QVBoxLayout;
    // Leaves the bar 2 pixels short of the text at the top and at the bottom.
    barColumn->setContentsMargins(0, 2, 0, 2);
    barColumn->addWidget(accentBar_);
    layout->addLayout(barColumn);
    layout->addWidget(textField_, 1);
    textField_->setAttributedText(renderText(text));
    // The bar looks its colour up while painting, so a repaint is enough for it.
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const auto &) { accentBar_->update(); });
}

void BlockquoteView::update(const QString &text)
{
    textField_->setAttributedText(renderText(text));
    updateGeometry();
}

// MARK: - Rule

HorizontalRuleView::HorizontalRuleView(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Palette::repaintOnAppearanceChange(this);
}

void HorizontalRuleView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), named(NamedColor::separator));
}

// MARK: - List

MarkdownListView::MarkdownListView(const QList<ListItem> &items, bool ordered, QWidget *parent)
    : QWidget(parent), stack_(new QVBoxLayout(this)), isOrdered_(ordered)
{
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(4);
    buildItems(items, 0);
}

QString MarkdownListView::markerText(const ListItem &item, bool ordered, int position)
{
    // A task shows its box even in an ordered list; buildItems() still counts it, so a numbered
    // item after it skips that number.
    if (item.isTask)
        return item.isChecked ? QStringLiteral("☑") : QStringLiteral("☐");
    if (ordered)
        return QString::number(position) + u'.';
    return QStringLiteral("•");
}

// Takes the whole new list but makes rows only from index `from` on. The rows before it must
// already stand in rows_ and show the same items, as update() ensures; the constructor passes 0.
void MarkdownListView::buildItems(const QList<ListItem> &items, qsizetype from)
{
    items_ = items;
    renderedDark_ = Palette::shared().isDarkMode();
    QList<QWidget *> added;
    // Positions count from one: with two rows kept, the first new row is number 3.
    int position = int(from) + 1;
    for (const ListItem &item : items.mid(from)) {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *marker = new QLabel(markerText(item, isOrdered_, position++), row);
        marker->setFont(systemFont());
        QPalette palette = marker->palette();
        palette.setColor(QPalette::WindowText, named(NamedColor::secondaryLabel));
        marker->setPalette(palette);
        // Right-aligned in a column of fixed width, so "9." and "10." end at the same place and
        // the item texts start on one line.
        marker->setAlignment(Qt::AlignRight | Qt::AlignTop);
        marker->setFixedWidth(20);
        auto *text = new MarkdownTextField(row);
        text->setAttributedText(MarkdownInlineRenderer::render(item.text, systemFont(), named(NamedColor::label)));
        layout->addWidget(marker, 0, Qt::AlignTop);
        layout->addWidget(text, 1);
        stack_->addWidget(row);
        rows_.append(row);
        added.append(row);
    }
    showAddedViews(stack_, added);
}

void MarkdownListView::update(const QList<ListItem> &items, bool ordered)
{
    // A row whose item, numbering and appearance stay shows the same: a streamed list keeps
    // its rows and makes only the ones that changed at its end.
    qsizetype kept = 0;
    // Marker and text colours are fixed when a row is made, and the markers depend on the kind of
    // list. A change of either keeps no row and rebuilds them all.
    if (ordered == isOrdered_ && renderedDark_ == Palette::shared().isDarkMode()) {
        // Stops at the first difference. Going from a, b, c to a, b, cd, e keeps two rows; the
        // third is deleted, and two new ones are made, numbered 3 and 4.
        while (kept < rows_.size() && kept < items.size() && items_.at(kept) == items.at(kept))
            ++kept;
    }
    while (rows_.size() > kept) {
        QWidget *row = rows_.takeLast();
        stack_->removeWidget(row);
        // Takes the row's marker and text field with it, as they are its children.
        delete row;
    }
    isOrdered_ = ordered;
    // Comes after the old rows are gone: it appends to rows_, which then again has one row for
    // each entry of items_.
    buildItems(items, kept);
    updateGeometry();
}

QStringList MarkdownListView::markers() const
{
    QStringList result;
    for (QWidget *row : rows_)
        result.append(row->findChild<QLabel *>()->text());
    return result;
}

// buildItems() puts one field into each row, so the result follows the order of the items.
QList<MarkdownTextField *> MarkdownListView::itemFields() const
{
    QList<MarkdownTextField *> result;
    for (QWidget *row : rows_)
        result.append(row->findChild<MarkdownTextField *>());
    return result;
}

// MARK: - Table

MarkdownTableView::MarkdownTableView(const QStringList &headers, const QList<QStringList> &rows, QWidget *parent)
    : QWidget(parent), containerView_(new QWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(containerView_);
    auto *stack = new QVBoxLayout(containerView_);
    // One pixel is left free at each edge for the border that paintEvent() draws on the view
    // beneath; the filled separator would otherwise cover its ends.
    stack->setContentsMargins(1, 1, 1, 1);
    stack->setSpacing(0);
    buildTable(headers, rows, 0);
    Palette::repaintOnAppearanceChange(this);
}

void MarkdownTableView::buildTable(const QStringList &headers, const QList<QStringList> &rows, qsizetype from)
{
    // The constructor gives the container this box layout before its first call here, which the
    // cast relies on.
    auto *stack = static_cast<QVBoxLayout *>(containerView_->layout());
    QList<QWidget *> added;
    if (from == 0) {
        headers_ = headers;
        renderedDark_ = Palette::shared().isDarkMode();
        added.append(makeRow(headers, true));
        stack->addWidget(added.last());
        addSeparator(stack, added);
    }
    // Stored as given, before the cells are fitted to the header, because update() compares them
    // with rows in that same form.
    rows_ = rows;
    for (const QStringList &row : rows.mid(from)) {
        // Each row gets as many cells as the header so that the columns line up: under two headers
        // a row of three loses its last cell, and a row of one gains an empty one.
        QStringList cells = row.mid(0, headers.size());
        while (cells.size() < headers.size())
            cells.append(QString());
        added.append(makeRow(cells, false));
        stack->addWidget(added.last());
    }
    showAddedViews(stack, added);
}

void MarkdownTableView::addSeparator(QVBoxLayout *stack, QList<QWidget *> &added)
{
    auto *separator = new QWidget(containerView_);
    separator->setFixedHeight(1);
    // A plain widget paints no background by itself; without this the palette's colour would not
    // show.
    separator->setAutoFillBackground(true);
    QPalette palette = separator->palette();
    palette.setColor(QPalette::Window, named(NamedColor::separator));
    separator->setPalette(palette);
    stack->addWidget(separator);
    added.append(separator);
}

QWidget *MarkdownTableView::makeRow(const QStringList &cells, bool bold)
{
    // The cells take the row's colour; each cell is one label padded by its margins. Each label
    // is given the font itself: under the message list's style sheet a child does not inherit a
    // font set on its parent.
    auto *row = new QWidget(containerView_);
    const QFont font = smallMonospacedFont(bold ? QFont::DemiBold : QFont::Normal);
    QPalette palette = row->palette();
    palette.setColor(QPalette::WindowText, named(NamedColor::label));
    row->setPalette(palette);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<QLabel *> labels;
    for (const QString &cell : cells) {
        auto *label = new ElidedLabel(cell, row);
        label->setFont(font);
        label->setContentsMargins(8, 4, 8, 4);
        layout->addWidget(label, 1);  // equal stretch: equally wide columns
        labels.append(label);
    }
    // One entry per row, in the order the rows are made, the header's included.
    cells_.append(labels);
    return row;
}

void MarkdownTableView::update(const QStringList &headers, const QList<QStringList> &rows)
{
    // With the same header and appearance the leading rows that stay are kept: a streamed
    // table only grows at its end.
    qsizetype kept = 0;
    if (headers == headers_ && renderedDark_ == Palette::shared().isDarkMode()) {
        while (kept < rows_.size() && kept < rows.size() && rows_.at(kept) == rows.at(kept))
            ++kept;
    } else {
        kept = -1;
    }
    // The header row and the separator come first, then one item per row.
    auto *stack = containerView_->layout();
    const int keepItems = kept < 0 ? 0 : int(kept) + 2;
    while (stack->count() > keepItems) {
        QLayoutItem *item = stack->takeAt(stack->count() - 1);
        // takeAt() hands over the layout item but leaves its widget alive under the container, so
        // each is deleted by itself, the widget first while the item can still name it.
        delete item->widget();
        delete item;
    }
    cells_.resize(kept < 0 ? 0 : kept + 1);
    buildTable(headers, rows, kept < 0 ? 0 : kept);
    updateGeometry();
}

void MarkdownTableView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(named(NamedColor::separator), 1));
    painter.setBrush(Qt::NoBrush);
    // The inset of half a pixel centres the one-pixel pen on the outermost pixels; drawn on the
    // bare rectangle, half of the line would fall outside the view.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace vorn
