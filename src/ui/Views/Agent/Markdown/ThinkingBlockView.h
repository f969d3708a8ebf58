#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QTimer;
class QElapsedTimer;

namespace vorn {

class MarkdownContentView;

// Keeps a scroll area pinned to its bottom until the user scrolls more than 30 pixels away
// from it; scrolling back near the bottom resumes the following.
class ScrollAnchor final : public QObject {
    Q_OBJECT
public:
    explicit ScrollAnchor(QScrollArea *scrollArea);

    bool isNearBottom(int threshold) const;
    // Runs the layout step first, then scrolls to the bottom unless the user scrolled away.
    void scrollToBottom(const std::function<void()> &layout);
    void resetUserScroll() { userScrolled_ = false; }
    bool userScrolled() const { return userScrolled_; }

private:
    QPointer<QScrollArea> scrollArea_;
    bool userScrolled_ = false;
    bool suppressTracking_ = false;
};

// One thinking section of a reply: a clickable header over a collapsible area with the
// reasoning (markdown) and the section's tool calls in groups of pill rows. While streaming the
// header reads "Thinking..." under a shimmer; finished, it shows the title or the thinking time.
class ThinkingBlockView final : public QWidget {
    Q_OBJECT
public:
    // No duration: the section is still streaming.
    explicit ThinkingBlockView(const QString &text, std::optional<int> finishedDuration,
                               QWidget *parent = nullptr);
    ~ThinkingBlockView() override;

    void update(const QString &text);
    using QWidget::update;
    void setActivelyStreaming(bool streaming);
    void finishAll();
    void addToolCall(const QString &id, const QString &name, const QString &displayText, bool isComplete);
    bool containsToolCall(const QString &id) const;
    void markToolCallComplete(const QString &id, const QString &displayText);

    static QScrollArea *makeOverlayScrollView(QWidget *documentView);
    static std::optional<QString> extractTitle(const QString &text);
    static QString stripTitle(const QString &text);

    // Read-only views of the state, for the panel and tests.
    QString headerText() const;
    bool isExpanded() const { return isExpanded_; }
    bool isFinished() const { return isFinished_; }
    bool hasReasoning() const { return hasReasoning_; }
    bool isChevronShown() const;
    bool isBulletShown() const { return !bulletDot_->isHidden(); }
    bool isShimmering() const;
    MarkdownContentView *markdownView() const { return markdownView_; }
    QScrollArea *reasoningScrollArea() const { return reasoningScroll_; }
    QScrollArea *toolScrollArea() const { return toolScroll_; }
    int contentHeight() const { return containerHeight_; }
    struct GroupSnapshot {
        QString key;
        QString header;
        QStringList rowIds;
    };
    QList<GroupSnapshot> toolGroups() const;
    // The row's label text, whether its spinner runs and whether its icon shows.
    struct RowState {
        QString text;
        bool spinnerShown = false;
        bool iconShown = false;
    };
    std::optional<RowState> toolCallRow(const QString &id) const;

    // Toggles the content area as a header click does.
    void toggleExpanded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct ToolCallRow {
        QString id;
        QWidget *pill = nullptr;
        QWidget *spinner = nullptr;
        QLabel *checkmark = nullptr;
        QLabel *label = nullptr;
        QString name;  // the tool's, which picks the pill's icon
    };
    struct ToolCallGroup {
        QString toolName;  // the group key
        QString header;
        QWidget *container = nullptr;
        QVBoxLayout *pillStack = nullptr;
        QList<ToolCallRow> rows;
        QLabel *icon = nullptr;
    };

    void setupViews();
    void updateReasoningLayout();
    int targetContentHeight();
    void setExpanded(bool expanded, bool animated);
    void updateExpandedHeight();
    void collapseQuietly();
    void stopHeightAnimation();
    void limitPillWidths();
    void updateChevronImage();
    void layoutAncestorTree();
    void startHeaderAnimations();
    void stopHeaderAnimations();
    void updateHeaderToFinished();
    void showFinishedHeader(int duration);
    void setupToolCallSection();
    ToolCallGroup &addToolGroup(const QString &key);
    void applyHeaderHover(bool hovering);
    void setContainerHeight(int height, int topGap);

    QLabel *titleLabel_ = nullptr;
    QLabel *chevronIcon_ = nullptr;
    QWidget *headerArea_ = nullptr;
    QWidget *bulletDot_ = nullptr;
    QWidget *timelineLine_ = nullptr;
    MarkdownContentView *markdownView_ = nullptr;
    QWidget *contentContainer_ = nullptr;
    QScrollArea *reasoningScroll_ = nullptr;
    QWidget *reasoningRow_ = nullptr;
    QWidget *toolCallContainer_ = nullptr;
    QScrollArea *toolScroll_ = nullptr;
    QVBoxLayout *toolGroupStack_ = nullptr;
    QList<ToolCallGroup> toolCallGroups_;
    ScrollAnchor *reasoningScrollAnchor_ = nullptr;
    ScrollAnchor *toolScrollAnchor_ = nullptr;
    QTimer *shimmerTimer_ = nullptr;
    qreal shimmerPhase_ = 0;

    bool isExpanded_ = false;
    bool isHovering_ = false;
    bool isFinished_ = false;
    int finishedDuration_ = 0;
    bool hasReasoning_ = false;
    std::optional<qint64> streamingStartMs_;
    std::optional<QString> extractedTitle_;
    int containerHeight_ = 0;
    int contentTop_ = 0;
    int reasoningHeight_ = 0;
};

} // namespace vorn
