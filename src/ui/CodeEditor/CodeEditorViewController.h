#pragma once

#include "CodeEditor/CodeEditorTypes.h"
#include "CodeEditor/EditorMessage.h"
#include "CodeEditor/LanguageService.h"
#include "CodeEditor/Theme.h"
#include "Concurrency/TaskHandle.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace vorn {

class CodeEditorViewController;
class CodeView;

// What a host of the editor is told. Every member is called on the main thread and does
// nothing by default, so a host overrides only what it needs.
class CodeEditorViewControllerDelegate {
public:
    virtual ~CodeEditorViewControllerDelegate() = default;
    // The user edited the text (a host's own assignments are not reported).
    virtual void codeEditorDidChangeText(CodeEditorViewController *, const QString &text) { Q_UNUSED(text) }
    // The user changed the selection; UTF-16 ranges in text order.
    virtual void codeEditorDidChangeSelection(CodeEditorViewController *, const std::vector<TextRange> &selections)
    {
        Q_UNUSED(selections)
    }
    // The visible text moved (scrolling, a resize, also a host's own scroll), on a later turn.
    virtual void codeEditorDidScroll(CodeEditorViewController *, double verticalPosition) { Q_UNUSED(verticalPosition) }
    virtual void codeEditorDidUpdateInfo(CodeEditorViewController *, const CodeEditorTypes::Info &info) { Q_UNUSED(info) }
    virtual void codeEditorDidUpdateActions(CodeEditorViewController *, const CodeEditorTypes::Actions &actions)
    {
        Q_UNUSED(actions)
    }
};

// The boundary through which the rest of the system embeds the code editor. A host sets the
// text, selections, scroll position, messages, theme, layout, indentation and language through
// the setters below; each value is applied only when it differs from what the editor shows,
// and the editor never reports a host's own change back. The user's changes, the summary info
// and the available actions go to the delegate.
//
//     auto *editor = new CodeEditorViewController(LanguageDefinition::mongodb(), Theme::defaultLight(),
//                                                 LayoutConfiguration::standard(),
//                                                 IndentationConfiguration::standard(), this);
//     editor->setDelegate(this);
//     layout->addWidget(editor->view());   // loads the view
//     editor->setText(query);
//
// The setters and getters need the view loaded (view() or loadView()); before that they load
// it. The controller owns its view: deleting the controller deletes the view, wherever it sits.
class CodeEditorViewController : public QObject {
    Q_OBJECT

public:
    CodeEditorViewController(LanguageDefinition language, Theme theme, CodeEditorTypes::LayoutConfiguration layout,
                             CodeEditorTypes::IndentationConfiguration indentation, QObject *parent = nullptr);
    ~CodeEditorViewController() override;

    // The editor's widget (the code view inside 8-pixel insets, no background of its own);
    // loads it on first use.
    QWidget *view();
    void loadView();
    bool isViewLoaded() const { return scrollView_ != nullptr; }
    // Null before the view is loaded.
    CodeView *codeView() const { return codeView_; }

    // Not owned; must outlive the controller or be unset first. Reports made while none is set
    // are lost.
    CodeEditorViewControllerDelegate *delegate() const { return delegate_; }
    void setDelegate(CodeEditorViewControllerDelegate *delegate) { delegate_ = delegate; }

    // The whole text, LF between lines. Assigning the shown text (CR and CRLF count as LF) does
    // nothing.
    QString text();
    void setText(const QString &text);

    // The selected ranges in text order. Assigned ranges are clamped to the text first; an
    // empty list, or the ranges already shown, change nothing.
    std::vector<TextRange> selections();
    void setSelections(std::vector<TextRange> selections);
    // Ranges as setSelections() would apply them: clamped to the text, in text order.
    std::vector<TextRange> clampedToText(std::vector<TextRange> selections) const;

    // Points from the top of the text; assigning clamps to the scrollable range. Positions
    // within 0.0001 of the current one change nothing.
    double verticalScrollPosition();
    void setVerticalScrollPosition(double position);

    // Applied only when its id differs from the shown theme's.
    const Theme &theme();
    void setTheme(const Theme &theme);
    // Applied only when the text form differs.
    CodeEditorTypes::LayoutConfiguration layout();
    void setLayout(const CodeEditorTypes::LayoutConfiguration &layout);
    CodeEditorTypes::IndentationConfiguration indentation();
    void setIndentation(const CodeEditorTypes::IndentationConfiguration &indentation);
    // Applied only when the definition differs (name or service). The info and actions keep
    // the first definition's name.
    const LanguageDefinition &language();
    void setLanguage(const LanguageDefinition &language);

    // The messages shown; the language service's diagnostics land here too. Never reported.
    const std::vector<LocatedMessage> &messages() const { return messages_; }
    void setMessages(const std::vector<LocatedMessage> &messages);

    // A read-only editor shows, selects and copies its text but refuses every edit by the
    // user; a host's own setText() still applies.
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // Set before the view first comes on screen: it then takes the keyboard focus (retrying
    // every 16 ms, at most 30 times), once in the controller's life.
    bool autoFocusOnAppear = false;

    // Set while the controller changes the view itself: the text and selection reports the
    // view makes meanwhile are dropped. Every setter clears it at its end.
    bool updatingProgrammatically = false;

    // The next edit starts a new undo step, even if typed right after the last one.
    void breakUndoCoalescing();

    const CodeEditorTypes::Actions &currentActions() const { return currentActions_; }
    const CodeEditorTypes::Info &currentInfo() const { return currentInfo_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleTextChange(const QString &text);
    void handleSelectionDidChange();
    void viewDidAppear();
    void viewWillDisappear();
    void setCurrentActions(CodeEditorTypes::Actions actions);
    void setCurrentInfo(CodeEditorTypes::Info info);
    void setExtraActions(std::vector<CodeEditorTypes::ExtraAction> actions);
    void subscribeToExtraActions(const LanguageDefinition &language);
    void reportScroll();
    void applyReadOnly();

    CodeEditorViewControllerDelegate *delegate_ = nullptr;
    LanguageDefinition initialLanguage_;
    Theme initialTheme_;
    CodeEditorTypes::LayoutConfiguration initialLayout_;
    CodeEditorTypes::IndentationConfiguration initialIndentation_;
    QPointer<CodeView> codeView_;
    QPointer<QWidget> scrollView_;
    // The same two, as the event filter compares them.
    QPointer<QObject> codeViewObject_;
    QPointer<QObject> scrollViewObject_;
    bool observingScroll_ = false;
    bool scrollReportPending_ = false;
    ValueStream<std::vector<CodeEditorTypes::ExtraAction>>::Subscription extraActionsSubscription_;
    bool didAutoFocus_ = false;
    TaskHandle autoFocusTask_;
    std::vector<LocatedMessage> messages_;
    bool readOnly_ = false;
    CodeEditorTypes::Actions currentActions_;
    CodeEditorTypes::Info currentInfo_{QStringLiteral("Text"), {}};
};

// Whether two message lists hold the same messages, in any order.
bool sameMessages(const std::vector<LocatedMessage> &a, const std::vector<LocatedMessage> &b);

} // namespace vorn
