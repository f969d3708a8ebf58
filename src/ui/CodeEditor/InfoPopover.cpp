/*
 * Wraps a given widget in a padded, vertically scrolling popup of fixed size that follows the
 * light or dark appearance.
 */
#include "CodeEditor/InfoPopover.h"

#include "Shared/Palette.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace vorn {

InfoPopover::InfoPopover(QWidget *content, double width, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), content_(content)
{
    // Closing deletes the popup and the content with it, so it must be created on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    Palette::styleForAppearance(this, [this] { setPalette(Palette::widgetPalette(Palette::shared().isDarkMode())); });
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *padded = new QWidget;
    auto *inner = new QVBoxLayout(padded);
    inner->setContentsMargins(16, 16, 16, 16);
    inner->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    if (content_)
        inner->addWidget(content_, 0, Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(padded);
    box->addWidget(scroll);
    // A width of 300 gives a height of 330; content taller than that scrolls.
    setFixedSize(int(std::round(width)), int(std::round(1.1 * width)));
}

} // namespace vorn
