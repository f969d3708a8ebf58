#include "Database/JSFormatter.h"

namespace vorn {

JSFormatter::JSFormatter()
    : JSFormatter(JavaScriptContext::resourceText(QStringLiteral(":/js-beautify.min")))
{
}

JSFormatter::JSFormatter(const std::optional<QString> &script)
{
    setupJavaScriptEnvironment(script);
}

JSFormatter &JSFormatter::shared()
{
    // Never destroyed: the engine's own teardown at exit is not ordered with ours.
    static JSFormatter *const instance = new JSFormatter;
    return *instance;
}

QString JSFormatter::format(const QString &code, const JSFormatOptions &options)
{
    return shared().formatJS(code, options);
}

void JSFormatter::setupJavaScriptEnvironment(const std::optional<QString> &script)
{
    if (!script)
        return;
    // The browser build of js-beautify publishes itself on `global` when there is no module
    // system and no window.
    jsContext_.evaluate(u"var global = this;");
    jsContext_.evaluate(*script);
    isLoaded_ = jsContext_.evaluate(u"typeof js_beautify") == QStringLiteral("function");
}

QString JSFormatter::formatJS(const QString &code, const JSFormatOptions &options)
{
    if (!isLoaded_)
        return code;

    // Only fixed numbers and our own indent character are spliced in; the input itself only
    // travels through the global variable.
    const QString wrapper =
        QStringLiteral("(function() { try { return js_beautify(__inputCode, {"
                       "indent_size: %1, indent_char: '%2', max_preserve_newlines: %3, "
                       "preserve_newlines: true, keep_array_indentation: false, "
                       "break_chained_methods: false, space_before_conditional: true, "
                       "unescape_strings: false, jslint_happy: false, end_with_newline: true, "
                       "wrap_line_length: 0, e4x: false, comma_first: false, "
                       "operator_position: 'before-newline'"
                       "}); } catch (e) { return null; } })()")
            .arg(QString::number(options.indentSize),
                 options.useTabs ? QStringLiteral("\\t") : QStringLiteral(" "),
                 QString::number(options.maxPreserveNewlines));

    const std::lock_guard lock(mutex_);
    if (!jsContext_.setGlobal("__inputCode", code))
        return code;
    return jsContext_.evaluate(wrapper).value_or(code);
}

} // namespace vorn
