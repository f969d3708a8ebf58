#pragma once

#include <QScrollArea>
#include <QUuid>

#include <functional>
#include <map>
#include <vector>

class QVBoxLayout;

namespace vorn {

// The scrolled list of a notebook or dashboard: a canvas that keeps one widget per block for
// as long as the block is listed, however far it lies out of sight, so that no item is ever
// discarded and made again while scrolling. An optional header sits above the items.
class NonRecyclingCollectionView final : public QScrollArea {
    Q_OBJECT
public:
    explicit NonRecyclingCollectionView(QWidget *parent = nullptr);

    QWidget *canvas() const { return canvas_; }
    // The whole canvas: every item counts as visible.
    QRect visibleRect() const;

    void setHeaderView(QWidget *header);
    QWidget *headerView() const { return header_; }

    int count() const { return int(items_.size()); }
    QWidget *item(int index) const { return items_.at(size_t(index)); }
    // The canvas takes the item.
    void insertItem(int index, QWidget *item);
    // Gives the item back to the caller, unparented.
    QWidget *takeItem(int index);
    void moveItem(int from, int to);

    // Shows one item per key in the keys' order: the widget of a key already shown is kept
    // (moved when its place changes), a new key gets `makeItem`'s widget, and the widget of a
    // key no longer given is deleted.
    void setItems(const std::vector<QUuid> &keys, const std::function<QWidget *(const QUuid &)> &makeItem);
    QWidget *itemForKey(const QUuid &key) const;

    // The canvas's top margin, for a toolbar that floats over the list.
    void setTopContentInset(int inset);
    int topContentInset() const;

private:
    QWidget *canvas_;
    QVBoxLayout *layout_;
    QWidget *header_ = nullptr;
    std::vector<QWidget *> items_;
    std::map<QUuid, QWidget *> itemsByKey_;
};

} // namespace vorn
