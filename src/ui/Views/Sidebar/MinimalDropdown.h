#pragma once

#include <QString>
#include <QToolButton>

#include <functional>
#include <optional>

class QMenu;

namespace vorn {

// A borderless menu button: the value as 12-point text, an optional chevron symbol after it,
// and a soft rounded fill while hovered. Its menu is filled by its user.
class MinimalDropdown final : public QToolButton {
    Q_OBJECT
public:
    MinimalDropdown(QString selectedValue, std::optional<QString> chevron = QStringLiteral("chevron.down"), QWidget *parent = nullptr);

    const QString &selectedValue() const { return selectedValue_; }
    void setSelectedValue(const QString &value);
    const std::optional<QString> &chevron() const { return chevron_; }
    void setChevron(std::optional<QString> chevron);
    QMenu *dropdownMenu() const { return menu_; }
    // Adds `titles` to the menu as one exclusive set of checkable entries, `checked` marked;
    // choosing one calls `onChoose` with its title (also each entry's data).
    void addChoices(const QStringList &titles, const QString &checked, std::function<void(const QString &)> onChoose);
    bool isHovered() const { return isHovered_; }
    // The value as drawn at the current width: whole, or elided when the button is too narrow.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString selectedValue_;
    std::optional<QString> chevron_;
    QMenu *menu_;
    bool isHovered_ = false;
};

} // namespace vorn
