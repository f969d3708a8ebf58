#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace vorn {

class SidebarViewModel;

// The help popover's content: a greeting and four rows that open the issue tracker's
// new-issue page (bug, feature, question) or the maker's social-media profile in the browser.
// Both addresses are settings. 400 points wide. Main thread only.
class FeedbackForm final : public QWidget {
    Q_OBJECT
public:
    // The settings keys of the two addresses and their values when unset.
    static constexpr const char *issueTrackerKey = "FeedbackNewIssueURL";
    static constexpr const char *socialProfileKey = "FeedbackSocialProfileURL";
    static QString newIssueAddress();
    static QString socialProfileAddress();
    // The address the row of `type` opens ("bug", "feature", "general"; others: the plain page).
    static QString issueAddress(const QString &type);

    explicit FeedbackForm(SidebarViewModel *viewModel, QWidget *parent = nullptr);

    const std::optional<QString> &hoveredButton() const { return hoveredButton_; }
    void setHoveredButton(std::optional<QString> key);
    // The row with the hover key ("bug", "feature", "question", "twitter").
    QWidget *row(const QString &key) const;

private:
    void openGitHubIssue(const QString &type);
    void openQuickHelp();
    void clearFeedbackFlag();

    QPointer<SidebarViewModel> viewModel_;
    std::optional<QString> hoveredButton_;
};

} // namespace vorn
