/*
 * Checks that the texts shown to users name keys and places in this platform's terms. The views
 * are built but never shown: their texts are gathered by walking the widget tree, then searched
 * for foreign words and for the wording expected here. Key names are checked in three places, the
 * key caps, the filter's Run button and Quick Look's Save button, so that they agree on forms such
 * as Ctrl+Return.
 */
#include "Views/CreateConnection/DatabaseSelectionView.h"
#include "Views/Documents/TabBar/TabBarView.h"
#include "Views/Documents/FloatingActionBar/QueryEditor.h"
#include "Views/Documents/TabContent/QuickLook/QuickLookViewController.h"

#include "Shared/CustomTooltip.h"
#include "Views/Documents/TabContent/SQLEditor/KeyCapLabel.h"

#include "ui/Views/Documents/DocumentAreaTestSupport.h"
#include "ui/Views/Documents/GridTestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::test;

namespace {

// Every text a user can read on `root`: labels, buttons, placeholders, native and kit tooltips.
QStringList readableTexts(const QWidget *root)
{
    QStringList texts;
    const auto collect = [&](const QWidget *widget) {
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            texts << field->placeholderText();
        // Read from whatever widget is passed in, so plain containers count too; the empty strings
        // this adds are removed at the end.
        texts << widget->toolTip() << widget->accessibleName();
        if (const auto *tracker = TooltipHoverTracker::of(widget))
            texts << tracker->values().text;
    };
    // findChildren returns descendants only, so the root has to be collected separately.
    collect(root);
    for (const auto *child : root->findChildren<QWidget *>())
        collect(child);
    texts.removeAll(QString());
    return texts;
}

// Words and signs of another desktop that must not reach this one.
void expectThisPlatformsWords(const QWidget *root)
{
    // Matched as case-sensitive substrings: a text with "Machine" would fail because of "Mac",
    // while "machine" would pass.
    static const QStringList foreign = {QStringLiteral("Mac"), QStringLiteral("⌘"), QStringLiteral("⌥"),
                                        QStringLiteral("Finder"), QStringLiteral("Keychain")};
    for (const auto &text : readableTexts(root))
        for (const auto &word : foreign)
            EXPECT_FALSE(text.contains(word)) << text.toStdString();
}

} // namespace

TEST(PlatformWordsTest, TheEngineChoiceAndTheTabStripSpeakOfThisComputer)
{
    QWidget window;
    auto *choice = new DatabaseSelectionView([](DatabaseType) {}, [] {}, &window);
    choice->resize(480, 640);
    expectThisPlatformsWords(choice);
    const auto subtitles = readableTexts(choice);
    // The search for foreign words would also pass on a view without texts, so this asks for
    // wording that must be present.
    EXPECT_TRUE(std::any_of(subtitles.begin(), subtitles.end(),
                            [](const QString &text) { return text.contains(QStringLiteral("this computer")); }));

    AppViewModel appViewModel;
    auto instance = offlineInstance();
    TabBarView strip(instance, &appViewModel);
    expectThisPlatformsWords(&strip);
    const auto tips = readableTexts(&strip);
    // Contains on a list compares whole strings, so the tooltip must match exactly, shortcut
    // included.
    EXPECT_TRUE(tips.contains(QStringLiteral("Previous Tab (also Ctrl+Shift+[)")));
    EXPECT_TRUE(tips.contains(QStringLiteral("Next Tab (also Ctrl+Shift+])")));
}

// A key cap names keys as the keymap card does: Run reads Ctrl+Return, never another desktop's sign.
TEST(PlatformWordsTest, KeyCapsNameTheKeysAsTheKeymapDoes)
{
    const struct {
        KeyCommand command;
        const char *cap;
    } cases[] = {{KeyCommand::runQuery, "Ctrl+Return"}, {KeyCommand::openAICommandPrompt, "Ctrl+L"},
                 {KeyCommand::nextTabAlternate, "Ctrl+Shift+]"}};
    // Compared as std::string, which gtest prints readably on a failure.
    for (const auto &c : cases)
        EXPECT_EQ(KeyCapLabel::text(c.command).toStdString(), c.cap);
}

// The filter's Run and Quick Look's Save show their Ctrl+Return as the key caps do, not as a sign.
TEST(PlatformWordsTest, RunAndSaveNameCtrlReturnAsTheKeymapDoes)
{
    IsolatedSettings settings;
    QWidget window;
    QString filter;
    auto *editor = new QueryEditor({.filter = Binding<QString>([&] { return filter; }, [&](const QString &t) { filter = t; })},
                                   &window);
    EXPECT_EQ(editor->runButton()->text(), QStringLiteral("Run  Ctrl+Return"));
    // Loading is switched on and off again because the button must come back with its full text,
    // key name included.
    editor->setIsLoading(true);
    editor->setIsLoading(false);
    EXPECT_EQ(editor->runButton()->text(), QStringLiteral("Run  Ctrl+Return"));

    // The last used size is kept outside any one controller, so it is cleared before this one is
    // built, and a size left by an earlier test plays no part.
    QuickLookViewController::lastUsedContentSize().reset();
    const QuickLookViewController quickLook(QStringLiteral("value"), {});
    EXPECT_EQ(quickLook.saveButton()->hint(), QStringLiteral("Ctrl+Return"));
}
