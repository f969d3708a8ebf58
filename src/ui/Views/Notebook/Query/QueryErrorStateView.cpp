/*
 * Shows a failure as an icon, a title and a wrapping message, pinned to the top of the space it is
 * given. The constructor builds the labels first and then calls applyColours, which needs all
 * three to exist and runs again on the appearance notification. The message label is the only
 * store of the text, so message() and setMessage() go straight to it.
 */
#include "Views/Notebook/Query/QueryErrorStateView.h"

#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vorn {

QueryErrorStateView::QueryErrorStateView(QString message, QWidget *parent) : QWidget(parent)
{
    icon_ = new QLabel(this);
    icon_->setContentsMargins(0, 1, 0, 0);
    title_ = new QLabel(tr("Error:"), this);
    title_->setFont(TextStyles::systemFont(13, QFont::Medium));
    message_ = new QLabel(std::move(message), this);
    // Without this, QLabel's automatic detection could take a message containing tags for rich
    // text and hide part of it.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    // Lets the user select the message with the mouse to copy it.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setFont(TextStyles::systemFont(12));
    applyColours();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const auto &) { applyColours(); });

    auto *texts = new QHBoxLayout;
    texts->addWidget(title_, 0, Qt::AlignTop);
    texts->addWidget(message_, 1);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row);
    // Takes up the height left over, so the row stays at the top instead of being spread over the
    // area.
    column->addStretch(1);
}

void QueryErrorStateView::applyColours()
{
    const Palette &palette = Palette::shared();
    const QColor red = palette.color(NamedColor::systemRed);
    // The colour is drawn into the pixmap, so a palette change alone would not reach it and the
    // icon is rendered again.
    icon_->setPixmap(Symbol("exclamationmark.triangle.fill").pixmap(QSize(14, 14), red, devicePixelRatioF()));
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, red);
    title_->setPalette(titlePalette);
    QPalette messagePalette = message_->palette();
    messagePalette.setColor(QPalette::WindowText, palette.color(NamedColor::secondaryLabel));
    message_->setPalette(messagePalette);
}

QString QueryErrorStateView::message() const
{
    return message_->text();
}

void QueryErrorStateView::setMessage(const QString &message)
{
    message_->setText(message);
}

} // namespace vorn
