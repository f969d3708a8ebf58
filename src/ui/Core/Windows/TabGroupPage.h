#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace vorn {

class WindowTabGroup;

// One window of the application: a page of a tab group (WindowTabGroup), shown while it is its
// group's current page. Every window of the app lives in one of these; `of(widget)` finds the window
// a widget belongs to. Its delegate (the window controller) hears of its close first.
class TabGroupPage final : public QWidget {
    Q_OBJECT
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void windowWillClose(TabGroupPage *window) = 0;
        virtual void windowDidBecomeMain(TabGroupPage *window) = 0;
        virtual void windowDidResize(TabGroupPage *window) = 0;
    };

    explicit TabGroupPage(QWidget *parent = nullptr);
    ~TabGroupPage() override;

    // The window a widget lies in; null for a widget outside every window.
    static TabGroupPage *of(const QWidget *widget);

    Delegate *delegate() const { return delegate_; }
    void setDelegate(Delegate *delegate) { delegate_ = delegate; }

    QString title() const { return title_; }
    void setTitle(const QString &title);

    // Numbers grow with every window made; they order windows nobody has brought forward.
    int windowNumber() const { return windowNumber_; }

    // The frame the window asks for when it gets a group of its own.
    QRect frame() const { return frame_; }
    void setFrame(const QRect &frame) { frame_ = frame; }

    WindowTabGroup *group() const;
    // The current page of a visible group.
    bool isWindowVisible() const;
    // The current page of the group the person used last.
    bool isKeyWindow() const;
    bool isMiniaturized() const;

    // Selects it in its group (giving it a group of its own when it has none), shows and
    // raises the group, and makes it the front window.
    void makeKeyAndOrderFront();
    // Closes it through its delegate's teardown; the group closes with its last window.
    void performClose();

    // The Ctrl+W rule of a connection window without document tabs; set by the controller.
    std::function<bool()> closeConnectionIfDocumentTabsEmpty;
    // Consulted before a close the person asked for: true when it asked a question instead,
    // whose answer closes the window or keeps it. Set by the controller.
    std::function<bool()> askBeforeClosing;

Q_SIGNALS:
    void titleChanged(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class WindowTabGroup;
    bool shouldCloseConnectionForCommandW(const QKeyEvent &event) const;
    bool isInside(const QObject *object) const;

    Delegate *delegate_ = nullptr;
    QString title_;
    int windowNumber_;
    QRect frame_;
    bool closing_ = false;
};

} // namespace vorn
