#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace vorn {

// The small pop-up selector of the block panels: a rounded, bordered field showing a
// placeholder or the chosen title with a down chevron, highlighted under the pointer; a press
// opens a plain menu of its strings. It reports the chosen string; its owner gives it meaning.
class StyledDropdown final : public QWidget {
    Q_OBJECT
public:
    static constexpr int controlHeight = 28;
    static constexpr double menuVerticalOffset = 6;

    StyledDropdown(QString placeholder, std::function<void(const QString &)> onSelect, QWidget *parent = nullptr);

    // Replaces the items; a selected title missing from them is cleared.
    void setItems(QStringList items);
    const QStringList &items() const { return items_; }
    // Shows `title` as chosen (it need not be an item); onSelect is not called.
    void selectItem(const QString &title);
    const std::optional<QString> &selectedTitle() const { return selectedTitle_; }

    // A disabled control shows at half opacity, neither highlights nor opens.
    void setControlEnabled(bool enabled);
    bool isControlEnabled() const { return controlEnabled_; }

    bool isHovering() const { return isHovering_; }
    // The label's text: the selected title, else the placeholder.
    QString labelText() const;
    // The menu while it is open.
    QMenu *openMenu() const;

    // The longest prefix of `title` (whole graphemes) that fits `maxWidth` in `font` once "…"
    // follows it; the title itself when it fits; "…" alone when nothing else does.
    static QString truncatedMenuTitle(const QString &title, double maxWidth, const QFont &font);
    // The font menus use.
    static QFont menuFont();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setHovering(bool hovering);
    void refreshHover();
    void appearanceChanged();
    void menuItemSelected(const QString &title);

    QString placeholder_;
    std::function<void(const QString &)> onSelect_;
    QStringList items_;
    std::optional<QString> selectedTitle_;
    bool controlEnabled_ = true;
    bool isHovering_ = false;
    QColor borderColor_;
    // Taken when the highlight is applied; kept until the next hover change.
    QColor hoverColor_;
    QPointer<QMenu> menu_;
};

} // namespace vorn
