#pragma once

#include <QString>
#include <QStringView>

#include <optional>

struct OpaqueJSContext;

namespace vorn {

// A JavaScriptCore global context with a virtual machine of its own. Calls may come from any
// thread but must not overlap: sequences of calls (set a global, then evaluate) are only
// meaningful when the owner serialises them.
class JavaScriptContext {
public:
    JavaScriptContext();
    ~JavaScriptContext();
    JavaScriptContext(const JavaScriptContext &) = delete;
    JavaScriptContext &operator=(const JavaScriptContext &) = delete;

    // Runs `script` in the global scope. The result's text, or nothing when the script throws
    // or yields null or undefined.
    std::optional<QString> evaluate(QStringView script);

    // Sets the global variable `name` to the string `text`, so that input never has to be
    // spliced into script text. False when the engine refuses.
    bool setGlobal(const char *name, QStringView text);

    // The UTF-8 text of the resource at `path`; nothing when it is missing, unreadable or not
    // valid UTF-8.
    static std::optional<QString> resourceText(const QString &path);

private:
    OpaqueJSContext *context_;
};

} // namespace vorn
