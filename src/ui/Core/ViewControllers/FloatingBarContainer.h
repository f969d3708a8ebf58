#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include <QVariantAnimation>

namespace vorn {

class DatabaseTab;
class FloatingActionBar;
class TableDataController;

// The table tab's floating action bar joined to the tab's data controller: it keeps the bar's
// inputs current and turns the bar's requests into loads, edits and commits. It spans the
// host's content area, but only the bar's own rectangle takes the mouse, so the grid or schema
// view beneath stays usable. Main thread.
class FloatingBarContainer final : public QWidget {
    Q_OBJECT
public:
    FloatingBarContainer(std::shared_ptr<TableDataController> dataController, std::shared_ptr<DatabaseTab> tab,
                         QWidget *parent = nullptr);
    ~FloatingBarContainer() override;

    FloatingActionBar *bar() const { return bar_; }

    // Fades the bar in (with a short upward slide unless motion is reduced).
    void playEntranceAnimation(bool reduceMotion);
    bool isAnimatingEntrance() const { return entrance_ != nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateInputs();
    void updateMask();

    std::shared_ptr<TableDataController> dataController_;
    std::shared_ptr<DatabaseTab> tab_;
    FloatingActionBar *bar_;
    QPointer<QVariantAnimation> entrance_;
};

} // namespace vorn
