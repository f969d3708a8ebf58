#pragma once

#include "Platform/NotificationCenter.h"
#include "Services/ConvexOAuth/ConvexAuthorizedProject.h"
#include "Services/ConvexOAuth/ConvexOAuthConfig.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vorn {

class StyledButton;

// The Convex page: authorises a project in the browser (OAuth with PKCE) and completes only with
// the callback whose "state" is the one it sent; any other callback is ignored. It then exchanges
// the code for the project's token and shows the project and its deployments. A new start
// replaces the flow under way; destroying the page ends it.
class ConvexOAuthView final : public QWidget {
    Q_OBJECT
public:
    enum class State { idle, waiting, exchanging, failed, authorized };

    explicit ConvexOAuthView(NotificationCenter *center = nullptr, QWidget *parent = nullptr);
    ~ConvexOAuthView() override;

    // Where the authorisation address goes: the desktop's browser unless a test takes it.
    void setOpenURL(std::function<void(const QUrl &)> openURL) { openURL_ = std::move(openURL); }
    // The application and addresses a flow uses; unset: the build's, as the settings override them.
    void setConfig(std::optional<ConvexOAuthConfig::Values> config) { config_ = std::move(config); }
    // An edited connection's token: the page names its project and offers "Re-authorize".
    void setExistingToken(const QString &token);

    // Starts a flow under a fresh state and PKCE pair, sends the browser to the authorisation
    // address and waits for the callback; returns the state.
    QString beginAuthorization();
    // Ends the flow under way; the page goes back to its start.
    void cancel();

    State state() const { return state_; }
    bool isWaiting() const { return state_ == State::waiting; }
    const QString &currentState() const { return requestState_; }
    // The failure shown, empty unless failed.
    const QString &errorText() const { return errorText_; }
    // The project the last flow authorised.
    const std::optional<ConvexAuthorizedProject> &project() const { return project_; }
    QString statusText() const;

    StyledButton *authorizeButton() const { return authorizeButton_; }
    StyledButton *cancelButton() const { return cancelButton_; }
    StyledButton *retryButton() const { return retryButton_; }

Q_SIGNALS:
    void authorizationCodeReceived(const QString &code);
    void stateChanged();

private:
    void handleCallback(const QVariantMap &userInfo);
    void stopObserving();
    void setState(State state);
    void exchange(const QString &code);

    NotificationCenter *center_;
    NotificationCenter::Token observer_;
    std::function<void(const QUrl &)> openURL_;
    std::optional<ConvexOAuthConfig::Values> config_;
    // The values of the flow under way.
    ConvexOAuthConfig::Values flowConfig_;
    State state_ = State::idle;
    QString requestState_;
    QString codeVerifier_;
    // Raised by every start and cancel: an exchange of an older flow drops its answer.
    quint64 generation_ = 0;
    QString errorText_;
    std::optional<ConvexAuthorizedProject> project_;
    std::optional<QString> existingProject_;

    QLabel *status_;
    QLabel *projectName_;
    QLabel *deployments_;
    QLabel *error_;
    StyledButton *authorizeButton_;
    StyledButton *cancelButton_;
    StyledButton *retryButton_;
};

} // namespace vorn
