#pragma once

#include "Models/DatabaseType.h"
#include "Views/Notebook/NotebookDataController.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

class Connection;

// One row of the sources popover: an icon and a name that highlight under the pointer and act
// on mouse-down.
class SourceMenuRow : public QWidget {
    Q_OBJECT
public:
    QString title() const { return title_; }
    bool isHovering() const { return isHovering_; }
    QSize sizeHint() const override;

protected:
    SourceMenuRow(QString title, std::function<void()> action, QWidget *parent);
    virtual void paintIcon(QPainter &painter, const QRectF &rect) const = 0;

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString title_;
    std::function<void()> action_;
    bool isHovering_ = false;
    QColor hoverColor_;
};

// A saved connection: its engine's logo and its name.
class ConnectionMenuItem final : public SourceMenuRow {
    Q_OBJECT
public:
    ConnectionMenuItem(const Connection &connection, std::function<void()> action, QWidget *parent = nullptr);

protected:
    void paintIcon(QPainter &painter, const QRectF &rect) const override;

private:
    DatabaseType databaseType_;
};

// A query block's output: a table symbol and the output's name.
class QuerySourceMenuItem final : public SourceMenuRow {
    Q_OBJECT
public:
    QuerySourceMenuItem(const QString &outputName, std::function<void()> action, QWidget *parent = nullptr);

protected:
    void paintIcon(QPainter &painter, const QRectF &rect) const override;
};

// The query outputs a source list opening now shows: an edit still in progress (an output name
// being typed) is ended first, so that the list holds what was typed.
std::vector<NotebookDataController::QueryDataSource>
queryDataSourcesNow(const std::function<std::vector<NotebookDataController::QueryDataSource>()> &provider);

// The popover's content: "QUERY OUTPUTS" and their rows, then the connections (headed
// "CONNECTIONS" only below query outputs); 220 wide, growing with its rows.
class SourceConnectionsPopoverController final : public QWidget {
    Q_OBJECT
public:
    using QueryDataSource = NotebookDataController::QueryDataSource;
    static constexpr int popoverWidth = 220;

    SourceConnectionsPopoverController(std::vector<std::shared_ptr<Connection>> connections,
                                       std::vector<QueryDataSource> queryDataSources,
                                       std::function<void(std::shared_ptr<Connection>)> onSelect,
                                       std::function<void(QueryDataSource)> onSelectQuerySource, QWidget *parent = nullptr);

    static QWidget *makeSectionHeader(const QString &title, QWidget *parent);
};

// The data-source selector of a block: a small label with the source's icon and a chevron;
// a press opens (or, when open, closes) a popover of the query outputs and saved connections.
// Picking one closes the popover, then hands the choice to the host, which shows it with
// updateLabel.
class SourceDropdownButton final : public QWidget {
    Q_OBJECT
public:
    using QueryDataSource = NotebookDataController::QueryDataSource;

    SourceDropdownButton(std::vector<std::shared_ptr<Connection>> connections,
                         std::function<std::vector<QueryDataSource>()> queryDataSourcesProvider,
                         std::function<void(std::shared_ptr<Connection>)> onSelect,
                         std::function<void(QueryDataSource)> onSelectQuerySource = {}, QWidget *parent = nullptr);
    ~SourceDropdownButton() override;

    // Shows `text` with the engine logo `iconName` names (DatabaseType's icon name), else the
    // symbol `systemSymbol`, else no icon. A name no logo has still keeps the icon's room.
    void updateLabel(const QString &text, const std::optional<QString> &iconName = {},
                     const std::optional<QString> &systemSymbol = {});

    QString labelText() const { return text_; }
    bool isIconVisible() const { return iconVisible_; }
    // The label's leading edge: after the icon while it shows, else 6 from the leading edge.
    double labelLeading() const;

    // Hosts disable it while a connection is being opened: it then ignores presses and shows
    // no highlight.
    void setButtonEnabled(bool enabled);
    bool isButtonEnabled() const { return buttonEnabled_; }
    bool isHovering() const { return isHovering_; }

    // The open popover, if any.
    QWidget *popover() const { return popover_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void openPopover();
    void closePopover();
    void setHovering(bool hovering);
    void refreshHover();

    std::vector<std::shared_ptr<Connection>> connections_;
    std::function<std::vector<QueryDataSource>()> queryDataSourcesProvider_;
    std::function<void(std::shared_ptr<Connection>)> onSelect_;
    std::function<void(QueryDataSource)> onSelectQuerySource_;
    QString text_;
    std::optional<QString> iconName_;
    std::optional<QString> systemSymbol_;
    bool iconVisible_ = false;
    bool buttonEnabled_ = true;
    bool isHovering_ = false;
    QColor hoverColor_;
    QPointer<QWidget> popover_;
};

} // namespace vorn
