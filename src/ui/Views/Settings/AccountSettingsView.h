#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace vorn {

class AnalyticsService;
class WorkOSAuthService;

// The "Sign Up" button's look where the platform has no glass style: a tinted capsule in the
// primary colour, filled at 0.16, 0.20 under the pointer and 0.22 while pressed, and drawn at
// 0.98 of its size while pressed.
class TintedGlassButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TintedGlassButton(const QString &text, QWidget *parent = nullptr);

    bool isHovering() const { return isHovering_; }
    double fillOpacity() const;
    double scale() const { return isDown() ? 0.98 : 1.0; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    bool isHovering_ = false;
};

// The Account pane: while signed out, "Get Started" with "Sign Up" and "Log In", the busy
// indicator while a sign-in runs and the service's error text; while signed in, the account's
// e-mail address and "Sign Out...". Everything it shows follows the account service, and every
// action is a call on it. Main thread only.
class AccountSettingsView final : public QWidget {
    Q_OBJECT
public:
    // Over the process's account service and analytics when not given.
    explicit AccountSettingsView(WorkOSAuthService *authService = nullptr,
                                 std::shared_ptr<AnalyticsService> analytics = {}, QWidget *parent = nullptr);

    // The layout shown: the signed-in one exactly while a user is signed in.
    QWidget *content() const { return content_; }

private:
    void rebuild();
    QWidget *loggedOutView();
    QWidget *loggedInView();
    void startLogin(bool signUp);
    // The browser took the foreground for a sign-in started here; its end brings this window
    // back in front of the others, signed in or showing why not.
    void comeForwardAfterBrowser();

    bool awaitingBrowser_ = false;
    WorkOSAuthService *authService_;
    std::shared_ptr<AnalyticsService> analytics_;
    QVBoxLayout *layout_;
    QPointer<QWidget> content_;
};

} // namespace vorn
