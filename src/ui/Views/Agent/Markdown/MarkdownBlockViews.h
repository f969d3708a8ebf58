#pragma once

#include "Views/Agent/Markdown/MarkdownBlock.h"
#include "Views/Agent/Markdown/MarkdownInlineRenderer.h"

#include <QColor>
#include <QPointer>
#include <QVBoxLayout>
#include <QVarLengthArray>
#include <QTextCharFormat>
#include <QWidget>

class QLabel;
class QLayout;
class QToolButton;

namespace vorn {

// A vertical box layout that keeps its heights at the last few widths until it is invalidated.
// A scroll area asks for the height of its document at two widths (with and without its scroll
// bar), and a box layout remembers one: every block of a reply was measured again per ask.
class HeightCachingVBoxLayout final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    void invalidate() override;

private:
    struct Heights {
        int width;
        int height;
        int minimum;
    };
    const Heights &heightsAt(int width) const;
    mutable QVarLengthArray<Heights, 3> known_;
};

// Shows views just added to a layout together, with the layout held meanwhile. A child shown on
// its own makes every ancestor lay out at once; in a long reply that made each new block or
// row cost a layout of all the others.
void showAddedViews(QLayout *layout, const QList<QWidget *> &views);

class MarkdownTextField;

// A paragraph or a heading.
class MarkdownTextBlockView final : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int headingLevel = 0;  // 0: paragraph
        static Style paragraph() { return {}; }
        static Style heading(int level) { return {level}; }
    };
    struct HeadingFont {
        int pointSize;
        QFont::Weight weight;
    };

    MarkdownTextBlockView(const QString &text, Style style, QWidget *parent = nullptr);
    void update(const QString &text, Style style);
    using QWidget::update;

    static HeadingFont headingStyle(int level);
    static AttributedText attributedString(const QString &text, Style style);
    MarkdownTextField *textField() const { return textField_; }

private:
    MarkdownTextField *textField_;
};

// Fenced code with a header holding the language and a copy button.
class CodeBlockView final : public QWidget {
    Q_OBJECT
public:
    CodeBlockView(const QString &code, const QString &language, QWidget *parent = nullptr);
    void update(const QString &code, const QString &language);
    using QWidget::update;
    // Puts exactly the code on the clipboard; the button is accent-tinted for half a second.
    void copyCode();

    QString currentCode() const { return currentCode_; }
    QString languageText() const;
    QToolButton *copyButton() const { return copyButton_; }
    QColor copyTint() const { return copyTint_; }
    MarkdownTextField *codeTextField() const { return codeTextField_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setCopyTint(const QColor &tint);

    QWidget *headerView_;
    QLabel *languageLabel_;
    QToolButton *copyButton_;
    MarkdownTextField *codeTextField_;
    QString currentCode_;
    QColor copyTint_;
    QTextCharFormat codeFormat_;  // the format currentCode_ is shown in
};

// A quote with an accent bar; the text italic, in the secondary label colour.
class BlockquoteView final : public QWidget {
    Q_OBJECT
public:
    explicit BlockquoteView(const QString &text, QWidget *parent = nullptr);
    void update(const QString &text);
    using QWidget::update;
    static AttributedText renderText(const QString &text);
    MarkdownTextField *textField() const { return textField_; }

private:
    QWidget *accentBar_;
    MarkdownTextField *textField_;
};

// A one-pixel line in the separator colour.
class HorizontalRuleView final : public QWidget {
    Q_OBJECT
public:
    explicit HorizontalRuleView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Bullet, numbered and task lists. Numbers come from the position, never from the text.
class MarkdownListView final : public QWidget {
    Q_OBJECT
public:
    MarkdownListView(const QList<ListItem> &items, bool ordered, QWidget *parent = nullptr);
    void update(const QList<ListItem> &items, bool ordered);
    using QWidget::update;

    bool isOrdered() const { return isOrdered_; }
    // The marker text of each row, in order.
    QStringList markers() const;
    QList<MarkdownTextField *> itemFields() const;
    static QString markerText(const ListItem &item, bool ordered, int position);

private:
    // Makes the rows of items from `from` on; the rows before it are kept.
    void buildItems(const QList<ListItem> &items, qsizetype from);

    QVBoxLayout *stack_;
    bool isOrdered_;
    QList<QWidget *> rows_;
    QList<ListItem> items_;     // what the rows show
    bool renderedDark_ = false; // the appearance their colours are of
};

// A bordered table: a bold header row, a separator, then the rows, columns equally wide.
// Every row has exactly as many cells as the header: short rows are padded, long ones cut.
class MarkdownTableView final : public QWidget {
    Q_OBJECT
public:
    MarkdownTableView(const QStringList &headers, const QList<QStringList> &rows, QWidget *parent = nullptr);
    void update(const QStringList &headers, const QList<QStringList> &rows);
    using QWidget::update;

    // The cell labels row by row, the header row first.
    QList<QList<QLabel *>> cellLabels() const { return cells_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Makes the rows from `from` on, and the header row and separator when `from` is 0.
    void buildTable(const QStringList &headers, const QList<QStringList> &rows, qsizetype from);
    void addSeparator(QVBoxLayout *stack, QList<QWidget *> &added);
    QWidget *makeRow(const QStringList &cells, bool bold);

    QWidget *containerView_;
    QList<QList<QLabel *>> cells_;
    QStringList headers_;       // what the rows show
    QList<QStringList> rows_;
    bool renderedDark_ = false; // the appearance their colours are of
};

} // namespace vorn
