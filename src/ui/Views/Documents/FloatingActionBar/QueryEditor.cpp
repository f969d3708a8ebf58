/*
 * Builds the filter panel's header and code editor and turns its buttons and key into load
 * requests. The editor and the panel share one filter binding, so run() reads the text from the
 * binding and not from the widget, and clear() writes to it. Loading state and row count come in
 * from the host through the setters, which the constructor also uses for the first display.
 */
#include "Views/Documents/FloatingActionBar/QueryEditor.h"

#include "Shared/ButtonStyles.h"
#include "Shared/CustomTooltip.h"
#include "Shared/KeyboardModifier.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"

#include <QKeyEvent>

namespace vorn {

namespace {

QLabel *secondaryLabel(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TextStyles::font(style));
    Palette::setWidgetColor(label, {QPalette::WindowText}, NamedColor::secondaryLabel);
    return label;
}

// The key named as the keymap card names it, as the SQL editor's Run does.
QString runTitle()
{
    // Qt's ControlModifier stands for the Command key on macOS, so the title is built from the key
    // combination and not written out.
    return QStringLiteral("Run  ") + Keymap::displayText(QKeyCombination(Qt::ControlModifier, Qt::Key_Return));
}

} // namespace

// Engines without a case of their own are treated as SQL, with the type passed on to choose the
// dialect. An engine with another query language needs its own case here.
LanguageDefinition QueryEditor::editorLanguage(DatabaseType type)
{
    switch (type) {
    case DatabaseType::mongodb: return LanguageDefinition::mongodb();
    case DatabaseType::convex: return LanguageDefinition::javascript();
    default: return LanguageDefinition::sql(type);
    }
}

// The base class is initialised before inputs_, so the clock and onClosed are read from the
// parameter while it is still whole. The move empties it afterwards, which is why the body uses
// inputs_ only.
QueryEditor::QueryEditor(Inputs inputs, QWidget *parent)
    : EditorPanel(inputs.clock, inputs.onClosed, parent), inputs_(std::move(inputs))
{
    header_->addWidget(secondaryLabel(QStringLiteral("Query Editor"), TextStyle::headline, this));
    header_->addStretch(1);
    count_ = secondaryLabel(QString(), TextStyle::subheadline, this);
    header_->addWidget(count_);
    ButtonStyle plain;
    plain.name = QStringLiteral("plain");
    plain.fontSize = 13;
    plain.fill = [](const ButtonState &) { return QColor(Qt::transparent); };
    plain.labelColor = [](const ButtonState &s) { return std::optional(Palette::color(NamedColor::secondaryLabel, s.dark)); };
    auto *clock = new StyledButton(plain, this);
    clock->setSymbol(Symbol("clock"));
    clock->setFocusPolicy(Qt::NoFocus);
    header_->addWidget(clock);
    ButtonStyle clearStyle = ActionButtonStyle({.padding = QMarginsF(10, 6, 10, 6)});
    clearStyle.stack = false;
    clearStyle.fontSize = 12;
    clear_ = new StyledButton(QStringLiteral("Clear"), clearStyle, this);
    // Without focus of its own, a click on the button leaves the keyboard in the editor. Run is
    // set up the same way.
    clear_->setFocusPolicy(Qt::NoFocus);
    header_->addWidget(clear_);
    ButtonStyle runStyle;
    runStyle.name = QStringLiteral("run");
    runStyle.fontSize = 12;
    runStyle.fontWeight = QFont::DemiBold;
    runStyle.padding = QMarginsF(10, 6, 10, 6);
    runStyle.shape = ButtonShape::roundedRectangle(8);
    runStyle.fill = [](const ButtonState &s) { return Color::primaryButton(s.dark); };
    runStyle.labelColor = [](const ButtonState &s) { return std::optional(Palette::color(NamedColor::textBackground, s.dark)); };
    run_ = new StyledButton(runTitle(), runStyle, this);
    run_->setFocusPolicy(Qt::NoFocus);
    customHelp(run_, QStringLiteral("Run current query"),
               {.delay = 1.5, .position = TooltipPosition::left,
                .shortcut = KeyboardShortcut{{KeyboardModifier::command()}, QStringLiteral("Enter")}, .spacing = 8});
    header_->addWidget(run_);
    // The editor gets the host's filter binding itself, while its cursor position and messages are
    // given fresh state that the host does not see.
    auto *editor = new CodeEditorWidget(inputs_.filter, Binding<CodeEditorTypes::Position>::state({}),
                                               Binding<CodeEditorWidget::Messages>::state({}),
                                               editorLanguage(inputs_.databaseType), std::nullopt, true, this);
    editor->setTheme(Palette::shared().isDarkMode() ? Theme::defaultDark() : Theme::defaultLight());
    editor->setLayoutConfiguration({.wrapText = true, .dynamicHeight = false});
    setEditor(editor, 220);
    connect(run_, &QAbstractButton::clicked, this, &QueryEditor::run);
    connect(clear_, &QAbstractButton::clicked, this, &QueryEditor::clear);
    // Covers filter changes that do not come from clear(), such as typing, so the button's dimming
    // follows the text.
    filterObservation_ = inputs_.filter.changed([this] { updateClear(); });
    // The setters need run_, count_ and clear_, so the first state is applied only after the
    // header is built.
    setIsLoading(inputs_.isLoading);
    setTotalCount(inputs_.totalCount);
    updateClear();
}

// The flag is stored as well as shown because run() tests it: the keyboard path does not pass
// through the disabled button.
void QueryEditor::setIsLoading(bool loading)
{
    inputs_.isLoading = loading;
    run_->setEnabled(!loading);
    run_->setText(loading ? QStringLiteral("Run  \u2026") : runTitle());
}

void QueryEditor::setTotalCount(qint64 count)
{
    inputs_.totalCount = count;
    // 1 gives "1 row"; 0 and 25 give "0 rows" and "25 rows".
    count_->setText(QString::number(count) + (count == 1 ? QStringLiteral(" row") : QStringLiteral(" rows")));
}

void QueryEditor::updateClear()
{
    // Still clickable while the text is empty.
    clear_->setOpacity(inputs_.filter.get().isEmpty() ? 0.5 : 1.0);
}

void QueryEditor::run()
{
    if (inputs_.isLoading || !inputs_.onLoadDocuments)
        return;
    // Empty text is passed as an optional holding an empty string, not as an empty optional.
    inputs_.onLoadDocuments(inputs_.filter.get());
}

// Loads even when the text is already empty, so a user who deleted the filter by hand can still
// reload without it.
void QueryEditor::clear()
{
    // The binding is emptied before the load, so a host that reads the filter during the call
    // finds it empty too.
    inputs_.filter.set(QString());
    if (inputs_.onLoadDocuments)
        inputs_.onLoadDocuments(QString());
}

bool QueryEditor::handlePanelKey(const QKeyEvent &event)
{
    // The modifiers must match exactly, so Ctrl+Shift+Return is left alone. The key counts as
    // handled even when run() declines because a load is under way.
    if ((event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) && event.modifiers() == Qt::ControlModifier) {
        run();
        return true;
    }
    return false;
}

} // namespace vorn
