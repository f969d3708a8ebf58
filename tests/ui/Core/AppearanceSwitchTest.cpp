/*
 * Checks that pages hidden during an appearance switch are drawn in the new appearance once they
 * are shown again. The test starts light, opens a notebook from home, goes back to home, switches
 * to dark, then shows each page in turn. It judges by rendered pixels rather than by palette
 * values. The palette is shared by the whole process, so the fixture puts the earlier setting back
 * afterwards.
 */
#include "ui/Core/ShellFixture.h"

#include "CodeEditor/CodeView.h"
#include "Shared/Palette.h"
#include "Views/Home/HomeView.h"
#include "Views/Home/WorkspaceRow.h"
#include "Views/Notebook/NotebookDataController.h"
#include "Views/Notebook/NotebookViewController.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace vorn {
namespace {

class AppearanceSwitchTest : public test::ShellTest {
protected:
    void TearDown() override
    {
        // Runs before the base teardown, while the delegate and its windows still exist.
        Palette::shared().setApplicationAppearance(before);
        ShellTest::TearDown();
    }

    static NotebookViewController *notebookWindow()
    {
        for (auto *window : WindowTabGroup::frontToBackWindows()) {
            if (auto *controller = window->findChild<NotebookViewController *>())
                return controller;
        }
        return nullptr;
    }

    // The lightest pixel of `widget` as its window renders it.
    static int lightestPixel(QWidget *widget)
    {
        QWidget *window = widget->window();
        // Grabbing through the window includes the backgrounds painted behind the widget, so the
        // text is measured against what is really under it.
        const QImage image = window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
        // An empty image leaves this at 0, which fails the callers' lower bound of 150.
        int lightest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lightest = std::max(lightest, QColor(image.pixel(x, y)).lightness());
        return lightest;
    }

    // Read when the fixture is constructed, ahead of the test body's first switch. An empty
    // optional is handed back as it is.
    std::optional<bool> before = Palette::shared().applicationAppearance();
};

// Pages the user is not looking at when the appearance changes are in the new one when shown:
// home's names, a notebook query block's current-line band and its Output field's text.
TEST_F(AppearanceSwitchTest, PagesHiddenDuringASwitchShowTheNewAppearance)
{
    Palette::shared().setApplicationAppearance(false);
    TabGroupPage *homePage = home->loadedWindow();
    auto *homeView = homePage->findChild<HomeView *>();
    ASSERT_NE(homeView, nullptr);
    homeView->createAndOpenNotebook();
    NotebookViewController *notebook = nullptr;
    // A null result keeps the wait going, so the window may appear late.
    ASSERT_TRUE(test::pumpUntil([&] { return (notebook = notebookWindow()) && notebook->isVisible(); }));
    notebook->dataController().addQueryBlock();
    CodeView *editor = nullptr;
    QLineEdit *output = nullptr;
    ASSERT_TRUE(test::pumpUntil([&] {
        editor = notebook->findChild<CodeView *>();
        for (auto *field : notebook->findChildren<QLineEdit *>())
            if (field->placeholderText() == u"output_name")
                output = field;
        return editor && output && editor->isVisible();
    }));
    output->setText(QStringLiteral("sales_by_country"));
    TabGroupPage *notebookPage = homePage->group()->currentWindow();
    ASSERT_NE(notebookPage, homePage);

    // Dark while the notebook is behind home.
    homePage->group()->setCurrentWindow(homePage);
    // The switch must come after the notebook is hidden, or it would reach a visible page and
    // prove nothing.
    ASSERT_TRUE(test::pumpUntil([&] { return !notebook->isVisible(); }));
    Palette::shared().setApplicationAppearance(true);
    homePage->group()->setCurrentWindow(notebookPage);
    ASSERT_TRUE(test::pumpUntil([&] { return editor->isVisible(); }));
    QTest::qWait(50);

    editor->setFocus();
    const auto band = editor->currentLineHighlightRect();
    ASSERT_TRUE(band.has_value());
    // Clipped to the visible area, then one row is trimmed at top and bottom: a band 20 high is
    // sampled over 18.
    const QRect bandRect = band->toAlignedRect().intersected(editor->viewport()->rect()).adjusted(0, 1, 0, -1);
    const QImage editorImage = editor->viewport()->grab(bandRect).toImage();
    ASSERT_FALSE(editorImage.isNull());
    // Samples near the right edge, away from text at the line's start: a 400 by 18 image is read
    // at (396, 9).
    EXPECT_LT(QColor(editorImage.pixel(editorImage.width() - 4, editorImage.height() / 2)).lightness(), 90)
        << "the current-line band is light-styled";
    EXPECT_GT(lightestPixel(output), 150) << "the Output field's text is dark on dark";

    // Home's names read light on the dark page.
    homePage->group()->setCurrentWindow(homePage);
    ASSERT_TRUE(test::pumpUntil([&] { return homeView->isVisible(); }));
    QTest::qWait(50);
    auto *row = homeView->findChild<WorkspaceRow *>();
    ASSERT_NE(row, nullptr);
    auto *title = row->findChild<QLabel *>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_GT(lightestPixel(title), 150) << "home's names are dark on dark";
}

} // namespace
} // namespace vorn
