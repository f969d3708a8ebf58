#pragma once

#include "Models/DatabaseTab.h"
#include "Models/DatabaseType.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>

namespace vorn {

// The close button of a tab face: "xmark" over a rounded tile while hovered.
class TabCloseButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TabCloseButton(QWidget *parent);
    bool isHovering() const { return isHovering_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool isHovering_ = false;
};

// The visible face of one tab: icon, middle-truncated title, the "*" of a schema deviation, the
// close button and the hover highlight. The selected tab's raised shape reaches 10 points
// beyond the face on either side, so the row it sits in paints it (makeTabShapePath). Presses
// and drags anywhere but on the close button go on to the hosting DraggableTabWidget.
class TabButtonView final : public QWidget {
    Q_OBJECT
public:
    TabButtonView(std::shared_ptr<DatabaseTab> tab, bool isSelected, DatabaseType databaseType,
                  std::function<void()> onClose, QWidget *parent = nullptr);

    void setupSubviews();
    void updateVisuals();
    // Refreshes only when the selection, the title or the "*" mark changed.
    void update(std::shared_ptr<DatabaseTab> tab, bool isSelected, DatabaseType databaseType);
    void updateAppearance() { updateVisuals(); }

    bool isDragActive() const { return isDragActive_; }
    void setDragActive(bool active);

    const std::shared_ptr<DatabaseTab> &tab() const { return tab_; }
    bool isSelected() const { return isSelected_; }
    bool isHovering() const { return isHovering_; }
    QString shownTitle() const { return shownTitle_; }
    // The title as drawn: whole where it fits, elided in the middle only where it does not.
    QString drawnTitle() const;
    bool isDeviationShown() const { return deviationShown_; }
    QString iconName() const { return iconName_; }
    // Where the icon is drawn, in the face's coordinates.
    QRectF iconRect() const;
    TabCloseButton *closeButton() const { return closeButton_; }
    // How many times the face redrew its content from the tab.
    int visualsRefreshCount() const { return visualsRefreshCount_; }

    // The raised outline of a selected tab over `rect` (top-left origin): rounded top corners
    // and outward flares at the base, 10 points beyond either side.
    static QPainterPath makeTabShapePath(const QRectF &rect);
    // The selected fill and the shadow line of the raised shape in an appearance.
    static QColor selectedFill(bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutCloseButton();
    void fadeHover(bool in);

    std::shared_ptr<DatabaseTab> tab_;
    bool isSelected_;
    DatabaseType databaseType_;
    std::function<void()> onClose_;
    TabCloseButton *closeButton_ = nullptr;
    QString shownTitle_;
    QString iconName_;
    bool deviationShown_ = false;
    bool isHovering_ = false;
    bool isDragActive_ = false;
    double hoverOpacity_ = 0;
    QVariantAnimation hoverAnimation_;
    int visualsRefreshCount_ = 0;
};

} // namespace vorn
