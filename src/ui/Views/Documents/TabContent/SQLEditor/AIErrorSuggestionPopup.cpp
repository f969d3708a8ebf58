/*
 * Shows either a progress row or a row with accept and reject, and passes the user's choice on to
 * callbacks given at construction. setState alone decides which row is visible, and handleKey
 * reads that visibility to decide whether keys count. Buttons and keys meet in acceptAndRun and
 * reject, so both ways record the same analytics event before the callback runs.
 */
#include "Views/Documents/TabContent/SQLEditor/AIErrorSuggestionPopup.h"

#include "Services/AnalyticsService.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/TextStyles.h"
#include "Views/Documents/TabContent/SQLEditor/FloatingBox.h"
#include "Views/Documents/TabContent/SQLEditor/KeyCapLabel.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vorn {

AIErrorSuggestionPopup::AIErrorSuggestionPopup(std::shared_ptr<AnalyticsService> analytics, Actions actions, QWidget *parent)
    : QWidget(parent), analytics_(std::move(analytics)), actions_(std::move(actions))
{
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 2 + 8, 6, 2 + 8); // the 2-point inset plus the box's shadow room
    column->setSpacing(12);

    loadingRow_ = new QWidget(this);
    auto *loading = new QHBoxLayout(loadingRow_);
    loading->setContentsMargins(0, 8, 6, 8);
    loading->setSpacing(40);
    loadingLabel_ = new QLabel(loadingRow_);
    loadingLabel_->setFont(TextStyles::systemFont(12));
    Palette::setWidgetColor(loadingLabel_, {QPalette::WindowText}, NamedColor::secondaryLabel);
    spinner_ = new ProgressSpinner(12, loadingRow_);
    loading->addWidget(loadingLabel_);
    loading->addWidget(spinner_);
    loading->addStretch();
    column->addWidget(loadingRow_);

    choiceRow_ = new QWidget(this);
    auto *choice = new QHBoxLayout(choiceRow_);
    choice->setContentsMargins(0, 6, 0, 6);
    choice->setSpacing(8);
    auto *heading = new QLabel(QStringLiteral("Possible fix"), choiceRow_);
    heading->setObjectName(QStringLiteral("heading"));
    Palette::setWidgetColor(heading, {QPalette::WindowText}, NamedColor::secondaryLabel);
    accept_ = new StyledButton(QStringLiteral("Accept & Run ") + KeyCapLabel::text(KeyCommand::runQuery),
                               AICommandPromptPrimaryButtonStyle(), choiceRow_);
    reject_ = new StyledButton(QStringLiteral("Reject  ESC"), AICommandPromptSecondaryButtonStyle(), choiceRow_);
    accept_->setMinimumHeight(18);
    reject_->setMinimumHeight(18);
    choice->addWidget(heading);
    choice->addStretch();
    choice->addWidget(accept_);
    choice->addWidget(reject_);
    column->addWidget(choiceRow_);
    connect(accept_, &QAbstractButton::clicked, this, &AIErrorSuggestionPopup::acceptAndRun);
    connect(reject_, &QAbstractButton::clicked, this, &AIErrorSuggestionPopup::reject);
    Palette::repaintOnAppearanceChange(this);
    // Starts in the loading state, once the rows and the label that setState touches exist.
    setState(std::nullopt, QStringLiteral("SQL"), true);
}

void AIErrorSuggestionPopup::setState(std::optional<QString> suggestion, const QString &fixLabel, bool isLoading)
{
    loadingLabel_->setText(QStringLiteral("Generating ") + fixLabel + QStringLiteral(" Fix"));
    loadingRow_->setVisible(isLoading);
    // While loading, a suggestion already at hand stays hidden. With loading over and the
    // suggestion missing or empty, neither row shows.
    choiceRow_->setVisible(!isLoading && suggestion && !suggestion->isEmpty());
    adjustSize();
}

bool AIErrorSuggestionPopup::isShowingChoices() const
{
    // isHidden asks about this row's own flag. isVisible would also be false while the popup
    // itself is not yet on screen, and the answer would then depend on the host.
    return !choiceRow_->isHidden();
}

QString AIErrorSuggestionPopup::loadingText() const
{
    return loadingRow_->isHidden() ? QString() : loadingLabel_->text();
}

bool AIErrorSuggestionPopup::handleKey(QKeyEvent *event)
{
    // While the fix is still loading the keys are left to the caller, so false here means the host
    // should treat the event as unused.
    if (!isShowingChoices())
        return false;
    if (Keymap::matches(event, KeyCommand::runQuery)) {
        acceptAndRun();
        return true;
    }
    if (Keymap::matches(event, KeyCommand::rejectAISuggestion)) {
        reject();
        return true;
    }
    return false;
}

void AIErrorSuggestionPopup::acceptAndRun()
{
    if (analytics_)
        analytics_->capture(QStringLiteral("ai_error_fix_accepted"), {{QStringLiteral("action"), QStringLiteral("accept_and_run")}});
    // An empty std::function throws when called, so a host may leave a callback unset. The same
    // holds for analytics_, which may be null.
    if (actions_.onAcceptAndRun)
        actions_.onAcceptAndRun();
}

void AIErrorSuggestionPopup::reject()
{
    if (analytics_)
        analytics_->capture(QStringLiteral("ai_error_fix_rejected"));
    if (actions_.onReject)
        actions_.onReject();
}

void AIErrorSuggestionPopup::paintEvent(QPaintEvent *)
{
    // The shadow: black at 10 % spread around the box, 4 points down.
    QPainter painter(this);
    // The 8 pixels above and below are the room counted in the layout margins. Four rings shifted
    // down by 2 reach 2 pixels above the box and 6 below it. Each ring is filled whole, so near
    // the box they overlap and 4 times 0.025 builds up to about 10 %, fading to 2.5 % at the outer
    // edge.
    paintFloatingBox(painter, QRectF(rect()).adjusted(1, 8, -1, -8), 10, 4, 0.025, 2);
}

} // namespace vorn
