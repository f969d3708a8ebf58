#include "Views/Documents/TabContent/DocumentView/DocumentRow/DocumentEditView.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/LanguageDefinition.h"
#include "CodeEditor/Theme.h"
#include "Shared/Palette.h"
#include "Shared/RoundedCorners.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"

#include <QAbstractTextDocumentLayout>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

namespace vorn {

namespace {

Theme &currentTheme()
{
    return Palette::shared().isDarkMode() ? Theme::defaultDark() : Theme::defaultLight();
}

} // namespace

DocumentEditView::DocumentEditView(const QString &editingJSON, std::function<void(const QString &)> setEditingJSON, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    editor_ = new CodeView(LanguageDefinition::mongodb(), CodeEditorTypes::LayoutConfiguration{.wrapText = true, .dynamicHeight = true},
                           CodeEditorTypes::IndentationConfiguration{}, currentTheme(),
                           [set = std::move(setEditingJSON)](const QString &text) {
                               if (set)
                                   set(text);
                           },
                           [](const std::vector<LocatedMessage> &) {});
    editor_->setText(editingJSON);
    layout->addWidget(editor_);
    // The editor grows with its text instead of scrolling inside the card, up to a bound: an
    // editor as tall as a long text has every line laid out when it is first drawn and walked
    // again at every change, so a longer text scrolls inside the card and only the lines shown
    // are laid out. The document counts a line it has not laid out yet as one, so the height
    // never waits for the lines it does not show.
    const auto fit = [this] {
        const double lines = editor_->document()->documentLayout()->documentSize().height();
        const bool scrolls = lines > mostLinesShown;
        const double shown = std::min(lines, double(mostLinesShown));
        const int height = int(std::ceil((shown + 1) * editor_->fontMetrics().lineSpacing())) + 2 * int(editor_->document()->documentMargin()) + 2 * editor_->frameWidth();
        editor_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        editor_->setFixedHeight(std::max(height, 40));
    };
    connect(editor_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, fit);
    fit();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const auto &) { editor_->setTheme(currentTheme()); });
}

} // namespace vorn
