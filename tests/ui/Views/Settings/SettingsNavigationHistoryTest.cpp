/*
 * Checks the state behind settings navigation without opening a window. The history is a list with
 * a current position, which pushes and back or forward steps move. The sidebar model reports
 * selections in two ways, a signal for real changes and a callback for every selection, and the
 * last test fixes the pane names that text is matched against.
 */
#include "Views/Settings/SettingsNavigationHistory.h"
#include "Views/Settings/SettingsSidebarViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vorn;

namespace {

using enum SettingsPane;
using Panes = std::vector<SettingsPane>;

} // namespace

TEST(SettingsNavigationHistory, WalksBackAndForwardAndDropsTheEntriesAheadOnAPush)
{
    SettingsNavigationHistory history;
    // An empty history has position -1, and stepping either way returns nothing instead of
    // failing.
    EXPECT_EQ(history.currentIndex(), -1);
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.canGoForward());
    EXPECT_EQ(history.goBack(), std::nullopt);
    EXPECT_EQ(history.goForward(), std::nullopt);

    for (SettingsPane pane : {general, keymap, about})
        history.push(pane);
    EXPECT_EQ(history.history(), (Panes{general, keymap, about}));
    EXPECT_EQ(history.currentIndex(), 2);
    EXPECT_TRUE(history.canGoBack());
    EXPECT_FALSE(history.canGoForward());

    EXPECT_EQ(history.goBack(), keymap);
    EXPECT_EQ(history.currentIndex(), 1);
    EXPECT_TRUE(history.canGoBack());
    EXPECT_TRUE(history.canGoForward());
    EXPECT_EQ(history.goBack(), general);
    EXPECT_FALSE(history.canGoBack());
    // A refused step leaves the position where it was, here at 0.
    EXPECT_EQ(history.goBack(), std::nullopt);
    EXPECT_EQ(history.currentIndex(), 0);

    // Pushed at position 0 of three entries: keymap and about are dropped and account becomes
    // entry 1, so there is nothing left to go forward to.
    history.push(account);
    EXPECT_EQ(history.history(), (Panes{general, account}));
    EXPECT_EQ(history.currentIndex(), 1);
    EXPECT_FALSE(history.canGoForward());
    EXPECT_EQ(history.goForward(), std::nullopt);
    EXPECT_EQ(history.currentIndex(), 1);
}

TEST(SettingsNavigationHistory, SkipsOnlyARepeatOfTheEntryShown)
{
    SettingsNavigationHistory history;
    // Five pushes leave three entries. The last general stays, because only the entry shown is
    // compared, not the whole history.
    for (SettingsPane pane : {general, general, keymap, keymap, general})
        history.push(pane);
    EXPECT_EQ(history.history(), (Panes{general, keymap, general}));
    EXPECT_EQ(history.currentIndex(), 2);

    // Pushing the entry shown after going back keeps the entries ahead.
    history.goBack();
    history.push(keymap);
    EXPECT_EQ(history.history(), (Panes{general, keymap, general}));
    EXPECT_EQ(history.currentIndex(), 1);
}

TEST(SettingsSidebarViewModel, TellsObserversOfRealChangesAndTheCallbackOfEverySelection)
{
    std::vector<std::pair<SettingsPane, bool>> calls;
    std::vector<bool> flagsSeen;
    SettingsSidebarViewModel model;
    // The flag is read from inside the callback, so the model must set it before calling.
    model.setOnPaneChange([&](SettingsPane pane, bool isUser) {
        calls.emplace_back(pane, isUser);
        flagsSeen.push_back(model.isUserSelection());
    });
    QSignalSpy changed(&model, &SettingsSidebarViewModel::selectedPaneChanged);
    EXPECT_EQ(model.selectedPane(), general);

    // General is already selected, so this reaches the callback but not the signal: three calls,
    // two signals.
    model.selectPane(general, true);
    model.selectPane(keymap, false);
    model.selectPane(about, true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model.selectedPane(), about);
    EXPECT_EQ(calls, (std::vector<std::pair<SettingsPane, bool>>{{general, true}, {keymap, false}, {about, true}}));
    EXPECT_EQ(flagsSeen, (std::vector<bool>{true, false, true}));
    // The flag keeps the value of the latest selection after the callback has returned.
    EXPECT_TRUE(model.isUserSelection());
}

TEST(SettingsPane, NamesItsCasesAndKnowsOnlyTheirExactRawValues)
{
    QStringList names;
    for (SettingsPane pane : SettingsPanes::allCases)
        names << SettingsPanes::rawValue(pane);
    EXPECT_EQ(names, (QStringList{"General", "Account", "Keymap", "About"}));
    EXPECT_EQ(SettingsPanes::fromRawValue("Keymap"), keymap);
    // Matching is exact, including case; anything else gives no pane rather than a default one.
    EXPECT_EQ(SettingsPanes::fromRawValue("keymap"), std::nullopt);
    EXPECT_EQ(SettingsPanes::fromRawValue(""), std::nullopt);
    EXPECT_STREQ(SettingsPanes::icon(account), "person.crop.circle");
}
