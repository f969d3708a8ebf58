/*
 * Runs a browser authorization for a Convex project as a small state machine and shows its
 * progress. beginAuthorization builds a request, listens for the callback notification and opens
 * the browser; handleCallback accepts the matching answer and exchange trades its code for a
 * project in a coroutine. Each step ends in setState, which redraws the page from the stored
 * fields, so those fields must be filled in first. generation_ goes up with each new flow or
 * cancel, which is how a late exchange learns that its answer is no longer wanted.
 */
#include "Views/CreateConnection/ConvexOAuthView.h"

#include "Views/CreateDatabase/SheetControls.h"

#include "Concurrency/TaskHandle.h"
#include "Drivers/Convex/ConvexToken.h"
#include "Services/ConvexOAuth/ConvexOAuthClient.h"
#include "Services/ConvexOAuth/ConvexOAuthConfig.h"
#include "Services/ConvexOAuth/ConvexOAuthError.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace vorn {

Q_LOGGING_CATEGORY(convexOAuthLog, "vorn.connection-setup")

namespace {

// The text wraps and can be selected with the mouse, so an error message can be copied.
QLabel *pageText(double size, NamedColor colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(TextStyles::systemFont(size));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Palette::setWidgetColor(label, {QPalette::WindowText}, colour);
    return label;
}

} // namespace

// Without a center of its own the view listens on the shared one.
ConvexOAuthView::ConvexOAuthView(NotificationCenter *center, QWidget *parent)
    : QWidget(parent), center_(center ? center : &NotificationCenter::shared()),
      openURL_([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("ConvexOAuthView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    status_ = pageText(12, NamedColor::secondaryLabel, this);
    status_->setObjectName(QStringLiteral("convexStatus"));
    layout->addWidget(status_);
    projectName_ = pageText(13, NamedColor::label, this);
    projectName_->setObjectName(QStringLiteral("convexProject"));
    projectName_->setFont(TextStyles::systemFont(13, QFont::DemiBold));
    layout->addWidget(projectName_);
    deployments_ = pageText(12, NamedColor::secondaryLabel, this);
    deployments_->setObjectName(QStringLiteral("convexDeployments"));
    layout->addWidget(deployments_);
    error_ = pageText(12, NamedColor::systemRed, this);
    error_->setObjectName(QStringLiteral("convexError"));
    layout->addWidget(error_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    authorizeButton_ = new StyledButton(tr("Authorize in Browser"), SheetPrimaryButton::style(), this);
    authorizeButton_->setObjectName(QStringLiteral("authorizeButton"));
    cancelButton_ = new StyledButton(tr("Cancel"), OutlineButtonStyle(), this);
    cancelButton_->setObjectName(QStringLiteral("cancelAuthorizationButton"));
    retryButton_ = new StyledButton(tr("Try Again"), SheetPrimaryButton::style(), this);
    retryButton_->setObjectName(QStringLiteral("retryAuthorizationButton"));
    buttons->addWidget(authorizeButton_, 1);
    buttons->addWidget(retryButton_, 1);
    buttons->addWidget(cancelButton_);
    // A lone outline button sits at the start of the row rather than in its middle.
    buttons->addStretch(0);
    layout->addLayout(buttons);
    connect(authorizeButton_, &QAbstractButton::clicked, this, [this] { beginAuthorization(); });
    connect(retryButton_, &QAbstractButton::clicked, this, [this] { beginAuthorization(); });
    connect(cancelButton_, &QAbstractButton::clicked, this, &ConvexOAuthView::cancel);
    // Comes last because setState writes to all the labels and buttons created above.
    setState(State::idle);
}

ConvexOAuthView::~ConvexOAuthView()
{
    // The observer's handler captures this, so it is removed before the view goes away.
    stopObserving();
}

// Sets which project the idle page names. A token whose metadata can be parsed gives the project's
// display name, one without metadata gives a generic name, and an empty one clears it.
void ConvexOAuthView::setExistingToken(const QString &token)
{
    const auto meta = parseDeployKeyAndMeta(token).meta;
    // Without a token there is nothing to re-authorize: the page asks for a first authorisation.
    existingProject_ = token.isEmpty() ? std::nullopt
                       : meta ? std::optional(ConvexAuthorizedProject{.projectId = meta->projectId, .teamName = meta->teamName,
                                                                    .projectName = meta->projectName}
                                                .displayName())
                            : std::optional(tr("a Convex project"));
    // Applies the current state again to refresh the texts, without moving the flow on;
    // stateChanged is emitted all the same.
    setState(state_);
}

// Returns the state value that the callback must carry, or an empty string when no request could
// be made; the reason is then on the page and the view is in the failed state.
QString ConvexOAuthView::beginAuthorization()
{
    // A flow under way is replaced: its callback's state no longer matches and its exchange's
    // answer is dropped.
    ++generation_;
    // Once a new flow starts the earlier project is gone, so cancelling that flow leads back to
    // idle, not to authorized.
    project_.reset();
    errorText_.clear();
    // Kept for the whole flow, so the code is exchanged under the same configuration the request
    // was made with, even if the current one changes meanwhile.
    flowConfig_ = config_.value_or(ConvexOAuthConfig::current());
    if (!flowConfig_.isConfigured()) {
        requestState_.clear();
        codeVerifier_.clear();
        errorText_ = tr("Failed to authorize with Convex: this build has no Convex application configured");
        setState(State::failed);
        return {};
    }
    ConvexAuthorizationRequest request;
    try {
        request = ConvexOAuthClient(flowConfig_).makeRequest();
    } catch (const std::exception &error) {
        requestState_.clear();
        codeVerifier_.clear();
        errorText_ = tr("Failed to authorize with Convex: ") + QString::fromUtf8(error.what());
        setState(State::failed);
        return {};
    }
    requestState_ = request.state;
    codeVerifier_ = request.pkce.verifier;
    // A flow restarted while still waiting reuses the registration it has; a second one would
    // deliver each callback twice.
    if (!observer_.isValid()) {
        observer_ = center_->addObserver(NotificationNames::convexOAuthCallback, nullptr, this,
                                         [this](const NotificationCenter::Notification &notification) {
                                             handleCallback(notification.userInfo);
                                         });
    }
    // The observer and the waiting state are both in place before the browser opens, since
    // handleCallback drops whatever arrives in another state.
    setState(State::waiting);
    qCInfo(convexOAuthLog) << "[Auth] Opening the browser to authorize a Convex project";
    if (openURL_)
        openURL_(request.url);
    return requestState_;
}

void ConvexOAuthView::cancel()
{
    // Makes an exchange already under way discard its result when it returns.
    ++generation_;
    stopObserving();
    requestState_.clear();
    codeVerifier_.clear();
    errorText_.clear();
    // A project authorised earlier is kept, unless a new flow has begun since and reset it.
    setState(project_ ? State::authorized : State::idle);
}

void ConvexOAuthView::stopObserving()
{
    if (observer_.isValid())
        center_->remove(observer_);
    // The emptied handle makes isValid() false, so the next beginAuthorization registers again and
    // a repeated call here does nothing.
    observer_ = {};
}

// Takes the callback's state and code from the notification. An empty request state is refused
// outright, because a callback lacking a state reads as an empty string too and would otherwise
// match.
void ConvexOAuthView::handleCallback(const QVariantMap &userInfo)
{
    if (state_ != State::waiting)
        return;
    // Only the answer to our own request completes the flow: another state is a forged or stale
    // callback.
    if (requestState_.isEmpty() || userInfo.value(QStringLiteral("state")).toString() != requestState_) {
        qCWarning(convexOAuthLog) << "[Auth] Ignored a Convex callback whose state does not match";
        return;
    }
    const QString code = userInfo.value(QStringLiteral("code")).toString();
    // One accepted callback ends the listening; the next flow registers anew.
    stopObserving();
    Q_EMIT authorizationCodeReceived(code);
    exchange(code);
}

// Trades the code and the verifier for the authorised project without blocking the page; the
// outcome arrives in a later setState.
void ConvexOAuthView::exchange(const QString &code)
{
    setState(State::exchanging);
    const quint64 generation = generation_;
    // The verifier is moved out and the request state cleared, so neither can serve a second
    // exchange.
    const QString verifier = std::exchange(codeVerifier_, QString());
    requestState_.clear();
    // The view may be deleted while the coroutine is suspended, so it holds a QPointer and its own
    // copies of the code, verifier and configuration, and touches members only after the check
    // below.
    detach([self = QPointer(this), generation, code, verifier, config = flowConfig_]() -> QCoro::Task<> {
        std::optional<ConvexAuthorizedProject> project;
        QString failure;
        try {
            // Either this sets project or a handler below fills in failure, so an empty project
            // afterwards means the exchange failed.
            project = co_await ConvexOAuthClient(config).completeAuthorization(code, verifier);
        } catch (const ConvexOAuthError &error) {
            failure = error.description();
        } catch (const std::exception &error) {
            failure = QStringLiteral("Failed to authorize with Convex: ") + QString::fromUtf8(error.what());
        }
        // A closed sheet, a cancel or a newer flow: this answer is no one's any more.
        if (!self || generation != self->generation_)
            co_return;
        if (!project) {
            qCWarning(convexOAuthLog).noquote() << "❌" << failure;
            self->errorText_ = failure;
            self->setState(State::failed);
            co_return;
        }
        qCInfo(convexOAuthLog) << "✅ Authorized a Convex project with" << project->deployments.size() << "deployments";
        // Stored before setState, which dereferences project_ in the authorized state.
        self->project_ = std::move(project);
        self->setState(State::authorized);
    });
}

QString ConvexOAuthView::statusText() const
{
    return status_->text();
}

// Rebuilds the whole page for the given state. project_ must be set before authorized, and
// errorText_ before failed; labels left without text are hidden.
void ConvexOAuthView::setState(State state)
{
    state_ = state;
    QString status;
    QString project;
    QString deployments;
    switch (state) {
    case State::idle:
        if (existingProject_) {
            status = tr("Authorized for %1. Re-authorize to replace the connection's token.").arg(*existingProject_);
        } else {
            status = tr("Authorize access to your Convex project in the browser.");
        }
        break;
    case State::waiting: status = tr("Waiting for authorization in your browser…"); break;
    case State::exchanging: status = tr("Completing authorization with Convex…"); break;
    // The status line stays empty here, as the error label carries the message.
    case State::failed: break;
    case State::authorized: {
        status = tr("Authorized. Save to add the connection.");
        project = project_->displayName();
        auto list = project_->embeddedDeployments();
        // Groups deployments by type regardless of case; those of equal type keep the order they
        // came in.
        std::stable_sort(list.begin(), list.end(), [](const EmbeddedDeployment &a, const EmbeddedDeployment &b) {
            return a.deploymentType.compare(b.deploymentType, Qt::CaseInsensitive) < 0;
        });
        QStringList names;
        for (const auto &deployment : list)
            names << QStringLiteral("•  ") + deployment.name;
        deployments = names.join(u'\n');
        break;
    }
    }
    status_->setText(status);
    status_->setVisible(!status.isEmpty());
    projectName_->setText(project);
    projectName_->setVisible(!project.isEmpty());
    deployments_->setText(deployments);
    deployments_->setVisible(!deployments.isEmpty());
    error_->setText(state == State::failed ? errorText_ : QString());
    error_->setVisible(state == State::failed);
    // Once a project is known (the edited connection's, or one just authorised), authorising
    // again replaces it.
    const bool again = existingProject_ || state == State::authorized;
    authorizeButton_->setText(again ? tr("Re-authorize") : tr("Authorize in Browser"));
    authorizeButton_->setButtonStyle(again ? OutlineButtonStyle() : SheetPrimaryButton::style());
    // Authorize shows at rest, Try Again after a failure, and Cancel while a flow runs or has
    // failed, so a failed page offers both a retry and a way back to idle.
    authorizeButton_->setVisible(state == State::idle || state == State::authorized);
    retryButton_->setVisible(state == State::failed);
    cancelButton_->setVisible(state == State::waiting || state == State::exchanging || state == State::failed);
    // Sent after the widgets are updated, and on each call, even when the state is the same as
    // before.
    Q_EMIT stateChanged();
}

} // namespace vorn
