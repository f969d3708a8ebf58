#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentKeyValueList.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include "Database/UnicodeText.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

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
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }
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
    setContentsMargins(4, 0, 4, 0);
    Palette::setWidgetColor(this, {QPalette::WindowText, QPalette::Text}, [colour](bool dark) { return vorn::color(colour, dark); });
    if (selectable) {
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setCursor(Qt::IBeamCursor);
    }
}

void HoverTextLabel::paintEvent(QPaintEvent *event)
{
    if (hovered_) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(Palette::shared().color(NamedColor::systemGray), 0.2));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    QLabel::paintEvent(event);
}

void HoverTextLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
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
    auto *layout = row(this, 2, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(new HoverTextLabel(key + QLatin1Char(':'), MongoFormattedColorToken::primary, true), 0, Qt::AlignTop);
    value_ = new HoverTextLabel(primitive.value, primitive.colorToken, true);
    value_->setWordWrap(true);
    value_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(value_, 1, Qt::AlignTop);
}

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
    if (expanded_ && !nested_ && nestedFields_) {
        // Collapsed nodes build nothing of their children, so deep documents cost only what is open.
        nested_ = new QWidget(this);
        auto *rows = new QVBoxLayout(nested_);
        rows->setContentsMargins(16, 0, 0, 0);
        rows->setSpacing(2);
        for (const auto &field : *nestedFields_)
            rows->addWidget(makeRecursiveKeyValueRow(field, field.key));
        static_cast<QVBoxLayout *>(layout())->addWidget(nested_);
    }
    if (nested_)
        nested_->setVisible(expanded_);
}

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
        if (it.key() != QueryResult::formattedDocumentKey())
            keys << it.key();
    }
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return UnicodeText::codePointLess(a, b); });
    return keys;
}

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
        if (cell.metadata && cell.metadata->fieldPayload()) {
            rows->addWidget(makeRecursiveKeyValueRow(*cell.metadata->fieldPayload(), key));
            continue;
        }
        // The "_id" row: the bare identity text in its type's colour.
        const FormattedPrimitive primitive{.value = cell.value ? cell.value->description() : QStringLiteral("null"),
                                           .colorToken = colorToken(cell.dataType),
                                           .isExpandable = false,
                                           .type = cell.dataType};
        rows->addWidget(new KeyValueRow(key, primitive));
    }
}

} // namespace vorn
