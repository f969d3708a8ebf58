#pragma once

#include "Shared/Palette.h"
#include "Shared/Symbol.h"

#include <QAbstractButton>
#include <QVariantAnimation>

namespace vorn {

// The coloured count pill of pending edits in the action bars: a symbol and a count in white on
// a red or orange rounded rectangle, or a small spinner while the batch is being written. It
// takes no clicks while processing.
class ActionPillButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        Symbol symbol;
        NamedColor fill;
        double cornerRadius = 6;
        // The schema bar's pills cast a shadow; the kit's own do not.
        bool shadow = false;
    };

    ActionPillButton(Look look, QWidget *parent = nullptr);

    qsizetype count() const { return count_; }
    void setCount(qsizetype count);
    bool isProcessingBatch() const { return processing_; }
    void setProcessingBatch(bool processing);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Look look_;
    qsizetype count_ = 0;
    bool processing_ = false;
    QVariantAnimation spinner_;
};

// The red pill of pending deletions: tooltip "Delete Documents" with Command-S.
ActionPillButton *DeleteActionButton(qsizetype deleteCount, bool isProcessingBatch, QWidget *parent = nullptr);
// The orange pill of pending changes: tooltip "Save Changes" with Command-S.
ActionPillButton *UpdateActionButton(qsizetype updateCount, bool isProcessingBatch, QWidget *parent = nullptr);

} // namespace vorn
