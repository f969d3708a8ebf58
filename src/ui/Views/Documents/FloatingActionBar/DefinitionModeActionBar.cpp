/*
 * Fills the row with Refresh and the view-mode toggle; having no pagination, it always asks the
 * host for page 1 with 300 per page.
 */
#include "Views/Documents/FloatingActionBar/DefinitionModeActionBar.h"

namespace vorn {

DefinitionModeActionBar::DefinitionModeActionBar(ModeBarInputs inputs, QWidget *parent) : ModeBar(std::move(inputs), parent)
{
    row_->addWidget(makeRefreshButton());
    connect(refresh_, &QAbstractButton::clicked, this, [this] {
        pressRefresh([this] {
            if (inputs_.onRefresh)
                inputs_.onRefresh(1, 300, true);
        });
    });
    addViewModeToggle();
}

} // namespace vorn
