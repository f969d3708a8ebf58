#pragma once

#include "Shared/Keymap.h"

#include <QWidget>

namespace vorn {

// A key cap inline with text ("Ctrl+Return"): the key in the callout style on the control
// background, outlined in the separator colour with corners of radius 4.
class KeyCapLabel final : public QWidget {
public:
    KeyCapLabel(QString text, QMarginsF padding, QWidget *parent = nullptr);

    // The cap of a command as pressed here: Command prints as Ctrl, keys by their names (Return).
    static QString text(KeyCommand command);
    const QString &text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QMarginsF padding_;
};

} // namespace vorn
