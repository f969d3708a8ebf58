/*
 * Lays out a one-line hint from two labels with a key cap between them and keeps the labels'
 * colour in step with the app's appearance. The constructor builds the parts and colours them
 * through applyColours, which runs again on the appearance notification, while text() puts the
 * same sentence together from the labels and the stored cap text.
 */
#include "Views/Notebook/Query/QueryEmptyStateView.h"

#include "Platform/NotificationCenter.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"
#include "Views/Documents/TabContent/SQLEditor/KeyCapLabel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vorn {

QueryEmptyStateView::QueryEmptyStateView(std::optional<DatabaseType> databaseType, QWidget *parent) : QWidget(parent)
{
    // An unset type compares unequal to convex, so a block without a database type gets the SQL
    // wording.
    const bool convex = databaseType == DatabaseType::convex;
    start_ = new QLabel(convex ? tr("Write a query and press") : tr("Write a SQL query and press"), this);
    // Kept as a member because text() needs it, while the cap widget is only a local here.
    cap_ = KeyCapLabel::text(KeyCommand::runQuery);
    auto *cap = new KeyCapLabel(cap_, QMarginsF(6, 2, 6, 2), this);
    end_ = new QLabel(tr("to execute"), this);
    for (QLabel *label : {start_, end_})
        label->setFont(TextStyles::font(TextStyle::body));
    applyColours();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const auto &) { applyColours(); });
    auto *row = new QHBoxLayout(this);
    row->setSpacing(4);
    // This stretch and its twin at the end share the spare width equally, which centres the group.
    row->addStretch(1);
    row->addWidget(start_, 0, Qt::AlignVCenter);
    row->addWidget(cap, 0, Qt::AlignVCenter);
    row->addWidget(end_, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

void QueryEmptyStateView::applyColours()
{
    const QColor secondary = Palette::withOpacity(Palette::shared().color(NamedColor::secondaryLabel), 0.7);
    for (QLabel *label : {start_, end_}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondary);
        label->setPalette(palette);
    }
}

QString QueryEmptyStateView::text() const
{
    return start_->text() + QLatin1Char(' ') + cap_ + QLatin1Char(' ') + end_->text();
}

} // namespace vorn
