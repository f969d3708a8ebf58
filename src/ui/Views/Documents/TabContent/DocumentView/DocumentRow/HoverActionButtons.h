#pragma once

#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentAction.h"

#include "Shared/StyledButton.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vorn {

// One icon button of the strip: a bold 10-point symbol in a tint, in the hover-action style.
class ActionButton final : public StyledButton {
    Q_OBJECT
public:
    ActionButton(Symbol systemName, std::function<void()> action, QColor tintColor, QWidget *parent = nullptr);
};

// The action strip in a document card's bottom-trailing corner: edit, copy and delete, or
// "Save"/"Delete" and "Cancel" in front of them while an action is pending. It only raises
// events; the card acts on them.
class HoverActionButtons final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onEdit, onCopy, onClone, onDelete, onSave, onCancel;
    };

    explicit HoverActionButtons(Callbacks callbacks, QWidget *parent = nullptr);

    // Rebuilds the strip for the card's state.
    void update(bool isVisible, bool showCopyFeedback, std::optional<DocumentAction> pendingAction);
    static constexpr int fadeMs = 200;
    static constexpr int symbolSwapMs = 200;

    // The strip from leading to trailing: symbol names and texts ("pencil.line", "Save", "|", ...).
    QStringList items() const;
    StyledButton *button(const QString &item) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Callbacks callbacks_;
    QList<QPair<QString, QWidget *>> items_;
    QString lastCopySymbol_;
    QString lastTrashSymbol_;
};

} // namespace vorn
