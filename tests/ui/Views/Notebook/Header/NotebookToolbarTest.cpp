/*
 * Drives the toolbar, header, refresh indicator, view switch and empty-state prompt as live
 * widgets, and checks what they show as well as what the NotebookDataController and its store
 * hold. A typical test stores blocks, opens a controller, builds widgets on it, acts, and lets
 * queued events run with settle() before reading the widgets. The shared recorder can hold query
 * refreshes with gated until release(), so that a run can be looked at while in progress.
 * Relative-time labels are checked on a virtual clock advanced by hand, while fades and slides run
 * in real time and are waited for.
 */
#include "support/TestPaths.h"
#include "Views/Notebook/Header/NotebookToolbarController.h"

#include "Models/Notebook.h"
#include "Services/SilentAnalyticsService.h"
#include "Shared/Palette.h"
#include "Views/Documents/FloatingActionBar/BarClock.h"
#include "Views/Notebook/EmptyState/NotebookEmptyStateController.h"
#include "Views/Notebook/Header/NotebookHeaderViewController.h"
#include "Views/Notebook/Header/RefreshStatusButton.h"
#include "Views/Notebook/Header/ToolbarControls.h"

#include "support/PerTestSettings.h"
#include "support/TestSupport.h"
#include "ui/Shared/MotionProbe.h"
#include "ui/Views/Notebook/NotebookStoreFixture.h"
#include "ui/Views/Notebook/RecordingBlockViewModels.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace vorn;

namespace {

// Keeps the names of all captured events in order, but the properties of notebook_published alone.
// A first publish is followed by first_notebook_published, which would otherwise replace the
// block_count that the publishing test reads afterwards.
class CapturingAnalytics final : public SilentAnalyticsService {
public:
    QStringList events;
    QVariantMap lastProperties;
    void capture(const QString &event, const QVariantMap &properties) override
    {
        events << event;
        if (event == QStringLiteral("notebook_published"))
            lastProperties = properties;
    }
};

// Runs a fixed number of event loop passes, because an event handled in one pass can post another
// for the next. It does not wait for time to go by: whatever depends on a running animation or a
// finished refresh needs runEventLoopUntil or pumpUntil with a condition.
void settle()
{
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
}

using Face = NotebookToolbarController::Face;

// Adds to the store fixture a controller whose query view models are recorded and whose analytics
// are captured. Tests that need neither use the fixture's own open().
class NotebookToolbarTest : public test::NotebookStoreFixture {
protected:
    // Opens a controller on the notebook's id and the same container, so a second call sees what
    // an earlier controller stored. The tests store their blocks before calling it, since load()
    // runs here, before the controller is handed out.
    std::unique_ptr<NotebookDataController> openRecorded()
    {
        auto controller = std::make_unique<NotebookDataController>(
            notebook->id(), *container,
            NotebookDataControllerDependencies{.viewModels = std::make_shared<test::RecordingBlockViewModelFactory>(recorder),
                                               .analytics = analytics});
        controller->load();
        return controller;
    }
    // Every block has a view model, so that a rerun has refreshes to run.
    static void makeViewModels(NotebookDataController &controller)
    {
        for (const auto &block : controller.blocks())
            controller.queryViewModel(block);
    }

    test::PerTestSettings settings;
    // Goes to the view model factory of each controller that openRecorded() makes, so one gated
    // flag and one log cover all of a test's controllers. While gated is set, a rerun stays in
    // progress until release().
    std::shared_ptr<test::BlockViewModelRecorder> recorder = std::make_shared<test::BlockViewModelRecorder>();
    // Also shared between the controllers of one test, so the event list keeps growing when the
    // notebook is opened again.
    std::shared_ptr<CapturingAnalytics> analytics = std::make_shared<CapturingAnalytics>();
};

// Walks one notebook through normal, preview, published and back to normal, then opens it with a
// second controller to show that being published is kept in the store and not in the toolbar.
TEST_F(NotebookToolbarTest, PublishingMovesThroughTheFourStatesAndTheStoredNotebookStaysPublished)
{
    storeBlock(NotebookBlockKind::query, QStringLiteral("Tracks"));
    storeBlock(NotebookBlockKind::query, QStringLiteral("Albums"));
    auto controller = openRecorded();
    makeViewModels(*controller);
    // Set before the first publish, so that the rerun it starts is still going when the spinner
    // and isRefreshing() are checked.
    recorder->gated = true;
    NotebookToolbarController toolbar(*controller);
    toolbar.resize(900, 44);
    toolbar.show();
    EXPECT_EQ(toolbar.visibleFace(), Face::normal);

    // Publish from the dashboard view: preview, agent panel closed, a full rerun with its
    // spinner in the preview face. Cancel still goes back to the notebook view.
    toolbar.selectDashboard();
    // Opened first, because otherwise the check that publishing closes the panel would pass
    // without anything having been closed.
    controller->setIsRightSidebarVisible(true);
    toolbar.publishTapped();
    settle();
    EXPECT_EQ(toolbar.visibleFace(), Face::preview);
    EXPECT_EQ(controller->viewMode(), NotebookViewMode::dashboard);
    EXPECT_FALSE(controller->isRightSidebarVisible());
    EXPECT_TRUE(controller->isRefreshing());
    EXPECT_TRUE(toolbar.showsRunAllSpinner(Face::preview));
    // Cancelled while the rerun is still held, which shows that leaving the preview does not
    // depend on the run having ended.
    toolbar.cancelPublishTapped();
    settle();
    EXPECT_EQ(toolbar.visibleFace(), Face::normal);
    EXPECT_EQ(controller->viewMode(), NotebookViewMode::notebook);
    EXPECT_FALSE(controller->isPublishPreviewing());
    // The run outlives the cancel, so it is let go and waited for here. The next publish then
    // starts with no refresh in progress, and with the gate off its own run can end by itself.
    recorder->release();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !controller->isRefreshing(); }, std::chrono::seconds(5)));
    recorder->gated = false;

    // Publish, then Confirm: the published face with its indicator reading "Just now".
    toolbar.publishTapped();
    // Confirm follows with no event loop pass in between, so it has to work while the rerun begun
    // by the publish tap may still be going.
    toolbar.confirmPublishTapped();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !controller->isRefreshing(); }, std::chrono::seconds(5)));
    settle();
    EXPECT_EQ(toolbar.visibleFace(), Face::published);
    EXPECT_TRUE(controller->isViewingPublished());
    EXPECT_EQ(toolbar.refreshStatusButton()->text(), QStringLiteral("Just now"));
    // Two blocks were stored at the top. A missing property would convert to 0 and fail here too.
    EXPECT_EQ(analytics->lastProperties.value(QStringLiteral("block_count")).toLongLong(), 2);

    // Edit: back to the notebook view; the notebook stays published and reopens published.
    toolbar.editTapped();
    settle();
    EXPECT_EQ(toolbar.visibleFace(), Face::normal);
    EXPECT_EQ(controller->viewMode(), NotebookViewMode::notebook);
    EXPECT_TRUE(controller->isPublished());
    toolbar.publishTapped();
    toolbar.confirmPublishTapped();
    // The second publish adds one event, not two: first_notebook_published is sent for the first
    // publish only.
    EXPECT_EQ(analytics->events, (QStringList{QStringLiteral("notebook_published"), QStringLiteral("first_notebook_published"),
                                              QStringLiteral("notebook_published")}));
    // Publishing again started another rerun, which has to end before a second controller is
    // opened on the same store.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !controller->isRefreshing(); }, std::chrono::seconds(5)));

    // Nothing is tapped on this pair: the published face and the dashboard view must come from the
    // stored notebook alone, and they are read straight after construction.
    auto reopened = openRecorded();
    NotebookToolbarController again(*reopened);
    EXPECT_EQ(again.visibleFace(), Face::published);
    EXPECT_EQ(reopened->viewMode(), NotebookViewMode::dashboard);
}

// Covers the toolbar's guards against repeated input: Run all during a run, Chat pressed twice,
// and choosing the view that is already showing.
TEST_F(NotebookToolbarTest, RunAllIsRefusedWhileARunIsInProgressAndTheSwitchActsOnlyOnChange)
{
    storeBlock(NotebookBlockKind::query, QStringLiteral("Tracks"));
    auto controller = openRecorded();
    makeViewModels(*controller);
    recorder->gated = true;
    NotebookToolbarController toolbar(*controller);
    toolbar.resize(900, 44);
    toolbar.show();

    toolbar.runAllTapped();
    // A copy of the whole log, so that any entry the second tap might add, for whichever block,
    // makes the comparison fail.
    const QStringList afterFirst = recorder->log;
    toolbar.runAllTapped();
    EXPECT_EQ(recorder->log, afterFirst) << "a second run all during a run starts nothing";
    settle();
    // The gate still holds the run, so the spinner is seen in a steady state. After release() it
    // has to be gone from the same face.
    EXPECT_TRUE(toolbar.showsRunAllSpinner(Face::normal));
    recorder->release();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !controller->isRefreshing(); }, std::chrono::seconds(5)));
    settle();
    EXPECT_FALSE(toolbar.showsRunAllSpinner(Face::normal));

    // Chat twice closes what the first opened.
    toolbar.chatTapped();
    EXPECT_TRUE(controller->isRightSidebarVisible());
    toolbar.chatTapped();
    EXPECT_FALSE(controller->isRightSidebarVisible());

    // Attached while the notebook view is showing. Selecting Notebook must emit nothing, and two
    // clicks on Dashboard must emit once: the first changes the mode and the second finds it
    // already set.
    QSignalSpy modes(controller.get(), &NotebookDataController::viewModeChanged);
    toolbar.selectNotebook();
    EXPECT_EQ(modes.count(), 0);
    QTest::mouseClick(toolbar.viewSwitch()->dashboardSegment(), Qt::LeftButton);
    QTest::mouseClick(toolbar.viewSwitch()->dashboardSegment(), Qt::LeftButton);
    EXPECT_EQ(modes.count(), 1);
    settle();
    EXPECT_TRUE(toolbar.viewSwitch()->showsDashboard());
}

TEST_F(NotebookToolbarTest, CompactTitleFollowsScrollingAndTheBackdropHidesWhatLiesBeneath)
{
    // An empty title makes the compact title fall back to its placeholder text. It is saved before
    // open(), because the controller is to find it in the store.
    notebook->setTitle(QString());
    writer->save();
    auto controller = open();
    NotebookToolbarController toolbar(*controller);
    toolbar.resize(900, 44);
    toolbar.show();
    EXPECT_FALSE(toolbar.showsScrolledState());
    controller->setIsScrolled(true);
    settle();
    EXPECT_TRUE(toolbar.showsScrolledState());
    EXPECT_EQ(toolbar.scrolledTitleText(), QStringLiteral("Untitled Notebook"));
    EXPECT_EQ(toolbar.scrolledStatusText(), QStringLiteral("Exploratory"));
    EXPECT_TRUE(toolbar.backdrop(Face::normal)->isVisible());
    // The backdrop is visible as soon as its fade begins, so full opacity is waited for
    // separately. The pixel check below would otherwise see red through a half-faded backdrop.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return toolbar.backdrop(Face::normal)->alpha() == 1.0; }, std::chrono::seconds(2)));
    // Over content (red here), in both appearances, no content shows between the controls.
    const std::optional<bool> before = Palette::shared().applicationAppearance();
    // The body uses EXPECT and not ASSERT, so a failure does not leave the test early and the
    // appearance saved above is put back after the loop.
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        QImage image(toolbar.size(), QImage::Format_ARGB32);
        image.fill(Qt::red);
        // Passing DrawChildren alone leaves out the window background that render() draws by
        // default. That background would cover the red and hide a gap between the controls.
        toolbar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Counts pixels that are still exactly the fill colour, meaning that nothing was painted
        // there. Counting starts at row 12; the strip above it is sampled by the single pixel
        // check after the loops.
        int red = 0;
        for (int y = 12; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += image.pixelColor(x, y) == QColor(Qt::red);
        EXPECT_EQ(red, 0) << (dark ? "dark" : "light");
        // With a width of 900 this samples x = 225, y = 2, and expects the backdrop's fill for the
        // appearance just set, which shows that the colour follows the palette.
        EXPECT_EQ(image.pixelColor(image.width() / 4, 2).rgb(), ToolbarBlurView::fillColor(dark).rgb()) << (dark ? "dark" : "light");
    }
    Palette::shared().setApplicationAppearance(before);

    controller->setIsScrolled(false);
    settle();
    EXPECT_FALSE(toolbar.showsScrolledState());
    // Scrolling back changes the state at once, but the backdrop is hidden only when it has faded
    // out, hence the wait.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return toolbar.backdrop(Face::normal)->isHidden(); }, std::chrono::seconds(2)));
}

// Contrasts two kinds of control: a ToolbarClickView acts when the button is released inside it, a
// ToolbarButtonView as soon as it is pressed.
TEST_F(NotebookToolbarTest, ClickViewActsOnReleaseInsideAndFlatButtonsOnPress)
{
    // One counter serves both controls: the click view adds 1 and the button adds 10, so the total
    // tells which of them acted. It is declared before the host, whose children hold lambdas that
    // refer to it.
    int clicks = 0;
    QWidget host;
    host.resize(200, 100);
    auto *click = new ToolbarClickView([&] { ++clicks; }, &host);
    click->setGeometry(0, 0, 36, 36);
    auto *button = new ToolbarButtonView([&] { clicks += 10; }, &host);
    button->setGeometry(100, 0, 60, 28);
    host.show();

    QTest::mousePress(click, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 0);
    QTest::mouseRelease(click, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);
    QTest::mousePress(click, Qt::LeftButton, {}, QPoint(10, 10));
    // The point is in the click view's own coordinates, and x = 80 lies outside its width of 36,
    // so the release counts as dragged off and the total stays 1.
    QTest::mouseRelease(click, Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_EQ(clicks, 1) << "dragged off before release";
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // 1 from the earlier click plus 10 from this press. The release that follows must leave it at
    // 11.
    EXPECT_EQ(clicks, 11);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 11);
}

// ---- Header

TEST_F(NotebookToolbarTest, TwoHeadersStayInStepWithoutOverwritingTheFieldBeingEdited)
{
    // Both headers edit the same controller. The rule under test is that a change reaches the
    // other header, but does not replace text in a field that has the focus.
    auto controller = open();
    QWidget window;
    auto *first = new NotebookHeaderViewController(*controller, &window);
    auto *second = new NotebookHeaderViewController(*controller, &window);
    second->move(0, 200);
    window.resize(700, 400);
    window.show();
    // Widgets get keyboard focus only in an active window, and the rule for the focused field
    // depends on it.
    window.activateWindow();

    // The description is stored at every keystroke and shows in the other header at once.
    first->descriptionField()->textView()->setFocus();
    QTest::keyClicks(first->descriptionField()->textView(), QStringLiteral("Q3"));
    settle();
    EXPECT_EQ(controller->descriptionText(), QStringLiteral("Q3"));
    EXPECT_EQ(second->descriptionField()->text(), QStringLiteral("Q3"));
    // An outside change leaves the description being edited alone.
    controller->setDescriptionText(QStringLiteral("elsewhere"));
    settle();
    EXPECT_EQ(first->descriptionField()->text(), QStringLiteral("Q3"));
    EXPECT_EQ(second->descriptionField()->text(), QStringLiteral("elsewhere"));

    // The title is stored when editing ends, and the focused field keeps its own text.
    first->titleField()->setFocus();
    first->titleField()->selectAll();
    QTest::keyClicks(first->titleField(), QStringLiteral("Revenue"));
    // Arrives between typing and the end of editing: the unfocused header takes it over, the
    // focused one keeps "Revenue".
    controller->setTitle(QStringLiteral("Outside"));
    settle();
    EXPECT_EQ(first->titleField()->text(), QStringLiteral("Revenue"));
    EXPECT_EQ(second->titleField()->text(), QStringLiteral("Outside"));
    // Return ends the editing and stores the typed text, so "Revenue" replaces the "Outside" set a
    // moment ago, in the controller and in the other header.
    QTest::keyClick(first->titleField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(controller->title(), QStringLiteral("Revenue"));
    EXPECT_EQ(second->titleField()->text(), QStringLiteral("Revenue"));

    // An emptied title is stored empty and shows its placeholder.
    first->titleField()->setFocus();
    first->titleField()->clear();
    QTest::keyClick(first->titleField(), Qt::Key_Return);
    settle();
    // Reads the notebook itself, since the point is that the model holds an empty string;
    // "Untitled Notebook" exists only as the field's placeholder.
    EXPECT_EQ(controller->notebook()->title(), QString());
    EXPECT_EQ(second->titleField()->placeholderText(), QStringLiteral("Untitled Notebook"));

    // The status list stores the choice; both controls follow.
    QTest::mouseClick(first->statusButton(), Qt::LeftButton);
    ASSERT_NE(first->statusButton()->popover(), nullptr);
    auto options = first->statusButton()->popover()->findChildren<StatusOptionItem *>();
    // Must stop the test on failure, because the entries are picked by index below: 0 is the
    // status currently set and 2 is Approved.
    ASSERT_EQ(options.size(), 4);
    EXPECT_TRUE(options[0]->isSelected());
    QTest::mouseClick(options[2], Qt::LeftButton);
    settle();
    EXPECT_EQ(controller->status(), NotebookStatus::approved);
    EXPECT_EQ(second->statusButton()->text(), QStringLiteral("Approved"));

    // Published or previewed: read-only, no status control; editable again after Edit.
    controller->setIsPublishPreviewing(true);
    settle();
    // The title is checked on one header and the description on the other, so both have to follow
    // the controller's flag.
    EXPECT_TRUE(first->titleField()->isReadOnly());
    EXPECT_FALSE(second->descriptionField()->isEditable());
    EXPECT_FALSE(first->statusButton()->isVisible());
    controller->setIsPublishPreviewing(false);
    settle();
    EXPECT_FALSE(first->titleField()->isReadOnly());
    EXPECT_TRUE(first->statusButton()->isVisible());
}

// Checks the two ends of the field's height: an empty description still takes a full line, and a
// long one is not cut off or scrolled at that height.
TEST_F(NotebookToolbarTest, DescriptionIsNeverShorterThanOneLineAndGrowsWithItsText)
{
    auto controller = open();
    NotebookHeaderViewController header(*controller);
    header.resize(700, 200);
    header.show();
    EXPECT_TRUE(header.descriptionField()->showsPlaceholder());
    EXPECT_EQ(header.descriptionField()->height(), 18);
    // The sentence is 31 characters with its trailing space, so 40 copies make 1,240, far more
    // than a line of a 700 pixel header holds. The height must pass 36, which is two lines of 18.
    controller->setDescriptionText(QStringLiteral("A long description that wraps. ").repeated(40));
    settle();
    EXPECT_FALSE(header.descriptionField()->showsPlaceholder());
    EXPECT_GT(header.descriptionField()->height(), 36);
}

// ---- Refresh status indicator

struct RefreshCase {
    const char *name;
    // Age of the last refresh. Empty stands for a notebook that was never refreshed, and a
    // negative value for a date in the future.
    std::optional<qint64> secondsAgo;
    // Feeds only the colour check, and there only together with secondsAgo: a notebook never
    // refreshed is stale but is not drawn in orange.
    bool stale;
    RefreshStatusButton::LeadingMode mode;
    bool justNow;
    // Whether an update must be pending once the indicator is shown. With no refresh date there is
    // no relative time that could change.
    bool timer;
};

// Pins the exact ages at which the indicator changes: the text stops being "Just now" at 60
// seconds, and the warning begins one second after 86,400.
TEST_F(NotebookToolbarTest, RefreshIndicatorBoundariesOnAVirtualClock)
{
    const QDateTime base = QDateTime::currentDateTimeUtc();
    using Mode = RefreshStatusButton::LeadingMode;
    const RefreshCase cases[] = {
        {"never refreshed", std::nullopt, true, Mode::warningIcon, false, false},
        {"59 s", 59, false, Mode::labelOnly, true, true},
        {"exactly 60 s", 60, false, Mode::labelOnly, false, true},
        {"exactly 86,400 s", 86400, false, Mode::labelOnly, false, true},
        {"86,401 s", 86401, true, Mode::warningIcon, false, true},
        {"a future date", -120, false, Mode::labelOnly, true, true},
    };
    for (const RefreshCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The sign is turned round to go back in time: 59 gives base minus 59 seconds, and -120
        // gives base plus 120 seconds.
        notebook->setLastRefreshedAt(c.secondsAgo ? std::optional(base.addSecs(-*c.secondsAgo)) : std::nullopt);
        writer->save();
        auto controller = open();
        VirtualBarClock timers;
        // The virtual clock is not advanced here, so now stays equal to base and an age of exactly
        // 60 or 86,400 seconds cannot drift past its boundary while the widgets are built.
        RefreshStatusButton indicator(*controller, nullptr, {.now = [&] { return base.addMSecs(timers.now()); }, .timers = &timers});
        indicator.show();
        EXPECT_EQ(indicator.leadingMode(), c.mode);
        if (!c.secondsAgo)
            EXPECT_EQ(indicator.text(), QStringLiteral("Never refreshed"));
        else if (c.justNow)
            EXPECT_EQ(indicator.text(), QStringLiteral("Just now"));
        else
            EXPECT_EQ(indicator.text(), abbreviatedRelativeTime(base.addSecs(-*c.secondsAgo), base));
        EXPECT_EQ(indicator.textColor(), Palette::shared().color(c.stale && c.secondsAgo ? NamedColor::systemOrange : NamedColor::tertiaryLabel));
        EXPECT_EQ(indicator.hasPendingUpdate(), c.timer);
    }
    // Argument and result are seconds. A "Just now" label is next updated at age 61, so at age
    // -120 the wait is 61 + 120 = 181. Up to the hour the step is 60 seconds, and from 3,600 on it
    // is 300.
    EXPECT_DOUBLE_EQ(RefreshStatusButton::nextUpdateDelay(-120), 181);
    EXPECT_DOUBLE_EQ(RefreshStatusButton::nextUpdateDelay(3599), 60);
    EXPECT_DOUBLE_EQ(RefreshStatusButton::nextUpdateDelay(3600), 300);
}

// Follows one indicator through its timer, its popover and a refresh started from that popover.
// The timer must exist only while the indicator is shown.
TEST_F(NotebookToolbarTest, RefreshIndicatorTicksOnItsClockOnlyInAWindowAndItsPopoverRefreshes)
{
    const QDateTime base = QDateTime::currentDateTimeUtc();
    notebook->setLastRefreshedAt(base.addSecs(-10));
    writer->save();
    storeBlock(NotebookBlockKind::query, QStringLiteral("Tracks"));
    auto controller = openRecorded();
    makeViewModels(*controller);
    recorder->gated = true;
    // Declared before the indicator, which holds a pointer to it and must therefore be destroyed
    // first.
    VirtualBarClock timers;
    RefreshStatusButton indicator(*controller, nullptr, {.now = [&] { return base.addMSecs(timers.now()); }, .timers = &timers});
    EXPECT_EQ(indicator.text(), QStringLiteral("Just now"));
    EXPECT_FALSE(indicator.hasPendingUpdate()) << "no timer outside a window";
    indicator.show();
    ASSERT_TRUE(indicator.hasPendingUpdate());
    // The age is now 10 + 50 = 60 seconds, yet the text stays, because it is read again only when
    // the timer fires at age 61. One more second brings that about.
    timers.advance(50'000);
    EXPECT_EQ(indicator.text(), QStringLiteral("Just now")) << "61 - 10 s have not passed";
    timers.advance(1'000);
    EXPECT_EQ(indicator.text(), abbreviatedRelativeTime(base.addSecs(-10), base.addSecs(51)));
    EXPECT_NE(indicator.text(), QStringLiteral("Just now"));
    // Hiding must drop the pending update. The indicator is shown again straight afterwards
    // because the popover part needs it on screen.
    indicator.hide();
    EXPECT_FALSE(indicator.hasPendingUpdate());
    indicator.show();

    // At the screen's right edge, as in a window's toolbar: the popover stays on the screen.
    const QRect screen = indicator.screen()->availableGeometry();
    // QRect::right() is the last column inside the rectangle, so the 1 is added to make the edges
    // meet: on a screen from 0 to 1919, a 100 pixel indicator goes to x = 1820.
    indicator.move(screen.right() + 1 - indicator.width(), screen.top());
    QTest::mouseClick(&indicator, Qt::LeftButton);
    ASSERT_NE(indicator.popover(), nullptr);
    EXPECT_TRUE(screen.contains(indicator.popover()->frameGeometry())) << indicator.popover()->frameGeometry().x();
    auto *content = indicator.popover()->findChild<RefreshPopoverController *>();
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->titleText().startsWith(QStringLiteral("Data refreshed:  ")));
    EXPECT_NE(indicator.popover()->findChild<QLabel *>(), nullptr);
    // Nothing refreshes a dashboard on a schedule, so the popover must not promise it.
    bool sentence = false;
    for (auto *label : indicator.popover()->findChildren<QLabel *>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("automatically"))) << label->text().toStdString();
        // Collected with |= so that one matching label is enough, whatever its place among the
        // others.
        sentence |= label->text() == QStringLiteral("This dashboard shows the data of its last refresh. It does not fetch new data by itself.");
    }
    EXPECT_TRUE(sentence);
    QTest::mouseClick(content->refreshButton(), Qt::LeftButton);
    // Between the click and settle() the popover still exists, so its button can be read in the
    // refreshing state. After settle() the popover is gone and content must not be used any more.
    EXPECT_TRUE(controller->isRefreshing());
    EXPECT_FALSE(content->refreshButton()->isEnabled());
    EXPECT_EQ(content->refreshButton()->text(), QStringLiteral("Refreshing…"));
    settle();
    EXPECT_EQ(indicator.popover(), nullptr) << "the start of a refresh closes the popover";
    EXPECT_EQ(indicator.leadingMode(), RefreshStatusButton::LeadingMode::spinner);
    recorder->release();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !controller->isRefreshing(); }, std::chrono::seconds(5)));
    settle();
    EXPECT_EQ(indicator.leadingMode(), RefreshStatusButton::LeadingMode::labelOnly);
    EXPECT_EQ(indicator.text(), QStringLiteral("Just now"));
}

// On the published face the indicator is as wide as its text and right against Edit, each time
// the text changes: a refresh that turns "Never refreshed" into "Just now", and the minute after.
TEST_F(NotebookToolbarTest, RefreshIndicatorKeepsToItsTextsWidthBesideEdit)
{
    // Starts with no refresh date, so the indicator goes from its "Never refreshed" text to "Just
    // now" and then to a relative time, and the layout has to follow at each step.
    storeBlock(NotebookBlockKind::query, QStringLiteral("Tracks"));
    auto controller = openRecorded();
    makeViewModels(*controller);
    // Sets the published face directly. Going through Publish would start a rerun and so lose the
    // "Never refreshed" state that is checked first.
    controller->setIsViewingPublished(true);
    controller->setViewMode(NotebookViewMode::dashboard);
    const QDateTime base = QDateTime::currentDateTimeUtc();
    VirtualBarClock timers;
    NotebookToolbarController toolbar(*controller, {.now = [&] { return base.addMSecs(timers.now()); }, .timers = &timers});
    toolbar.resize(900, 44);
    toolbar.show();
    settle();
    ASSERT_EQ(toolbar.visibleFace(), Face::published);
    RefreshStatusButton *indicator = toolbar.refreshStatusButton();
    QWidget *edit = toolbar.faceView(Face::published)->findChild<QWidget *>(QStringLiteral("EditButton"));
    ASSERT_NE(edit, nullptr);
    // Checks text, width and position together. The 8 is the gap to Edit: an indicator 70 pixels
    // wide has to begin 78 pixels left of the button, so a width kept from the previous text would
    // show up here.
    const auto expectFitted = [&](const QString &text) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(indicator->text(), text);
        EXPECT_EQ(indicator->width(), indicator->sizeHint().width());
        EXPECT_EQ(indicator->x() + indicator->width() + 8, edit->x());
    };
    expectFitted(QStringLiteral("Never refreshed"));

    controller->rerunAllQueries();
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !controller->isRefreshing(); }, std::chrono::seconds(5)));
    settle();
    expectFitted(QStringLiteral("Just now"));

    // A label made at age zero is updated after 61 seconds. 62 leaves a second to spare in case
    // the refresh was stamped a little after base.
    timers.advance(62'000);
    settle();
    ASSERT_NE(indicator->text(), QStringLiteral("Just now"));
    // Computed from the controller's own stamp and not from base, because the moment at which the
    // rerun ended is not fixed by the test.
    expectFitted(abbreviatedRelativeTime(*controller->lastRefreshedAt(), base.addMSecs(timers.now())));
}

} // namespace

namespace {

// The toolbar's normal and published faces above the header, and the empty-notebook prompt,
// in light and dark.
TEST_F(NotebookToolbarTest, ScreenshotsOfToolbarHeaderAndPrompt)
{
    notebook->setDescriptionText(QStringLiteral("Quarterly revenue by genre and country"));
    // 25 hours are 90,000 seconds, over the limit of 86,400, so the published face is drawn with
    // its stale warning.
    notebook->setLastRefreshedAt(QDateTime::currentDateTimeUtc().addSecs(-25 * 3600));
    writer->save();
    for (const bool dark : {false, true}) {
        Palette::shared().setApplicationAppearance(dark);
        // Two controllers on one notebook let both faces stand in a single picture. They are
        // declared before the host, so the widgets that refer to them are destroyed first.
        auto editing = open();
        auto published = open();
        published->setIsViewingPublished(true);
        published->setViewMode(NotebookViewMode::dashboard);
        QWidget host;
        host.setPalette(Palette::widgetPalette(dark));
        host.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Made without a parent: the layout belongs to the host, so adding a widget hands it to
        // the host, which deletes it at the end of the pass.
        column->addWidget(new NotebookToolbarController(*editing));
        column->addWidget(new NotebookHeaderViewController(*editing));
        column->addWidget(new NotebookToolbarController(*published));
        column->addWidget(new NotebookHeaderViewController(*published));
        host.resize(900, 360);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QTest::qWait(100);
        // Only the saving is checked. The pictures are not compared with anything.
        EXPECT_TRUE(host.grab().save(vorn::test::binaryPath(dark ? "/notebook-toolbar-dark.png" : "/notebook-toolbar-light.png")));

        NotebookEmptyStateController prompt(*editing);
        prompt.setPalette(Palette::widgetPalette(dark));
        prompt.setAutoFillBackground(true);
        prompt.resize(900, 500);
        prompt.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
        QTest::keyClicks(prompt.inputTextView()->textView(), QStringLiteral("Which genres sell best?"));
        QTest::qWait(100);
        EXPECT_TRUE(prompt.grab().save(vorn::test::binaryPath(dark ? "/notebook-prompt-dark.png" : "/notebook-prompt-light.png")));
    }
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace

// A title still being typed when the header goes is stored by the header itself, while it is
// whole, and the field's late focus-out stores nothing more.
TEST_F(NotebookToolbarTest, AHeaderTornDownWhileItsTitleIsTypedStoresTheTitleOnce)
{
    // The title is left in the middle of editing, with no Return and no change of focus, so that
    // only the header's destruction can store it.
    auto data = openRecorded();
    QWidget window;
    auto *header = new NotebookHeaderViewController(*data, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(header);
    window.resize(800, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    header->titleField()->setFocus();
    // Without focus the field would not be in the state under test, so the test stops here if
    // focus does not arrive.
    ASSERT_TRUE(test::pumpUntil([&] { return header->titleField()->hasFocus(); }));
    header->titleField()->selectAll();
    QTest::keyClicks(header->titleField(), QStringLiteral("Quarterly"));
    // Attached after the typing, so it counts only what the teardown emits.
    QSignalSpy titles(data.get(), &NotebookDataController::titleChanged);
    // Deleted by hand while the window and the controller are still alive. A count of 0 would mean
    // that the typed title was lost, and 2 that the late focus-out stored it again.
    delete header;
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(data->title(), QStringLiteral("Quarterly"));
    data->saveContext();
    EXPECT_EQ(storedRows(), QStringList()) << "the store still opens";
    // A context of its own reads the title back from the container, independently of the notebook
    // object that the controller has been changing.
    ModelContext reader(*container);
    EXPECT_EQ(reader.fetch<Notebook>().front()->title(), QStringLiteral("Quarterly"));
}

// Needs no notebook: the switch is built with empty callbacks and driven through setSelection(),
// whose second argument says whether the highlight slides. It runs once with normal and once with
// reduced motion.
TEST(NotebookViewSwitchTest, TheHighlightSlidesOverThreeTenthsOfASecondAndTheTintsSwap)
{
    for (const bool reduced : {false, true}) {
        test::ReducedMotion motion(reduced);
        NotebookViewSwitch viewSwitch([] {}, [] {});
        const auto tint = [](QPushButton *segment) { return segment->palette().color(QPalette::ButtonText); };
        const QColor label = Palette::shared().color(NamedColor::label);
        const QColor secondary = Palette::shared().color(NamedColor::secondaryLabel);
        EXPECT_EQ(tint(viewSwitch.notebookSegment()), secondary) << "no selection applied yet";
        EXPECT_EQ(tint(viewSwitch.dashboardSegment()), secondary);
        viewSwitch.show();
        // The first selection is made without animation, so the highlight must already be under
        // Dashboard. Its position is kept as the start of the slide that follows.
        viewSwitch.setSelection(true, false);
        const double dashboardX = viewSwitch.dashboardSegment()->x();
        EXPECT_EQ(viewSwitch.highlightOffset(), dashboardX) << "built under Dashboard without sliding";
        EXPECT_EQ(tint(viewSwitch.dashboardSegment()), label);
        EXPECT_EQ(tint(viewSwitch.notebookSegment()), secondary);

        viewSwitch.setSelection(false, true);
        EXPECT_EQ(tint(viewSwitch.notebookSegment()), label) << "the tints swap at once";
        // With reduced motion the same animated call has to land at the end position at once, and
        // there is no slide left to observe in this pass.
        if (reduced) {
            EXPECT_NE(viewSwitch.slide().state(), QAbstractAnimation::Running);
            EXPECT_EQ(viewSwitch.highlightOffset(), viewSwitch.notebookSegment()->x()) << "reduced motion: the end at once";
            continue;
        }
        ASSERT_EQ(viewSwitch.slide().state(), QAbstractAnimation::Running);
        EXPECT_EQ(viewSwitch.slide().duration(), 300);
        // The curve (0.2, 0.8), (0.2, 1.0) is well past half way at a quarter of the time.
        EXPECT_GT(viewSwitch.slide().easingCurve().valueForProgress(0.25), 0.75);
        // Waits until the highlight has left its start, then requires that it has not yet arrived.
        // Together the two checks prove an intermediate position, which a jump would not give.
        ASSERT_TRUE(test::pumpUntil([&] { return viewSwitch.highlightOffset() < dashboardX; }));
        EXPECT_GT(viewSwitch.highlightOffset(), viewSwitch.notebookSegment()->x()) << "mid-slide";
        ASSERT_TRUE(test::pumpUntil([&] { return viewSwitch.slide().state() != QAbstractAnimation::Running; }));
        EXPECT_EQ(viewSwitch.highlightOffset(), viewSwitch.notebookSegment()->x());
    }
}
