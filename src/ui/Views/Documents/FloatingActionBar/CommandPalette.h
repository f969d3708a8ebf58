#pragma once

#include "Core/KeyDownMonitor.h"
#include "Protocols/DatabaseWrapper.h"
#include "Shared/StyledButton.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace vorn {

class ConnectionInstance;

// Quick open of a table tab: the search row in place of the mode bar. Its text is the host's;
// Escape empties it, or with an empty text leaves the palette when the back action is enabled.
class CommandPalette final : public QWidget {
    Q_OBJECT
public:
    class CollectionsList;

    struct Inputs {
        std::function<QString()> searchText;
        std::function<void(const QString &)> setSearchText;
        std::function<void()> onBack;
        bool isBackButtonEnabled = true;
    };

    explicit CommandPalette(Inputs inputs, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return field_; }
    StyledButton *clearButton() const { return clear_; }
    // The host's text changed.
    void searchTextDidChange();
    void focusSearchField();
    void escape();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Inputs inputs_;
    QLineEdit *field_;
    StyledButton *clear_;
};

// The matches above the bar while quick open is shown: the items the connection holds for the
// connected database whose names contain the text (case and marks ignored), in stored order.
// Return opens the active item, Up and Down move it; a table, view or collection opens as a
// table tab, a PostgreSQL function or procedure in the function editor once its definition has
// arrived. The keys act only for its own window, while that window is active and its tab is
// the selected one.
class CommandPalette::CollectionsList final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<ConnectionInstance> instance;
        QUuid tabID;
        std::function<QString()> searchText;
        std::function<void(const QString &)> setSearchText;
        std::function<void()> onBack;
    };

    static constexpr int rowHeight = 37;
    static constexpr int maximumListHeight = 320;

    explicit CollectionsList(Inputs inputs, QWidget *parent = nullptr);
    ~CollectionsList() override;

    // The localized standard containment test: decomposed, marks dropped, case folded.
    static bool matches(const QString &name, const QString &text);

    QList<CollectionHandle> filteredCollections() const;
    void selectActiveItem();
    void openFunction(const QString &name, const QString &oid, const std::optional<QString> &schema);
    bool isKeyboardEventForHostingWindow(const QKeyEvent &event, QObject *target) const;
    void moveUp();
    void moveDown();
    void resetActiveIndex();

    qsizetype activeIndex() const { return activeIndex_; }
    std::optional<qsizetype> hoveredIndex() const { return hoveredIndex_; }
    bool isMonitoring() const { return monitor_ != nullptr; }
    QScrollArea *scrollArea() const { return scroll_; }
    QList<QWidget *> rows() const { return rows_; }
    // The host's text changed, or the connection's items did.
    void reload(bool resetActive);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Row;
    void rebuildRows();
    void updateMonitor();
    bool handleKey(const QKeyEvent &event, QObject *target);
    void scrollToActiveIndex();
    void repaintRows();

    Inputs inputs_;
    QScrollArea *scroll_;
    QWidget *content_;
    QVBoxLayout *rowsLayout_;
    QList<QWidget *> rows_;
    QList<CollectionHandle> shown_;
    qsizetype activeIndex_ = 0;
    std::optional<qsizetype> hoveredIndex_;
    std::unique_ptr<KeyDownMonitor> monitor_;
};

} // namespace vorn
