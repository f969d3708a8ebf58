#pragma once

#include "Views/Notebook/NotebookDataController.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace vorn {

class Connection;

// The start screen's picture: a faint circle around a small rising line chart with two axes,
// in colours of the application's appearance.
class NotebookArtworkView final : public QWidget {
    Q_OBJECT
public:
    explicit NotebookArtworkView(QWidget *parent = nullptr);

    struct Geometry {
        QPointF centre;
        double radius;
        // Axis corner and far ends, and the seven line points, in the widget's (y-down) frame.
        QPointF origin, xEnd, yEnd;
        QList<QPointF> points;
    };
    static Geometry geometry(const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The start screen's source picker: a bordered 32-high twin of the source dropdown that opens
// the same popover, with a spinner in the chevron's place while a connection opens.
class ConnectionPickerDropdown final : public QWidget {
    Q_OBJECT
public:
    using QueryDataSource = NotebookDataController::QueryDataSource;

    ConnectionPickerDropdown(std::vector<std::shared_ptr<Connection>> connections,
                             std::function<std::vector<QueryDataSource>()> queryDataSourcesProvider,
                             std::function<void(std::shared_ptr<Connection>)> onSelect,
                             std::function<void(QueryDataSource)> onSelectQuerySource = {}, QWidget *parent = nullptr);

    // A missing name or icon keeps the current one; once shown the icon stays.
    void setConnecting(bool isConnecting, const std::optional<QString> &name = {}, const std::optional<QString> &iconName = {});

    const QString &labelText() const { return text_; }
    bool isLabelPlaceholder() const { return placeholderColour_; }
    bool isIconVisible() const { return iconName_.has_value(); }
    bool isChevronVisible() const { return !connecting_; }
    bool isSpinnerVisible() const { return connecting_; }
    // The label's leading edge: 10 in, or 4 after the 14-wide icon.
    double labelLeading() const { return iconName_ ? 10 + 14 + 4 : 10; }
    QColor borderColor() const;
    QWidget *popover() const { return popover_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void openPopover();
    void closePopover();

    std::vector<std::shared_ptr<Connection>> connections_;
    std::function<std::vector<QueryDataSource>()> queryDataSourcesProvider_;
    std::function<void(std::shared_ptr<Connection>)> onSelect_;
    std::function<void(QueryDataSource)> onSelectQuerySource_;
    QString text_ = QStringLiteral("Choose a data source");
    bool placeholderColour_ = true;
    std::optional<QString> iconName_;
    bool connecting_ = false;
    bool isHovering_ = false;
    int spinnerAngle_ = 0;
    QTimer *spinnerTimer_;
    QPointer<QWidget> popover_;
};

} // namespace vorn
