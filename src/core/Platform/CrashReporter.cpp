#include "Platform/CrashReporter.h"

namespace vorn {

namespace {
class OptionsOnlyReporter final : public CrashReporter {
public:
    void start(const Options &options) override { options_ = options; }

private:
    Options options_;
};
} // namespace

CrashReporter &CrashReporter::shared()
{
    static OptionsOnlyReporter reporter;
    return reporter;
}

} // namespace vorn
