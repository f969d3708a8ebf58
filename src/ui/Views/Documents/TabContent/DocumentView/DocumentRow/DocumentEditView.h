#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace vorn {

class CodeView;

// The JSON editor of a card in edit mode: the code editor with MongoDB shell colouring, wrapped
// lines and a height that follows the text up to `mostLinesShown` lines (a longer text scrolls
// inside the card), clipped to rounded corners. Every keystroke reaches the card's text at once;
// nothing here parses or validates.
class DocumentEditView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int mostLinesShown = 400;

    DocumentEditView(const QString &editingJSON, std::function<void(const QString &)> setEditingJSON, QWidget *parent = nullptr);

    CodeView *editor() const { return editor_; }

private:
    CodeView *editor_ = nullptr;
};

} // namespace vorn
