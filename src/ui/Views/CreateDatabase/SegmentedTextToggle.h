#pragma once

#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace vorn {

// Text choices side by side in a rounded track; the chosen one sits on a pill that slides to a
// newly picked choice. The selection is the host's: the toggle shows it and reports a click
// through selectionChanged. A choice is selected when it equals the selection exactly. It is one
// Tab stop: Left and Right pick the neighbouring choice, as a click on it would.
class SegmentedTextToggle final : public QWidget {
    Q_OBJECT
public:
    SegmentedTextToggle(QStringList options, QString selection, QString segmentId,
                        std::function<QString(const QString &)> labelTransform = {}, QWidget *parent = nullptr);

    const QStringList &options() const { return options_; }
    const QString &selection() const { return selection_; }
    const QString &segmentId() const { return segmentId_; }
    void setSelection(const QString &selection);
    QString label(qsizetype index) const;
    // The segment under the pill, or -1 when the selection is none of the options.
    qsizetype selectedIndex() const { return options_.indexOf(selection_); }
    QRectF segmentRect(qsizetype index) const;
    // Where the pill is drawn now; empty without one.
    QRectF pillRect() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectionChanged(const QString &selection);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList options_;
    QString selection_;
    QString segmentId_;
    std::function<QString(const QString &)> labelTransform_;
    QVariantAnimation slide_;
    QRectF slideFrom_;
};

} // namespace vorn
