#pragma once

#include "CodeEditor/Binding.h"
#include "CodeEditor/CodeEditorTypes.h"
#include "CodeEditor/CodeEditorViewController.h"
#include "CodeEditor/EditorMessage.h"
#include "CodeEditor/LanguageService.h"
#include "CodeEditor/Theme.h"
#include "Concurrency/AsyncChannel.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vorn {

// The editor for screens that own their state as bindings: the text, the position (selections
// and scroll offset) and the message set. The host's changes reach the editor at the next
// update, which pushes only what differs; the user's changes go back into the bindings, so a
// value that went one way never comes back the other.
//
//     auto text = Binding<QString>::state(document);
//     auto *editor = new CodeEditorWidget(text, Binding<CodeEditorTypes::Position>::state({}),
//                                                Binding<std::vector<LocatedMessage>>::constant({}),
//                                                LanguageDefinition::mongodb(), std::nullopt, false, this);
//     editor->setTheme(dark ? Theme::defaultDark() : Theme::defaultLight());
//
// An update runs on the turn after any binding's changed() or any setter below (several
// coalesce into one), or at once with updateViewController(). The theme, layout, indentation
// and the two observer callbacks are the declarative environment's values; each has the
// environment's default until set. With dynamic height on, the editor's height follows its
// lines: max(100, lines x line height).
class CodeEditorWidget : public QWidget {
    Q_OBJECT

public:
    using Messages = std::vector<LocatedMessage>;
    // Each value ends the current undo coalescing.
    using UndoCoalescingSignal = AsyncChannel<std::monostate>;

    // The controller's delegate: writes the user's changes into the bindings and the info and
    // actions into the callbacks.
    class Coordinator final : public CodeEditorViewControllerDelegate {
    public:
        Coordinator(Binding<QString> text, Binding<CodeEditorTypes::Position> position,
                    CodeEditorTypes::SetActions setActions, CodeEditorTypes::SetInfo setInfo);

        void updateCallbacks(CodeEditorTypes::SetActions setActions, CodeEditorTypes::SetInfo setInfo);
        void updateBindings(Binding<QString> text, Binding<CodeEditorTypes::Position> position);

        const CodeEditorTypes::Actions &actions() const { return actions_; }
        const CodeEditorTypes::Info &info() const { return info_; }
        // Each assignment calls the matching callback with the new value.
        void setActions(CodeEditorTypes::Actions actions);
        void setInfo(CodeEditorTypes::Info info);

        void codeEditorDidChangeText(CodeEditorViewController *, const QString &text) override;
        void codeEditorDidChangeSelection(CodeEditorViewController *, const std::vector<TextRange> &selections) override;
        void codeEditorDidScroll(CodeEditorViewController *, double verticalPosition) override;
        void codeEditorDidUpdateInfo(CodeEditorViewController *, const CodeEditorTypes::Info &info) override;
        void codeEditorDidUpdateActions(CodeEditorViewController *, const CodeEditorTypes::Actions &actions) override;

    private:
        friend class CodeEditorWidget;

        Binding<QString> text_;
        Binding<CodeEditorTypes::Position> position_;
        CodeEditorTypes::SetActions setActions_;
        CodeEditorTypes::SetInfo setInfo_;
        CodeEditorTypes::Actions actions_;
        CodeEditorTypes::Info info_{QStringLiteral("Text"), {}};
        ValueStream<std::vector<CodeEditorTypes::ExtraAction>>::Subscription extraActionsSubscription_;
    };

    CodeEditorWidget(Binding<QString> text, Binding<CodeEditorTypes::Position> position,
                            Binding<Messages> messages, LanguageDefinition language,
                            std::optional<UndoCoalescingSignal> breakUndoCoalescing, bool autoFocus,
                            QWidget *parent = nullptr);
    ~CodeEditorWidget() override;

    // The host's inputs. Each schedules an update.
    void setBindings(Binding<QString> text, Binding<CodeEditorTypes::Position> position, Binding<Messages> messages);
    const LanguageDefinition &language() const { return language_; }
    void setLanguage(LanguageDefinition language);
    const Theme &theme() const { return theme_; }
    void setTheme(Theme theme);
    const CodeEditorTypes::LayoutConfiguration &layoutConfiguration() const { return layoutConfiguration_; }
    void setLayoutConfiguration(CodeEditorTypes::LayoutConfiguration layout);
    const CodeEditorTypes::IndentationConfiguration &indentationConfiguration() const { return indentationConfiguration_; }
    void setIndentationConfiguration(CodeEditorTypes::IndentationConfiguration indentation);
    void setSetActions(CodeEditorTypes::SetActions setActions);
    void setSetInfo(CodeEditorTypes::SetInfo setInfo);
    // A read-only editor refuses the user's edits; the text binding still reaches it.
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // Pushes what changed into the controller now.
    void updateViewController();

    CodeEditorViewController *controller() const { return controller_; }
    Coordinator &coordinator() { return *coordinator_; }
    // The height dynamic height asks for (none before it was first set).
    std::optional<int> dynamicHeight() const { return dynamicHeight_; }

private:
    void scheduleUpdate();
    void observeBindings();
    void listenForUndoCoalescing(UndoCoalescingSignal signal);

    LanguageDefinition language_;
    bool autoFocus_;
    Binding<QString> text_;
    Binding<CodeEditorTypes::Position> position_;
    Binding<Messages> messages_;
    Theme theme_ = Theme::defaultLight();
    CodeEditorTypes::LayoutConfiguration layoutConfiguration_ = CodeEditorTypes::LayoutConfiguration::standard();
    CodeEditorTypes::IndentationConfiguration indentationConfiguration_ = CodeEditorTypes::IndentationConfiguration::standard();
    CodeEditorTypes::SetActions setActions_ = CodeEditorTypes::SetActions::ignore();
    CodeEditorTypes::SetInfo setInfo_ = CodeEditorTypes::SetInfo::ignore();
    bool readOnly_ = false;

    std::unique_ptr<Coordinator> coordinator_;
    QPointer<CodeEditorViewController> controller_;
    std::optional<int> dynamicHeight_;
    bool updateScheduled_ = false;
    Binding<QString>::Observation textObservation_;
    Binding<CodeEditorTypes::Position>::Observation positionObservation_;
    Binding<Messages>::Observation messagesObservation_;
};

// The height of one line of `font` as the editor lays it out.
double lineHeight(const QFont &font);

} // namespace vorn
