/*
 * Binds the abstract reporter to one process-wide client, created on first use.
 */
#include "Platform/CrashReporter.h"

#include "Platform/CrashReportingClient.h"

namespace vorn {

CrashReporter &CrashReporter::shared()
{
    static CrashReportingClient reporter;
    return reporter;
}

} // namespace vorn
