#pragma once

#include "Database/TextCase.h"

namespace vorn {

// sql-formatter's layout settings. The defaults are what every caller passes.
struct SQLFormatOptions {
    int tabWidth = 2;
    bool useTabs = false;
    TextCase keywordCase = TextCase::upper;
    TextCase dataTypeCase = TextCase::upper;
    TextCase functionCase = TextCase::upper;
    int linesBetweenQueries = 1;
};

} // namespace vorn
