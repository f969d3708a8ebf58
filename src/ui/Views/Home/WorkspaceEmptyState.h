#pragma once

#include "Models/DatabaseType.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>

namespace vorn {

// The filled capsule of the "New Connection" button: primary colour, dimmed to 0.88 on hover,
// shrinking to 0.97 while pressed.
class PillPrimaryButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PillPrimaryButton(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    bool isHovering() const { return isHovering_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool isHovering_ = false;
};

// What the workspace list shows when nothing is saved: five overlapping engine logos,
// "Connect your first database" and the "New Connection" button.
class WorkspaceEmptyState final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<DatabaseType, 5> supportedTypes{DatabaseType::postgres, DatabaseType::mysql, DatabaseType::sqlite,
                                                                DatabaseType::mongodb, DatabaseType::convex};

    explicit WorkspaceEmptyState(std::function<void()> onCreateConnection, QWidget *parent = nullptr);
    PillPrimaryButton *newConnectionButton() const { return button_; }

private:
    PillPrimaryButton *button_;
};

} // namespace vorn
