#pragma once

#include "Views/Documents/TabContent/DocumentView/DocumentRow/FormattedPrimitive.h"

#include "Database/MongoFormattedFieldPayload.h"
#include "Database/QueryResult.h"

#include <QLabel>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QTextLayout;
class QVBoxLayout;

namespace vorn {

// A label of the tree that shows a soft gray tile while hovered.
class HoverTextLabel final : public QLabel {
    Q_OBJECT
public:
    HoverTextLabel(const QString &text, MongoFormattedColorToken colour, bool selectable, QWidget *parent = nullptr);
    ~HoverTextLabel() override;
    bool isHovered() const { return hovered_; }

    // Wraps at word boundaries and, for a word longer than the line, inside it, which a QLabel
    // cannot: the label then lays out, draws and selects its text itself.
    void setWrapsAnywhere();
    QString selectedText() const;
    void setSelection(int start, int length);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The text laid out in lines no wider than `width`; kept until the width, text or font changes.
    QTextLayout &wrappedLayout(int width) const;
    int positionAt(QPointF point) const;
    void copySelection(bool toSelectionClipboard) const;

    bool hovered_ = false;
    bool wrapsAnywhere_ = false;
    bool selectable_ = false;
    // Selection as anchor and caret; equal when nothing is selected.
    int anchor_ = 0;
    int caret_ = 0;
    mutable std::unique_ptr<QTextLayout> layout_;
    mutable int layoutWidth_ = -1;
    mutable QString layoutSource_;
    mutable double layoutHeight_ = 0;
    mutable QSize naturalSize_;
    mutable QString naturalSizeSource_;
};

// One plain row: "key:" and the value text in its colour, both selectable.
class KeyValueRow final : public QWidget {
    Q_OBJECT
public:
    KeyValueRow(const QString &key, const FormattedPrimitive &primitive, QWidget *parent = nullptr);
    HoverTextLabel *valueLabel() const { return value_; }

private:
    HoverTextLabel *value_;
};

// An embedded document or array: a header line that toggles the nested rows, which are made
// only when first expanded.
class ExpandableValueView final : public QWidget {
    Q_OBJECT
public:
    ExpandableValueView(const FormattedPrimitive &primitive, const QString &key,
                        std::optional<QList<MongoFormattedFieldPayload>> nestedFields, QWidget *parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void toggle();
    QWidget *header() const { return header_; }
    // The nested rows' container; null until first expanded.
    QWidget *nestedContainer() const { return nested_; }

private:
    QWidget *header_ = nullptr;
    QLabel *chevron_ = nullptr;
    QWidget *nested_ = nullptr;
    std::optional<QList<MongoFormattedFieldPayload>> nestedFields_;
    bool expanded_ = false;
};

// The row of one formatted field: expandable when its value is, else a plain row.
QWidget *makeRecursiveKeyValueRow(const MongoFormattedFieldPayload &field, const QString &key, QWidget *parent = nullptr);

// The read-only tree of a document row: the top-level keys sorted by code point (so upper-case
// keys come before "_id", which comes before lower-case ones), nested fields in stored order.
class DocumentKeyValueList final : public QWidget {
    Q_OBJECT
public:
    explicit DocumentKeyValueList(const QueryRow &document, QWidget *parent = nullptr);

    // The row's keys in display order.
    static QStringList sortedKeys(const QueryRow &document);
    // The colour of a cell that carries no payload, by its data type.
    static MongoFormattedColorToken colorToken(const QString &typeName);
};

} // namespace vorn
