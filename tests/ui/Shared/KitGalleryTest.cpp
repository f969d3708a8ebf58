/*
 * Builds a window of the kit's buttons, labels, panels and split view, and drives it through one
 * run per appearance. A run sets the palette, shows the window, hovers a button, raises a tooltip
 * and captures, then hides the tooltip and collapses the split for two more captures. The
 * appearance belongs to the shared palette and the tooltip to a shared coordinator, so both reach
 * beyond a single gallery and are put back by the test. The checks on the images are coarse: not
 * empty, and changed by the collapse.
 */
#include "Shared/ButtonStyles.h"
#include "Shared/CustomSplitView/EnvironmentMenuLabel.h"
#include "Shared/CustomSplitView/SidebarSplitViewController.h"
#include "Shared/FilterTextFieldStyle.h"
#include "Shared/GlassBackgroundStyle.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/SheetChromeButton.h"
#include "Shared/SoftSeparator.h"
#include "Shared/StyledButton.h"
#include "Shared/TextStyles.h"
#include "Shared/ToolbarIconButton.h"
#include "Shared/ToolbarIslandModifier.h"
#include "Shared/TooltipCoordinator.h"
#include "Shared/WindowEnvironment.h"

#include "ui/Shared/KitTestSupport.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A floating panel on the glass backing.
class GlassPanel : public QWidget {
public:
    explicit GlassPanel(bool roundedTop) : roundedTop_(roundedTop) { setFixedSize(180, 48); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const bool dark = Palette::shared().isDarkMode();
        if (roundedTop_)
            GlassBackgroundStyleRoundedTop{}.paint(painter, rect(), dark);
        else
            GlassBackgroundStyle{10}.paint(painter, rect(), dark);
    }

private:
    bool roundedTop_;
};

// Every piece of the kit in one window, as a person sees it.
struct Gallery {
    QWidget window;
    // Borrowed pointers into the widgets shown in the window; the gallery does not delete them
    // itself.
    SidebarSplitViewController *split = nullptr;
    ToolbarIconButton *runButton = nullptr;
    StyledButton *hovered = nullptr;

    Gallery()
    {
        WindowEnvironment::markAsWindow(&window);
        window.setWindowTitle(QStringLiteral("Vorn kit"));
        auto *sidebar = new QWidget;
        auto *sidebarLayout = new QVBoxLayout(sidebar);
        auto *heading = new QLabel(QStringLiteral("Tables"));
        heading->setFont(TextStyles::font(TextStyle::headline));
        sidebarLayout->addWidget(heading);
        for (const char *name : {"albums", "artists", "customers", "invoices", "tracks"})
            sidebarLayout->addWidget(new QLabel(QString::fromLatin1(name)));
        sidebarLayout->addWidget(new SoftSeparator);
        sidebarLayout->addStretch();

        auto *content = new QWidget;
        auto *grid = new QGridLayout(content);
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(10);
        const QMarginsF padding(8, 5, 8, 5);
        // enabled defaults to true, so the entries with a trailing false are the ones showing a
        // style's disabled look.
        struct Entry {
            QString label;
            ButtonStyle style;
            bool enabled = true;
        };
        const std::vector<Entry> entries{
            {QStringLiteral("Action"), ActionButtonStyle({.padding = padding})},
            {QStringLiteral("Active"), ActionButtonStyle({.padding = padding, .isActive = true})},
            {QStringLiteral("New"), WorkspaceCreateButtonStyle(7)},
            {QStringLiteral("Back"), AIBackButtonStyle()},
            {QStringLiteral("Go"), ChatSendButtonStyle()},
            {QStringLiteral("Go"), ChatSendButtonStyle(), false},
            {QStringLiteral("Apply"), FilterSubmitButtonStyle()},
            {QStringLiteral("Apply"), FilterSubmitButtonStyle(), false},
            {QStringLiteral("Column"), FilterDropdownStyle()},
            {QStringLiteral("Outline"), OutlineButtonStyle()},
            {QStringLiteral("Edit"), HoverActionButtonStyleText()},
            {QStringLiteral("Cancel"), RenameCancelButtonStyle()},
            {QStringLiteral("Save"), RenameSaveButtonStyle(Color::primaryButton())},
            {QStringLiteral("Disconnect"), compactMenuButtonStyle()},
            {QStringLiteral("Reconnect"), compactPrimaryStyle()},
            {QStringLiteral("Reconnect"), compactPrimaryStyle(), false},
            {QStringLiteral("Generate"), AICommandPromptPrimaryButtonStyle()},
            {QStringLiteral("Dismiss"), AICommandPromptSecondaryButtonStyle()},
        };
        int index = 0;
        for (const Entry &entry : entries) {
            auto *button = new StyledButton(entry.label, entry.style);
            button->setEnabled(entry.enabled);
            // Six to a row: index 13, Disconnect, lands in row 2, column 1. The 18 entries fill
            // rows 0 to 2, and the items below name rows 3 to 5 outright, so a nineteenth entry
            // would share row 3 with the file button.
            grid->addWidget(button, index / 6, index % 6, Qt::AlignLeft | Qt::AlignVCenter);
            if (index == 1 + 6)
                hovered = button;
            ++index;
        }
        auto *choose = new StyledButton(QStringLiteral("Choose a SQLite file…"), fileSelectionStyle());
        grid->addWidget(choose, 3, 0, 1, 6);

        auto *tools = new QWidget;
        auto *toolsLayout = new QHBoxLayout(tools);
        toolsLayout->setContentsMargins(0, 0, 0, 0);
        toolsLayout->setSpacing(2);
        // The action is empty because the button serves as the tooltip's anchor and is not
        // pressed.
        runButton = new ToolbarIconButton("play.fill", [] {}, false);
        toolsLayout->addWidget(runButton);
        toolsLayout->addWidget(new ToolbarIconButton("wand.and.stars", [] {}, false));
        toolsLayout->addWidget(new ToolbarIconButton("sparkles", [] {}, true));
        auto *row = new QHBoxLayout;
        row->addWidget(toolbarIsland(tools));
        row->addWidget(new SheetChromeButton("xmark", [] {}));
        row->addWidget(new EnvironmentMenuLabel(QStringLiteral("production"), false));
        row->addWidget(new EnvironmentMenuLabel(QStringLiteral("staging"), true));
        auto *filter = new QLineEdit;
        filter->setPlaceholderText(QStringLiteral("Filter values"));
        FilterTextFieldStyle::apply(filter);
        row->addWidget(filter);
        row->addStretch();
        grid->addLayout(row, 4, 0, 1, 6);
        auto *panels = new QHBoxLayout;
        panels->addWidget(new GlassPanel(false));
        panels->addWidget(new GlassPanel(true));
        panels->addStretch();
        grid->addLayout(panels, 5, 0, 1, 6);
        // Row 6 holds nothing and takes the spare height, which keeps the rows above together at
        // the top.
        grid->setRowStretch(6, 1);

        split = new SidebarSplitViewController(sidebar, content, {.autosaveName = std::nullopt}, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(split);
        window.resize(1100, 420);
    }

    void applyAppearance(bool dark)
    {
        // Changes the palette for the whole application, not just this gallery, so widgets that
        // ask Palette::shared() while painting agree with the window's own palette set next.
        Palette::shared().setApplicationAppearance(dark);
        window.setPalette(Palette::widgetPalette(dark));
        window.setAutoFillBackground(true);
    }

    // The whole screen, so that the tooltip window shows beside the gallery.
    QImage shot()
    {
        // Pending paint events are delivered first, otherwise the grab could show an earlier
        // state.
        QApplication::processEvents();
        QImage screen = window.screen()->grabWindow(0).toImage();
        // Some platforms refuse a screen grab and return a null image, and a screen may be
        // narrower than the window's 1100 pixels. The window then renders itself, which leaves out
        // the tooltip, a window of its own.
        if (screen.isNull() || screen.width() < window.width())
            return window.grab().toImage();
        // The crop goes from the window's own origin to screen coordinates, so a window at (200,
        // 100) is cut out from there at its own size.
        return screen.copy(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
    }
};

// Builds the gallery in both appearances, hovers a button, shows a tooltip with caps and
// collapses the split; with VORN_KIT_SCREENSHOTS set, saves each state there as a PNG.
TEST(KitGallery, RendersInBothAppearancesWithATooltipAndTheSplitCollapsing)
{
    const QString folder = qEnvironmentVariable("VORN_KIT_SCREENSHOTS");
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // A new gallery per round, so the second starts expanded and without the hover of the
        // first.
        Gallery gallery;
        gallery.applyAppearance(dark);
        gallery.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery.window));
        test::hover(gallery.hovered, true);
        TooltipCoordinator::shared().scheduleTooltip(
            QStringLiteral("Run query"), gallery.runButton, TooltipPosition::bottom, std::nullopt, 8,
            KeyboardShortcut::from(Keymap::sequence(KeyCommand::runQuery)), 0);
        ASSERT_TRUE(test::pumpUntil([] { return TooltipCoordinator::shared().currentTooltip() != nullptr; }));
        // Waits out the fade with 100 ms to spare, so the capture does not catch the tooltip half
        // faded.
        QTest::qWait(TooltipWindow::fadeMs + 100);
        const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QImage expanded = gallery.shot();
        EXPECT_FALSE(expanded.isNull());

        // The tooltip goes, fade included, before the split moves, so the next two captures show
        // the split without it.
        TooltipCoordinator::shared().hideTooltip();
        QTest::qWait(TooltipWindow::fadeMs + 100);
        gallery.split->collapse();
        // Half the animation time lands near the middle of the slide. That moment varies with the
        // machine's load, so the capture is saved but not compared.
        QTest::qWait(SidebarSplitViewController::animationMs / 2);
        const QImage sliding = gallery.shot();
        ASSERT_TRUE(test::pumpUntil([&] { return !gallery.split->isAnimating(); }));
        const QImage collapsed = gallery.shot();
        EXPECT_TRUE(gallery.split->isCollapsed());
        EXPECT_NE(expanded, collapsed);
        if (!folder.isEmpty()) {
            // Creates missing parent folders too and accepts a folder that exists, so the second
            // round can repeat it.
            QDir().mkpath(folder);
            expanded.save(folder + QStringLiteral("/kit-%1-expanded.png").arg(appearance));
            sliding.save(folder + QStringLiteral("/kit-%1-sliding.png").arg(appearance));
            collapsed.save(folder + QStringLiteral("/kit-%1-collapsed.png").arg(appearance));
        }
    }
    // nullopt lifts the forced appearance; without it, tests later in the same process would start
    // with the dark one of the last round.
    Palette::shared().setApplicationAppearance(std::nullopt);
}

} // namespace
} // namespace vorn
