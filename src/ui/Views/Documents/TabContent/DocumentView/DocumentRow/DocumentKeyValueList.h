#pragma once

#include "Views/Documents/TabContent/DocumentView/DocumentRow/FormattedPrimitive.h"

#include "Database/MongoFormattedFieldPayload.h"
#include "Database/QueryResult.h"

#include <QLabel>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vorn {

// A label of the tree that shows a soft gray tile while hovered.
class HoverTextLabel final : public QLabel {
    Q_OBJECT
public:
    HoverTextLabel(const QString &text, MongoFormattedColorToken colour, bool selectable, QWidget *parent = nullptr);
    bool isHovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool hovered_ = false;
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
