/*
 * Defines the plain values exchanged between the code editor and its host: the state to set or
 * store, the summary of the selection, and the actions a host can offer. Position, layout and
 * indentation compare by their text form, so two values are equal when they would be stored alike.
 * The summary compares by its fields instead. Info and Actions carry the results to the host, and
 * SetActions and SetInfo wrap callbacks that receive them.
 */
#pragma once

#include "CodeEditor/LineInfo.h"
#include "CodeEditor/LineMap.h"
#include "CodeEditor/TextRange.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace vorn::CodeEditorTypes {

// Selections and vertical scroll offset; compares, encodes and decodes by its text form
// "loc:len;loc:len|scroll". The form keeps what it reads: ranges are clamped to the text only
// when applied.
struct Position {
    // Starts with one caret rather than an empty list, which the controller's setSelections()
    // would ignore.
    std::vector<TextRange> selections{TextRange{0, 0}};
    double verticalScrollPosition = 0;

    Position() = default;
    Position(std::vector<TextRange> s, double scroll) : selections(std::move(s)), verticalScrollPosition(scroll) {}

    QString rawValue() const;
    static Position fromRawValue(const QString &text);
    friend bool operator==(const Position &a, const Position &b) { return a.rawValue() == b.rawValue(); }
};

struct LayoutConfiguration {
    bool wrapText = true;
    bool dynamicHeight = false;

    static LayoutConfiguration standard() { return {true, false}; }
    QString rawValue() const;
    static std::optional<LayoutConfiguration> fromRawValue(const QString &text);
    friend bool operator==(const LayoutConfiguration &a, const LayoutConfiguration &b) { return a.rawValue() == b.rawValue(); }
};

struct IndentationConfiguration {
    enum class Preference { preferSpaces, preferTabs };
    enum class TabKey { identsInWhitespace, indentsAlways, insertsTab };

    Preference preference = Preference::preferSpaces;
    // Neither width is range-checked when set or decoded; indentation() limits them when it uses
    // them.
    int tabWidth = 2;
    int indentWidth = 2;
    TabKey tabKey = TabKey::identsInWhitespace;
    bool indentOnReturn = true;

    // The member initialisers above are the single source of the defaults.
    static IndentationConfiguration standard() { return {}; }
    QString rawValue() const;
    static std::optional<IndentationConfiguration> fromRawValue(const QString &text);
    friend bool operator==(const IndentationConfiguration &a, const IndentationConfiguration &b) { return a.rawValue() == b.rawValue(); }

    // A width below 1 counts as 1, a negative indentation as none.
    QString indentation(int width) const;
    // One indentation level. It can hold spaces even when tabs are preferred: with tabWidth 4 and
    // indentWidth 2 it is two spaces, as no full tab fits.
    QString defaultIndentation() const { return indentation(indentWidth); }
    static int currentIndentation(QStringView line);
    static std::optional<int> startOfText(QStringView line);
};

struct SelectionSummary {
    // Line and column both count from 1.
    struct InsertionPoint { int line; int column; friend bool operator==(InsertionPoint, InsertionPoint) = default; };
    struct Characters { int count; friend bool operator==(Characters, Characters) = default; };
    struct Lines { int count; friend bool operator==(Lines, Lines) = default; };
    struct Ranges { int count; friend bool operator==(Ranges, Ranges) = default; };
    // Holds one kind at a time, and the kind takes part in comparison: Characters{3} differs from
    // Lines{3}.
    std::variant<InsertionPoint, Characters, Lines, Ranges> value{InsertionPoint{1, 1}};

    static SelectionSummary of(const std::vector<TextRange> &selections, const LineMap<LineInfo> &lineMap);
    friend bool operator==(const SelectionSummary &, const SelectionSummary &) = default;
};

struct ExtraAction {
    QString title;
    // Without a value the action has no key equivalent.
    std::optional<QString> keyEquivalent;
    std::function<void()> action;
};

struct Actions {
    struct Language {
        QString name = QStringLiteral("Text");
        std::vector<ExtraAction> extraActions;
    };
    Language language;
    // This and completions are empty until the controller has loaded its view. Calling an empty
    // std::function throws, so test it first.
    std::function<void()> info;
    std::function<void()> completions;
};

struct Info {
    QString language;
    SelectionSummary selectionSummary;
};

struct SetActions {
    std::function<void(const Actions &)> setActions;
    // Returns a callable that does nothing, so its user can call it without testing for an empty
    // function.
    static SetActions ignore() { return {[](const Actions &) {}}; }
};

struct SetInfo {
    std::function<void(const Info &)> setInfo;
    static SetInfo ignore() { return {[](const Info &) {}}; }
};

} // namespace vorn::CodeEditorTypes
