#pragma once

namespace vorn {

// js-beautify's adjustable settings. The defaults are what every caller passes.
struct JSFormatOptions {
    int indentSize = 2;
    bool useTabs = false;
    int maxPreserveNewlines = 2;
};

} // namespace vorn
