/*
 * Joins a sidebar list to a detail area that shows one pane at a time. A picked row and navigateTo
 * both go through the view model's selectPane; its change signal moves the sidebar and replaces
 * the pane's view, and the caller's callback runs after that. Selecting the same pane again
 * reaches the callback but keeps the view. Sidebar rows follow the order of allCases, so a row
 * number is also an index into it.
 */
#include "Views/Settings/SettingsSplitViewController.h"

#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Utilities/NotificationNames.h"
#include "Shared/Symbol.h"
#include "Views/Settings/AboutSettingsView.h"
#include "Views/Settings/AccountSettingsView.h"
#include "Views/Settings/GeneralSettingsView.h"
#include "Views/Settings/KeymapSettingsView.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

namespace vorn {

QWidget *makeSettingsPaneView(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general: return new GeneralSettingsView;
    case SettingsPane::account: return new AccountSettingsView;
    case SettingsPane::keymap: return new KeymapSettingsView;
    case SettingsPane::about: return new AboutSettingsView;
    }
    // A value outside the enumeration still gets a widget, because showPane uses the result
    // without checking it.
    return new QWidget;
}

SettingsSplitViewController::SettingsSplitViewController(SettingsSidebarViewModel::PaneChange onPaneChange,
                                                         PaneFactory makePane, QWidget *parent)
    : QWidget(parent), makePane_(std::move(makePane)), sidebar_(new QListWidget(this)), detail_(new QWidget(this)),
      detailLayout_(new QVBoxLayout(detail_))
{
    setObjectName(QStringLiteral("SettingsSplitView"));
    if (!makePane_)
        makePane_ = &makeSettingsPaneView;
    viewModel_.setOnPaneChange([onPaneChange = std::move(onPaneChange)](SettingsPane pane, bool isUserSelection) {
        // The wrapping lambda is never empty, so the view model's own check passes even when the
        // caller gave no callback; the check has to be made again here.
        if (onPaneChange)
            onPaneChange(pane, isUserSelection);
    });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sidebar_->setObjectName(QStringLiteral("SettingsSidebar"));
    sidebar_->setFixedWidth(sidebarWidth);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setIconSize(QSize(16, 16));
    sidebar_->setSpacing(1);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tint is painted into the pixmaps, so this runs once the rows exist and again whenever
    // the appearance changes. A row whose symbol is not found keeps its label and gets no new
    // icon.
    const auto fillIcons = [this] {
        const QColor tint = Palette::shared().color(NamedColor::controlAccent);
        for (int row = 0; row < sidebar_->count(); ++row) {
            const auto symbol = Symbol::named(QString::fromLatin1(SettingsPanes::icon(SettingsPanes::allCases[size_t(row)])));
            if (!symbol)
                continue;
            // On the selected row's filled background the icon turns white, as the label does.
            QIcon icon;
            // One pixmap for normal screens and one for double density, both 16 by 16 in logical
            // size.
            for (const qreal ratio : {1.0, 2.0}) {
                icon.addPixmap(symbol->pixmap(QSize(16, 16), tint, ratio), QIcon::Normal);
                icon.addPixmap(symbol->pixmap(QSize(16, 16), Qt::white, ratio), QIcon::Selected);
            }
            sidebar_->item(row)->setIcon(icon);
        }
    };
    for (const SettingsPane pane : SettingsPanes::allCases) {
        auto *item = new QListWidgetItem(SettingsPanes::rawValue(pane), sidebar_);
        item->setSizeHint(QSize(sidebarWidth - 16, 28));
    }
    fillIcons();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, sidebar_,
                                             [fillIcons](const NotificationCenter::Notification &) { fillIcons(); });
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        // A deselection is ignored: a pane always stays selected.
        if (row < 0 || row >= int(SettingsPanes::allCases.size())) {
            syncSidebar();
            return;
        }
        viewModel_.selectPane(SettingsPanes::allCases[size_t(row)], true);
    });
    // The selection can become empty while the current row stays the same, as when the selected
    // row is clicked with Ctrl held; currentRowChanged does not report that.
    connect(sidebar_, &QListWidget::itemSelectionChanged, this, [this] {
        if (sidebar_->selectedItems().isEmpty())
            syncSidebar();
    });
    layout->addWidget(sidebar_);

    detail_->setObjectName(QStringLiteral("SettingsDetail"));
    detail_->setMinimumWidth(detailMinimumWidth);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(detail_, 1);

    connect(&viewModel_, &SettingsSidebarViewModel::selectedPaneChanged, this, [this](SettingsPane pane) {
        syncSidebar();
        showPane(pane);
    });
    // The view model already starts on a pane and sends no signal for it, so the first row and
    // view are set directly.
    syncSidebar();
    showPane(viewModel_.selectedPane());
}

// Marked as not chosen by the user, which the callback receives as false.
void SettingsSplitViewController::navigateTo(SettingsPane pane)
{
    viewModel_.selectPane(pane, false);
}

void SettingsSplitViewController::syncSidebar()
{
    const int row = int(std::find(SettingsPanes::allCases.begin(), SettingsPanes::allCases.end(), viewModel_.selectedPane()) -
                        SettingsPanes::allCases.begin());
    // Without the blocker, moving the row would emit currentRowChanged, and a navigation by the
    // program would come back through selectPane as a choice by the user.
    const QSignalBlocker blocker(sidebar_);
    sidebar_->setCurrentRow(row);
    sidebar_->item(row)->setSelected(true);
}

// The old view is deleted at once, so a pane must not bring about its own replacement from inside
// one of its handlers. The factory has to return a widget, not null.
void SettingsSplitViewController::showPane(SettingsPane pane)
{
    // The pane left keeps nothing: its view goes, and the new pane's view is made afresh.
    if (paneView_)
        delete paneView_.data();
    paneView_ = makePane_(pane);
    paneView_->setParent(detail_);
    detailLayout_->addWidget(paneView_);
    // setParent leaves a widget hidden, so it is shown explicitly; for the General pane this also
    // leads to the showEvent that applies its settings.
    paneView_->show();
}

} // namespace vorn
