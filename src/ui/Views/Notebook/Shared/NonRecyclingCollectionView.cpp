/*
 * Keeps a vertical list of widgets in two matching orders: items_ holds the items alone, layout_
 * holds the optional header, the same items and a closing stretch. The item at position i
 * therefore lies at layout position i + 1 while there is a header. setItems builds on insertItem,
 * takeItem and moveItem and adds a map from key to widget, which itemForKey reads.
 */
#include "Views/Notebook/Shared/NonRecyclingCollectionView.h"

#include "Views/Notebook/Shared/ScrollerInset.h"

#include <QVBoxLayout>

namespace vorn {

NonRecyclingCollectionView::NonRecyclingCollectionView(QWidget *parent)
    : QScrollArea(parent), canvas_(new QWidget), layout_(new QVBoxLayout(canvas_))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The stretch stays last and takes up spare height, so a short list sits at the top.
    layout_->addStretch(1);
    setWidget(canvas_);
    // The list lies on its card: neither the viewport nor the canvas paints a background
    // (setWidget has just switched the canvas's on).
    canvas_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

QRect NonRecyclingCollectionView::visibleRect() const
{
    return canvas_->rect();
}

void NonRecyclingCollectionView::setHeaderView(QWidget *header)
{
    if (header_ == header)
        return;
    if (header_) {
        layout_->removeWidget(header_);
        // The old header is detached, not deleted, and belongs to the caller again.
        header_->setParent(nullptr);
    }
    header_ = header;
    if (header_)
        layout_->insertWidget(0, header_);
}

void NonRecyclingCollectionView::insertItem(int index, QWidget *item)
{
    // With three items, an index of 7 becomes 3, which appends ahead of the stretch.
    index = std::clamp(index, 0, count());
    items_.insert(items_.begin() + index, item);
    layout_->insertWidget(index + (header_ ? 1 : 0), item);
}

QWidget *NonRecyclingCollectionView::takeItem(int index)
{
    QWidget *item = items_.at(size_t(index));
    items_.erase(items_.begin() + index);
    layout_->removeWidget(item);
    item->setParent(nullptr);
    return item;
}

void NonRecyclingCollectionView::moveItem(int from, int to)
{
    if (from == to)
        return;
    QWidget *item = items_.at(size_t(from));
    items_.erase(items_.begin() + from);
    // Clamped after the removal: `to` is a place in the list without the item.
    to = std::clamp(to, 0, count());
    items_.insert(items_.begin() + to, item);
    layout_->removeWidget(item);
    layout_->insertWidget(to + (header_ ? 1 : 0), item); // the widget itself is kept
}

void NonRecyclingCollectionView::setItems(const std::vector<QUuid> &keys, const std::function<QWidget *(const QUuid &)> &makeItem)
{
    std::map<QUuid, QWidget *> kept;
    for (const QUuid &key : keys) {
        if (auto found = itemsByKey_.find(key); found != itemsByKey_.end())
            kept.insert(*found);
    }
    // takeItem leaves the map alone, so this loop can go on over it while widgets are deleted.
    for (const auto &[key, item] : itemsByKey_) {
        if (kept.count(key))
            continue;
        const auto at = std::find(items_.begin(), items_.end(), item);
        if (at != items_.end())
            delete takeItem(int(at - items_.begin()));
    }
    itemsByKey_ = std::move(kept);
    // With distinct keys, the places before index are already right, so a kept item is found at
    // index or later. Going from A, B, C to C, A, X deletes B, moves C to 0, finds A at 1 and
    // inserts X at 2.
    for (int index = 0; index < int(keys.size()); ++index) {
        const QUuid &key = keys[size_t(index)];
        if (auto found = itemsByKey_.find(key); found != itemsByKey_.end()) {
            const auto at = std::find(items_.begin(), items_.end(), found->second);
            moveItem(int(at - items_.begin()), index);
            continue;
        }
        QWidget *item = makeItem(key);
        itemsByKey_.emplace(key, item);
        insertItem(index, item);
    }
}

QWidget *NonRecyclingCollectionView::itemForKey(const QUuid &key) const
{
    const auto found = itemsByKey_.find(key);
    return found == itemsByKey_.end() ? nullptr : found->second;
}

void NonRecyclingCollectionView::setTopContentInset(int inset)
{
    QMargins margins = layout_->contentsMargins();
    margins.setTop(inset);
    layout_->setContentsMargins(margins);
    setTopScrollerInset(*this, inset);
}

int NonRecyclingCollectionView::topContentInset() const
{
    return layout_->contentsMargins().top();
}

} // namespace vorn
