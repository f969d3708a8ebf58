#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QScrollArea>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace vorn {

class SettingsFormSection;

// The grouped form of the settings panes: sections one under the other, each an optional
// header over a rounded card of rows, in a scrolling area. Follows the appearance.
class SettingsForm final : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget *parent = nullptr);

    // A new section at the end; without a header when `header` is empty.
    SettingsFormSection *addSection(const QString &header = {});
    // Content below the sections (the pane's own rows outside any card).
    void addWidget(QWidget *widget);
    // Whether the form scrolls by itself; off, it takes its natural height.
    void setScrollingEnabled(bool enabled);

private:
    QWidget *content_;
    QVBoxLayout *layout_;
};

// One card of rows, separated by thin lines.
class SettingsFormSection final : public QFrame {
    Q_OBJECT
public:
    explicit SettingsFormSection(QWidget *parent = nullptr);

    void addRow(QWidget *row);
    // A row with `label` at its leading edge and `value` at its trailing edge.
    QWidget *addLabeledRow(const QString &label, QWidget *value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *rows_;
};

// The platform's switch: a checkable button drawn as a track with a knob.
class SettingsToggle final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsToggle(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vorn
