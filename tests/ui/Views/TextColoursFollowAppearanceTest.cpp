/*
 * Checks that text and line colours follow a switch between light and dark while the views stay
 * alive. Each case builds a view and lists which palette role of which widget should show which
 * named colour; one loop then switches the shared appearance and compares the live palettes with
 * freshly resolved colours. A second test measures the contrast of white values against the
 * document card. The appearance belongs to the whole process, so the fixture resets it after each
 * test.
 */
#include "Views/CreateDatabase/SheetControls.h"
#include "Views/Documents/DocumentLabel.h"
#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentKeyValueList.h"
#include "Views/Documents/FloatingActionBar/CreateEditor.h"
#include "Views/Documents/FloatingActionBar/QueryEditor.h"
#include "Views/Documents/TabContent/SQLEditor/AIErrorSuggestionPopup.h"
#include "Views/Notebook/Chart/ChartTypePickerButton.h"
#include "Views/Notebook/Query/QuerySplitterView.h"

#include "ui/Shared/KitTestSupport.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A palette role of one widget of a view, and the named colour it should show.
struct Colour {
    QWidget *widget;
    QPalette::ColorRole role;
    NamedColor name;
    // Multiplied into the named colour before the comparison, for labels that are drawn fainter
    // than their colour.
    double opacity = 1.0;
};

// The view owns the widgets that the colours point to, so the pointers hold only as long as the
// view does. Moving a Made moves just the pointer to the view, and the widgets keep their
// addresses.
struct Made {
    std::unique_ptr<QWidget> view;
    std::vector<Colour> colours;
};

// Needs the exact text, including case. A null result is not checked in the cases themselves; the
// loop's ASSERT_TRUE on the widget reports it.
QLabel *labelWithText(QWidget *root, const QString &text)
{
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == text)
            return label;
    return nullptr;
}

class TextColoursFollowAppearanceTest : public ::testing::Test {
protected:
    void TearDown() override { Palette::shared().setApplicationAppearance(std::nullopt); }
};

// Views made in one appearance show each text in the other's colours once the appearance
// changes, both ways; a colour resolved once at construction keeps the first appearance's.
TEST_F(TextColoursFollowAppearanceTest, LabelsTakeTheNewAppearancesColours)
{
    struct Case {
        const char *name;
        std::function<Made()> make;
    };
    const Case cases[] = {
        {"query editor",
         [] {
             auto view = std::make_unique<QueryEditor>(QueryEditor::Inputs{.filter = Binding<QString>::state(QString())});
             // Taken before the move below: braced initialisers run from left to right, so view is
             // already empty when the colours are listed.
             QueryEditor *editor = view.get();
             return Made{std::move(view),
                         {{labelWithText(editor, QStringLiteral("Query Editor")), QPalette::WindowText, NamedColor::secondaryLabel},
                          {editor->countLabel(), QPalette::WindowText, NamedColor::secondaryLabel}}};
         }},
        {"create editor",
         [] {
             auto view = std::make_unique<CreateEditor>(CreateEditor::Inputs{});
             CreateEditor *editor = view.get();
             return Made{std::move(view),
                         {{labelWithText(editor, QStringLiteral("Insert Document")), QPalette::WindowText, NamedColor::secondaryLabel},
                          {editor->errorLabel(), QPalette::WindowText, NamedColor::systemRed}}};
         }},
        {"AI fix bar",
         [] {
             auto view = std::make_unique<AIErrorSuggestionPopup>(nullptr, AIErrorSuggestionPopup::Actions{});
             AIErrorSuggestionPopup *bar = view.get();
             return Made{std::move(view),
                         {{labelWithText(bar, QStringLiteral("Generating SQL Fix")), QPalette::WindowText, NamedColor::secondaryLabel},
                          {labelWithText(bar, QStringLiteral("Possible fix")), QPalette::WindowText, NamedColor::secondaryLabel}}};
         }},
        {"chart type picker",
         [] {
             auto view = std::make_unique<ChartTypePickerPopoverController>(ChartType::line, [](ChartType) {});
             ChartTypePickerPopoverController *picker = view.get();
             return Made{std::move(view),
                         {{labelWithText(picker, QStringLiteral("COLUMN")), QPalette::WindowText, NamedColor::secondaryLabel},
                          {labelWithText(picker, QStringLiteral("Line")), QPalette::WindowText, NamedColor::label},
                          {labelWithText(picker, QStringLiteral("Scatter")), QPalette::WindowText, NamedColor::secondaryLabel}}};
         }},
        {"query splitter",
         [] {
             auto view = std::make_unique<QuerySplitterView>([](double) {});
             // Looks at direct children only, so a widget nested deeper cannot be picked in place
             // of the splitter's own line.
             QWidget *line = view->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
             return Made{std::move(view), {{line, QPalette::Window, NamedColor::separator}}};
         }},
        {"document tree value",
         [] {
             auto view = std::make_unique<HoverTextLabel>(QStringLiteral("\"text\""), MongoFormattedColorToken::green, true);
             QWidget *label = view.get();
             // Both text roles are listed because this label has to carry the colour in each of
             // them, not just in WindowText.
             return Made{std::move(view),
                         {{label, QPalette::WindowText, NamedColor::systemGreen}, {label, QPalette::Text, NamedColor::systemGreen}}};
         }},
        {"document label and sheet caption",
         [] {
             auto view = std::make_unique<QWidget>();
             QLabel *label = makeLabel(QStringLiteral("label"), TextStyles::font(TextStyle::body), NamedColor::secondaryLabel, 0.5);
             // makeLabel() is given no parent, so the label is handed to the view here and is
             // deleted with it. The caption gets its parent in the call.
             label->setParent(view.get());
             QWidget *caption = sheetCaption(QStringLiteral("caption"), view.get());
             return Made{std::move(view),
                         {{label, QPalette::WindowText, NamedColor::secondaryLabel, 0.5},
                          {caption, QPalette::WindowText, NamedColor::secondaryLabel}}};
         }},
    };
    for (const Case &c : cases) {
        for (const bool madeDark : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (madeDark ? ", made dark" : ", made light"));
            // Must come before make(): the appearance at construction is the one a view could
            // wrongly hold on to.
            Palette::shared().setApplicationAppearance(madeDark);
            const Made made = c.make();
            // The first step checks the view as made, the second the switch and the third the way
            // back. A colour fixed at construction passes the first and fails the second; one that
            // follows only once fails the third.
            for (const bool dark : {madeDark, !madeDark, madeDark}) {
                SCOPED_TRACE(dark ? "dark" : "light");
                Palette::shared().setApplicationAppearance(dark);
                for (std::size_t index = 0; index < made.colours.size(); ++index) {
                    SCOPED_TRACE(index);
                    const Colour &colour = made.colours[index];
                    ASSERT_TRUE(colour.widget);
                    // HexArgb includes the alpha channel, so a label at 0.5 opacity does not pass
                    // with the opaque colour. As strings, the two values are also readable in a
                    // failure.
                    EXPECT_EQ(colour.widget->palette().color(colour.role).name(QColor::HexArgb).toStdString(),
                              Palette::withOpacity(Palette::color(colour.name, dark), colour.opacity).name(QColor::HexArgb).toStdString());
                }
            }
        }
    }
}

// A regular expression (or another kind with no colour of its own) is drawn "white": on the
// light card that would be white on white.
TEST_F(TextColoursFollowAppearanceTest, AValueDrawnWhiteReadsOnTheDocumentCardInBothAppearances)
{
    HoverTextLabel value(QStringLiteral("/^a/i"), MongoFormattedColorToken::white, true);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Palette::shared().setApplicationAppearance(dark);
        // The card's fill as the document row paints it (dark: black at 25 % over the window).
        const QColor window = Palette::color(NamedColor::windowBackground, dark);
        // A quarter of black over the window leaves three quarters of each channel, so a channel
        // of 40 becomes 30. The light card is a fixed near-white.
        const QColor card = dark ? QColor(int(window.red() * 0.75), int(window.green() * 0.75), int(window.blue() * 0.75))
                                 : QColor(253, 253, 253);
        // The text is first blended over the card, because contrast has to be measured on the
        // colour actually seen if the text is translucent.
        EXPECT_GE(test::contrastRatio(test::over(value.palette().color(QPalette::WindowText), card), card), 4.5);
    }
    Palette::shared().setApplicationAppearance(true);
    EXPECT_EQ(value.palette().color(QPalette::WindowText), QColor(Qt::white)) << "dark keeps white";
}

} // namespace
} // namespace vorn
