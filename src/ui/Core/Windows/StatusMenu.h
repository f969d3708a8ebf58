#pragma once

#include <QMenu>

class QAction;

namespace vorn {

// The status-bar menu as this process draws it: an entry that carries a subtitle shows it on a
// second line in the small secondary style, and a section header shows in the header style.
// The actions' own texts stay one-line labels, which is what hosts that draw the menu
// themselves (over D-Bus) show.
class StatusMenu final : public QMenu {
    Q_OBJECT
public:
    explicit StatusMenu(const QString &title = QString(), QWidget *parent = nullptr);

    // Gives `action` the two-line look: `title` above `subtitle`.
    static void setTwoLines(QAction *action, const QString &title, const QString &subtitle);
    // Gives `action` the section header look (it should also be disabled).
    static void setSectionHeader(QAction *action);

    static QFont titleFont();
    static QFont subtitleFont();
    static QFont headerFont();

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

} // namespace vorn
