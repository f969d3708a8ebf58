#pragma once

#include "Models/ConnectionStatus.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QVariantAnimation;

namespace vorn {

class ConnectionInstance;
class SidebarViewModel;

// The 26-point chrome buttons of the name header: a secondary symbol over a 26-point tile
// that shows while hovered.
class SidebarChromeButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarChromeButton(QWidget *parent = nullptr);
    void setSymbolName(const QString &name);
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString symbolName_;
    bool isHovering_ = false;
};

// The top of a connection sidebar: the engine logo on its tile, the connection's name and a
// live status line, the search and create-table buttons; a click elsewhere opens the details
// popover (disconnect, reconnect, edit). Follows the name, engine and status. Main thread only.
class ConnectionNameHeaderView final : public QWidget {
    Q_OBJECT
public:
    ConnectionNameHeaderView(std::shared_ptr<ConnectionInstance> instance, SidebarViewModel *viewModel, QWidget *parent = nullptr);
    ~ConnectionNameHeaderView() override;

    // The status line of each status: word, symbol, colour, whether the symbol turns.
    struct StatusLook {
        QString text;
        QString symbol;
        QColor color;
        bool rotates = false;
    };
    static StatusLook statusLook(ConnectionStatus status);

    QString nameText() const;
    QString statusText() const;
    bool isStatusRotating() const;
    SidebarChromeButton *searchButton() const { return searchButton_; }
    SidebarChromeButton *plusButton() const { return plusButton_; }
    QWidget *connectionDetailsPopover() const { return connectionDetailsPopover_; }
    QWidget *createTablePopover() const { return createTablePopover_; }
    bool isHovering() const { return isHovering_; }
    double hoverBackgroundAlpha() const;

    void refreshStatus();
    void presentEditConfirmationAlert();
    void presentEditSheet();
    void showConnectionDetailsPopover();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refreshAll();
    void refreshName();
    void searchButtonTapped();
    void showCreateTablePopover();
    void handleCollectionCreated(const QString &name);
    void handleEditRequested();
    void setHovering(bool hovering);
    void closeDetailsPopover();

    std::shared_ptr<ConnectionInstance> instance_;
    QPointer<SidebarViewModel> viewModel_;
    QWidget *iconContainer_ = nullptr;
    QLabel *nameLabel_ = nullptr;
    QWidget *statusIconView_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    SidebarChromeButton *searchButton_ = nullptr;
    SidebarChromeButton *plusButton_ = nullptr;
    QVariantAnimation *rotation_ = nullptr;
    bool isHovering_ = false;
    QPointer<QWidget> connectionDetailsPopover_;
    QPointer<QWidget> createTablePopover_;
};

} // namespace vorn
