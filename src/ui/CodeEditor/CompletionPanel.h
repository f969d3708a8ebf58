#pragma once

#include "CodeEditor/CompletionDisplayInfo.h"
#include "CodeEditor/LanguageService.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QListView;
class QScrollArea;

namespace vorn {

class CompletionCellView;
class CompletionContainerView;
class CompletionDocumentationView;
class CompletionListModel;

// What the panel reports: the chosen item's insert text and range, or that the list was
// dismissed.
struct CompletionProgress {
    struct Completion {
        QString text;
        std::optional<TextRange> range;
    };
    struct Cancel {};
    std::variant<Completion, Cancel> value;
};

// The floating list of completions under the text: at most 8 rows of 26 points and, under a
// divider, a documentation pane for the selected item. It never takes the keyboard focus: it
// is a child overlay of its owner's page, the owner feeds it Up, Down, Return, Tab and Escape,
// and a click anywhere outside it (or the application going inactive) closes it.
class CompletionPanel : public QWidget {
    Q_OBJECT

public:
    // The sizing rules, apart from any widget.
    struct Measurements {
        int itemCount = 0;
        double completionWidth = 0;    // the widest row and text estimate, plus 18
        double documentationWidth = 280; // the selected item's documentation, at least 280
        double documentationHeight = 52; // before the 52...110 clamp
        double preferredMaximumWidth = 300;
        std::optional<QRectF> anchor;       // global; the panel hangs from its bottom
        std::optional<QRectF> visibleFrame; // global; where the panel may go
    };
    struct Geometry {
        int rows = 1;
        double width = 280;
        double height = 0;
        double documentationHeight = 52;
        std::optional<QPointF> origin; // global top-left; none keeps the position
    };
    static Geometry geometry(const Measurements &measurements);

    // `owner` is the view the panel completes for; the panel places itself on owner's page.
    explicit CompletionPanel(QWidget *owner);
    ~CompletionPanel() override;

    // Shows the list sorted by sort text, the first item marked selected (else the first one)
    // selected, hanging from `anchor` (global); an empty list closes the panel. Then asks every
    // item for a refinement, written only into this list.
    void set(CompletionList completions, std::optional<QRectF> anchor,
             std::function<void(const CompletionProgress &)> handler);
    // 0.6 x the editor's width, kept within 280...300.
    void updatePreferredMaximumWidth(double editorWidth);
    void moveSelection(int delta);
    // Reports the selected (or first) item; the handler closes the panel.
    void commitSelection();
    // Whether committing takes what the user meant: the selected item completes the typed
    // text, or the user picked it with the arrows or the mouse.
    bool selectionCompletesTypedText() const;
    void cancelSelection();

    std::function<void(const CompletionProgress &)> progressHandler;
    std::function<std::optional<CompletionDisplayInfo>(int id)> displayInfoProvider;

    const CompletionList &completions() const { return completions_; }
    std::optional<int> selectedItemID() const { return selectedItemID_; }
    std::optional<int> selectedRow() const;
    const CompletionItem *itemAt(int row) const;
    std::optional<CompletionDisplayInfo> displayInfo(int id) const;
    double preferredMaximumWidth() const { return preferredMaximumWidth_; }
    double currentDocumentationHeight() const { return currentDocumentationHeight_; }
    QListView *listView() const { return list_; }
    CompletionDocumentationView *documentationView() const { return docNative_; }
    // The widget the pane shows now: the native view or the item's own documentation.
    QWidget *shownDocumentation() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void resizePanel(std::optional<QRectF> anchor);
    void layoutPanelContent(double width, double listHeight, double documentationHeight);
    void reload();
    void selectRow(int row);
    void updateDocumentation();
    double measuredCompletionWidth() const;
    double measuredDocumentationWidth() const;
    double desiredDocumentationHeight(double width) const;
    std::optional<QRectF> visibleFrame(const QRectF &anchor) const;
    void installOutsideClickMonitor();
    void removeOutsideClickMonitor();
    void refine(int generation);
    void report(const CompletionProgress &progress);
    QWidget *page() const;

    QPointer<QWidget> owner_;
    CompletionList completions_;
    std::optional<int> selectedItemID_;
    bool selectionChosen_ = false; // moved by the user since the list arrived
    CompletionContainerView *container_;
    QListView *list_;
    CompletionListModel *model_;
    CompletionCellView *cells_;
    QWidget *divider_;
    QScrollArea *docScroll_;
    QPointer<QWidget> docHosting_;
    CompletionDocumentationView *docNative_;
    std::optional<QRectF> anchorRect_;
    double preferredMaximumWidth_ = 300;
    double currentDocumentationHeight_ = 52;
    bool monitoring_ = false;
    int listGeneration_ = 0;
};

// Orders texts by Unicode scalar values, canonically equivalent texts as equal.
bool sortTextLess(const QString &a, const QString &b);
// The width estimate of an item's texts: its label (filter text, else insert text) and, when
// it differs, the insert text, plus 32.
double estimatedTextWidth(const CompletionItem &item);

} // namespace vorn
