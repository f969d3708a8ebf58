#pragma once

#include "Views/Documents/FloatingActionBar/ModeBar.h"

namespace vorn {

// The bar of the read-only definition view: reload and the view-mode toggle.
class DefinitionModeActionBar final : public ModeBar {
    Q_OBJECT
public:
    DefinitionModeActionBar(ModeBarInputs inputs, QWidget *parent = nullptr);
};

} // namespace vorn
