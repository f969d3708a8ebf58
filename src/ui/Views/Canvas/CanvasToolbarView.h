#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QFrame;

namespace vorn {

class StyledButton;
class ThemedPillView;

class CanvasToolbarViewDelegate {
public:
    virtual ~CanvasToolbarViewDelegate() = default;
    virtual void toolbarDidSelectSchema(std::optional<QString> schema) = 0;
    virtual void toolbarDidTapResetLayout() = 0;
};

// The schema pill at the top left of the canvas: "Schema", the schema pop-up, a separator and
// "Reset Layout". It covers the canvas's top band but takes clicks only on the pill: a mask
// lets every other click through to the canvas beneath.
class CanvasToolbarView final : public QWidget {
    Q_OBJECT
public:
    explicit CanvasToolbarView(QWidget *parent = nullptr);

    CanvasToolbarViewDelegate *delegate = nullptr;

    void setSchemas(const QStringList &schemas, const std::optional<QString> &selected);
    // None while the pill is hidden.
    std::optional<QString> selectedSchema() const;

    ThemedPillView *pill() const { return pill_; }
    QComboBox *schemaPopup() const { return schemaPopup_; }
    StyledButton *resetLayoutButton() const { return resetLayoutButton_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void schemaChanged();
    void resetLayoutTapped();
    void placePill();

    ThemedPillView *pill_;
    QComboBox *schemaPopup_;
    QLabel *schemaLabel_;
    QFrame *separator_;
    StyledButton *resetLayoutButton_;
};

} // namespace vorn
