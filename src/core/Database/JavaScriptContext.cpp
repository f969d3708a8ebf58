// JavaScriptCore's C headers before any Qt header: they are plain C, but keep the order that
// GLib-based headers need.
#include <JavaScriptCore/JavaScript.h>

#include "Database/JavaScriptContext.h"
#include "Utilities/StrictUTF8.h"

#include <QFile>

#include <memory>
#include <type_traits>

namespace vorn {

namespace {

// Lets a unique_ptr own a JavaScriptCore string, so that early returns release it too.
struct JSStringDeleter {
    void operator()(OpaqueJSString *string) const { JSStringRelease(string); }
};
using JSString = std::unique_ptr<OpaqueJSString, JSStringDeleter>;

// The reinterpret_casts between Qt's and JavaScriptCore's UTF-16 buffers below depend on this.
static_assert(sizeof(JSChar) == sizeof(char16_t));

JSString makeString(QStringView text)
{
    return JSString(
        JSStringCreateWithCharacters(reinterpret_cast<const JSChar *>(text.utf16()), size_t(text.size())));
}

// Copies the characters, so the result outlives the JavaScriptCore string. The length is passed
// because that buffer is not null-terminated.
QString toQString(JSStringRef string)
{
    return QString(reinterpret_cast<const QChar *>(JSStringGetCharactersPtr(string)),
                   qsizetype(JSStringGetLength(string)));
}

} // namespace

JavaScriptContext::JavaScriptContext()
    : context_(JSGlobalContextCreate(nullptr))
{
}

JavaScriptContext::~JavaScriptContext()
{
    JSGlobalContextRelease(context_);
}

std::optional<QString> JavaScriptContext::evaluate(QStringView script)
{
    const JSString source = makeString(script);
    JSValueRef exception = nullptr;
    // The two null arguments leave `this` as the global object and give no source URL; 1 is the
    // starting line number.
    const JSValueRef result = JSEvaluateScript(context_, source.get(), nullptr, nullptr, 1, &exception);
    if (!result || exception || JSValueIsNull(context_, result) || JSValueIsUndefined(context_, result))
        return std::nullopt;
    // Converting to text can itself run script, such as an object's own toString, and throw, hence
    // the second check. A result of 5 comes back as "5".
    const JSString text(JSValueToStringCopy(context_, result, &exception));
    if (!text || exception)
        return std::nullopt;
    return toQString(text.get());
}

bool JavaScriptContext::setGlobal(const char *name, QStringView text)
{
    const JSString propertyName(JSStringCreateWithUTF8CString(name));
    const JSString value = makeString(text);
    // Stays null unless setting the property throws, which makes it the success flag.
    JSValueRef exception = nullptr;
    JSObjectSetProperty(context_, JSContextGetGlobalObject(context_), propertyName.get(),
                        JSValueMakeString(context_, value.get()), kJSPropertyAttributeNone, &exception);
    return !exception;
}

std::optional<QString> JavaScriptContext::resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return strictUTF8(file.readAll());
}

} // namespace vorn
