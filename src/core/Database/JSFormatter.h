#pragma once

#include "Database/JSFormatOptions.h"
#include "Database/JavaScriptContext.h"

#include <QString>

#include <mutex>
#include <optional>

namespace vorn {

// Pretty-prints JavaScript-like query text (Convex and MongoDB queries) with the embedded
// js-beautify script ("js-beautify.min"), in a JavaScript context of its own. Best effort:
// whenever anything fails the caller gets its own text back. Calls are serialised, since each
// one writes the context's input variable.
class JSFormatter {
public:
    // Loads the embedded script.
    JSFormatter();
    // Loads `script` in place of the embedded one; nothing stands for a missing resource.
    explicit JSFormatter(const std::optional<QString> &script);
    JSFormatter(const JSFormatter &) = delete;
    JSFormatter &operator=(const JSFormatter &) = delete;

    // The process-wide instance, made (and its script evaluated) on first use.
    static JSFormatter &shared();

    // Formats through the shared instance.
    static QString format(const QString &code, const JSFormatOptions &options = {});

    QString formatJS(const QString &code, const JSFormatOptions &options = {});

    // True once the script has run and defined the `js_beautify` function.
    bool isLoaded() const { return isLoaded_; }

private:
    void setupJavaScriptEnvironment(const std::optional<QString> &script);

    std::mutex mutex_;
    JavaScriptContext jsContext_;
    bool isLoaded_ = false;
};

} // namespace vorn
