#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace vorn {

// One row of the empty state's lists: an icon, the name, the schema when there is one, and the
// type on a badge. Hovered or keyboard-active rows get a soft fill; a release inside the row
// runs its action, so a press dragged off the row cancels.
class ClickableRowView final : public QWidget {
    Q_OBJECT
public:
    ClickableRowView(QString name, QString type, std::optional<QString> schema, bool isActive,
                     std::function<void()> action, QWidget *parent = nullptr);

    static constexpr int rowHeight = 38;

    bool isHovering() const { return isHovering_; }
    void setHovering(bool hovering);
    bool isActive() const { return isActive_; }
    void setActive(bool active);

    const QString &name() const { return name_; }
    const std::optional<QString> &schema() const { return schema_; }
    // The type capitalised as the badge shows it: "table" as Table, "BASE TABLE" as Base Table.
    QString badgeText() const;
    static QString capitalized(const QString &type);
    // max(35, the badge text's width rounded up + 16).
    int badgeWidth() const;
    QString iconName() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString name_;
    QString type_;
    std::optional<QString> schema_;
    std::function<void()> action_;
    bool isHovering_ = false;
    bool isActive_ = false;
};

} // namespace vorn
