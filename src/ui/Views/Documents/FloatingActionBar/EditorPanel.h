#pragma once

#include "Views/Documents/FloatingActionBar/BarClock.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/CodeEditorWidget.h"
#include "Core/KeyDownMonitor.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace vorn {

// The glass panel the query and record editors share: a header row over a code editor. It
// expands when shown; Escape inside it or a press in the window outside it closes it, fading
// out and telling the host 0.11 s later through `onClosed`.
class EditorPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int closeMilliseconds = 110;

    EditorPanel(BarClock *const *clock, std::function<void()> onClosed, QWidget *parent);

    bool isExpanded() const { return isExpanded_; }
    bool isClosing() const { return closing_; }
    void closeWithAnimation();
    CodeEditorWidget *editor() const { return editor_; }

protected:
    // Builds the editor into the panel below the header.
    void setEditor(CodeEditorWidget *editor, int height);
    // A key inside the panel; true when handled.
    virtual bool handlePanelKey(const QKeyEvent &event) { Q_UNUSED(event); return false; }
    void paintEvent(QPaintEvent *event) override;
    QHBoxLayout *header_;
    QVBoxLayout *column_;

private:
    BarTimerSlot closeTask_;
    std::function<void()> onClosed_;
    CodeEditorWidget *editor_ = nullptr;
    std::unique_ptr<KeyDownMonitor> monitor_;
    bool isExpanded_ = true;
    bool closing_ = false;
};

} // namespace vorn
