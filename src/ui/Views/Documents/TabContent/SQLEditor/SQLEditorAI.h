/*
 * Bundles the query tab's AI calls as replaceable functions, so that the view can be given others
 * than the default set.
 */
#pragma once

#include "Concurrency/AsyncChannel.h"
#include "Concurrency/CancellationToken.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vorn {

class DatabaseService;

// The AI operations the query tab calls: AIService and the credential warm-up by default.
struct SQLEditorAI {
    std::function<AsyncChannel<QString>(QString prompt, std::optional<QString> selectedText,
                                        std::shared_ptr<DatabaseService> service, CancellationToken cancellation)>
        generateSQL;
    std::function<QCoro::Task<QString>(QString query, std::exception_ptr error, QString databaseType,
                                       std::shared_ptr<DatabaseService> service)>
        analyzeError;
    // May be left empty: the view tests it before calling, unlike analyzeError, which it calls
    // untested.
    std::function<void()> warmUpCredentials;

    static SQLEditorAI standard();
};

} // namespace vorn
