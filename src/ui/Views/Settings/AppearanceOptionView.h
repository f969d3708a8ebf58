#pragma once

#include <QString>
#include <QWidget>

class QPainter;

namespace vorn {

// The three kinds of appearance tile, paired with the stored "appearance" 0, 1 and 2.
enum class AppearanceMode { system, light, dark };

// One appearance tile: a drawn miniature window of 80 × 52 with the title under it, and a
// ring inside the picture while selected. The whole tile takes clicks; Space or Return on the
// focused tile is a click.
class AppearanceOptionView final : public QWidget {
    Q_OBJECT
public:
    AppearanceOptionView(const QString &title, AppearanceMode mode, bool isSelected, QWidget *parent = nullptr);

    QString title() const { return title_; }
    AppearanceMode mode() const { return mode_; }
    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    // The miniature window at the painter's origin, 40 or 80 wide and 52 high.
    static void drawAppearanceThumbnail(QPainter &painter, bool isDark, double width);

    static constexpr int pictureWidth = 80;
    static constexpr int pictureHeight = 52;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString title_;
    AppearanceMode mode_;
    bool isSelected_;
};

} // namespace vorn
