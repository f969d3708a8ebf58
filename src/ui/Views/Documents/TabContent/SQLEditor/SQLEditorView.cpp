/*
 * Drives the query tab: a code editor and its toolbar above a pane that shows a hint, a blank
 * page, result grids or an error card. User actions change member fields and then call refresh(),
 * which derives the widgets' texts, visibility and enabled state from them. A run takes viewState_
 * from loading to loaded or error; an error goes on to ask for an AI fix, previewed as a marked
 * diff while showingInlineDiff_ keeps the editor read-only, until the fix is accepted or rejected.
 * Work that waits runs in coroutines that hold the view by QPointer and test it again before they
 * touch it after a wait.
 */
#include "Views/Documents/TabContent/SQLEditor/SQLEditorView.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/LanguageDefinition.h"
#include "Concurrency/Actor.h"
#include "Concurrency/Sleep.h"
#include "Database/UnicodeText.h"
#include "Concurrency/TaskHandle.h"
#include "Database/DatabaseError.h"
#include "Database/JSFormatter.h"
#include "Database/SQLFormatter.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Platform/NotificationCenter.h"
#include "Services/AnalyticsService.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Shared/ButtonStyle.h"
#include "Shared/ButtonStyles.h"
#include "Shared/CustomTooltip.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/SoftSeparator.h"
#include "Shared/SplitView.h"
#include "Shared/StyledButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Shared/ToolbarIconButton.h"
#include "Shared/WindowEnvironment.h"
#include "Utilities/NotificationNames.h"
#include "Views/Documents/TabContent/SQLEditor/AICommandPrompt.h"
#include "Views/Documents/TabContent/SQLEditor/AIErrorSuggestionPopup.h"
#include "Views/Documents/TabContent/SQLEditor/KeyCapLabel.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Views/Documents/TabContent/SQLEditor/TransparentTheme.h"
#include "Views/Documents/TabContent/SQLEditor/ResultsPillTabBar.h"
#include "Views/Documents/TabContent/SQLEditor/SQLAutocompleteLanguageService.h"
#include "Views/Documents/TabContent/TableListView/TableListViewController.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vorn {

namespace {

// The thread the formatters run on for a tab: a long script keeps them busy for seconds. They
// take their callers one at a time.
Actor &formattingActor()
{
    // Built on the first call and shared by the whole process, so tabs that format at the same
    // time queue behind one another.
    static Actor actor(QStringLiteral("formatter"));
    return actor;
}

// loadInitialQueryFromTab() puts this into an empty Convex editor. The editor then has text, so
// the placeholder hint does not show over it.
const QString convexTemplate = QStringLiteral("export default query({\n"
                                              "  handler: async (ctx) => {\n"
                                              "    console.log(\"Write and test your query function here!\");\n"
                                              "    return await ctx.db.query(\"table_name\").take(10);\n"
                                              "  },\n"
                                              "})");

// Judges one UTF-16 unit at a time, so a CR LF pair counts as two breaks: splitLines() makes "a",
// "" and "b" of "a\r\nb". Code that counts lines or splits them must go through this one test, or
// its line numbers drift from the others.
bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The colour is written into the palette once and stays the same in light and dark; use the
// overload below for a colour that must follow the appearance.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

// A label in a named colour, which follows the appearance.
QLabel *label(const QString &text, const QFont &font, NamedColor color, double opacity, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    Palette::setWidgetColor(l, {QPalette::WindowText}, color, opacity);
    return l;
}

// The kit's compact primary button at the toolbar's 30-point height.
ButtonStyle runButtonStyle()
{
    ButtonStyle style = compactPrimaryStyle();
    style.name = QStringLiteral("RunButton");
    style.height = 30;
    style.padding = QMarginsF(12, 0, 12, 0);
    return style;
}

// The colours are functions of the button's state rather than fixed values, so that the same style
// serves the light and the dark look.
ButtonStyle pickerStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("DatabasePicker");
    style.fontSize = 12;
    style.height = 30;
    style.padding = QMarginsF(12, 0, 12, 0);
    style.labelColor = [](const ButtonState &s) -> std::optional<QColor> { return Palette::color(NamedColor::secondaryLabel, s.dark); };
    style.shape = ButtonShape::roundedRectangle(8);
    style.fill = [](const ButtonState &s) { return Palette::color(NamedColor::controlBackground, s.dark); };
    style.border = ButtonStyle::Border{[](const ButtonState &s) { return Palette::color(NamedColor::separator, s.dark); }, 0.5};
    return style;
}

// A row that keeps its content's natural width while it fits and scrolls sideways (the wheel
// too) when it does not, so that nothing in it falls out of reach past the pane's edge: the
// result pills of a long run, the lines around a failing column far along a line.
class SidewaysScroller final : public QScrollArea {
public:
    SidewaysScroller(Qt::Alignment alignment, bool widgetResizable, QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(widgetResizable);
        setAlignment(alignment);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With a fixed vertical policy the layout takes sizeHint().height() as it is, which is why
        // resizeEvent() has to announce that the hint may have changed.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAutoFillBackground(false);
        // The area and its viewport each have a background of their own; both must be off for the
        // page to show through.
        viewport()->setAutoFillBackground(false);
    }
    QSize sizeHint() const override
    {
        // Room for the scroll bar is added only when the content is wider than the row is now:
        // content 600 wide in a row of 400 adds the bar's height, so the bar does not cover the
        // content; in a row of 700 nothing is added.
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        const int scrollBar = content.width() > width() ? horizontalScrollBar()->sizeHint().height() : 0;
        return {content.width(), content.height() + scrollBar};
    }
    // A minimum width of 0 lets the layout make the row narrower than its content. With the
    // content's width here, a long row would widen the whole pane instead of scrolling.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // Whether the scroll bar needs room depends on the width just given.
        updateGeometry();
    }
    void wheelEvent(QWheelEvent *event) override
    {
        // A vertical wheel moves the row sideways: it has no other way to go.
        const QPoint pixels = event->pixelDelta().x() ? event->pixelDelta() : QPoint(event->pixelDelta().y(), 0);
        // A delta that already has a sideways part is kept; otherwise the vertical part takes its
        // place, so (0, -120) becomes (-120, 0).
        const QPoint angle = event->angleDelta().x() ? event->angleDelta() : QPoint(event->angleDelta().y(), 0);
        // An event's deltas cannot be changed in place, so a copy is built with the vertical part
        // at 0 and everything else taken over.
        QWheelEvent sideways(event->position(), event->globalPosition(), QPoint(pixels.x(), 0), QPoint(angle.x(), 0),
                             event->buttons(), event->modifiers(), event->phase(), event->inverted(), event->source());
        QScrollArea::wheelEvent(&sideways);
        // The base class judged the copy. Its verdict goes back to the original event, so that a
        // turn of the wheel the row had no use for can still reach the parent widget.
        event->setAccepted(sideways.isAccepted());
    }
};

// The text as it fits on at most two lines of `width` in `font`: the first as it wraps, the rest
// on the second, cut with an ellipsis where it runs out of room.
QString twoLines(const QString &text, const QFont &font, int width)
{
    // Without a width there is nothing to wrap to; the text goes back uncut and is cut at the
    // label's next resize.
    if (width <= 0 || text.isEmpty())
        return text;
    QString flowing = text;
    // QTextLayout breaks at a line separator, not at "\n", so the message's own breaks are
    // exchanged for ones it honours. One character replaces one, so positions in `flowing` are
    // also positions in `text`.
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    QTextLine second = layout.createLine();
    // The second line is invalid when the first took the whole text; the text is then returned as
    // it came.
    if (second.isValid())
        second.setLineWidth(width);
    layout.endLayout();
    if (!second.isValid())
        return text;
    const QString head = flowing.mid(first.textStart(), first.textLength()).trimmed();
    // Everything from the second line on is joined into one line before it is cut, since
    // elidedText() works on a single line. "a\nb\nc" becomes "a\nb c" where that fits the width.
    QString rest = flowing.mid(second.textStart());
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    return head + QLatin1Char('\n') + QFontMetrics(font).elidedText(rest.trimmed(), Qt::ElideRight, width);
}

// Where `count` characters of `shown` (what twoLines made of `whole`) end in `whole`: the two
// differ only in white space and in the cut-off end.
qsizetype indexInWhole(const QString &shown, const QString &whole, qsizetype count)
{
    // Walks both texts at once and steps over a run of white space on each side as if it were one
    // character. With shown "ab\nc", whole "ab  c" and count 3, both reach 2, then the white space
    // takes i to 3 and j to 4, the index of "c". A break put inside a long word moves i alone;
    // white space found only in `whole` moves j alone.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < count && j < whole.size()) {
        if (shown[i].isSpace()) {
            while (i < count && shown[i].isSpace())
                ++i;
            while (j < whole.size() && whole[j].isSpace())
                ++j;
        } else if (whole[j].isSpace()) {
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    return j;
}

// The part of `whole` that a selection of `shown` stands for: a selection reaching the shown
// end takes the rest of the message with it, the part the ellipsis stands for included.
QString selectionOfWhole(const QString &shown, const QString &whole, qsizetype start, qsizetype length)
{
    // An uncut message needs no mapping, as its positions are the same in both texts.
    if (shown == whole)
        return whole.mid(start, length);
    const qsizetype from = indexInWhole(shown, whole, start);
    if (start + length >= shown.size())
        return whole.mid(from);
    return whole.mid(from, indexInWhole(shown, whole, start + length) - from);
}

} // namespace

SQLEditorView::SQLEditorView(std::shared_ptr<ConnectionInstance> instance, SQLEditorAI ai, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance)), ai_(std::move(ai))
{
    // The layout must be built first, because refresh() writes to the widgets it makes. The
    // instance must not be null: building already asks it for the database type and the database
    // service.
    buildLayout();
    Palette::repaintOnAppearanceChange(this);
    refresh();
}

SQLEditorView::~SQLEditorView() = default;

DatabaseType SQLEditorView::databaseType() const
{
    return instance_->databaseType();
}

// --- layout ----------------------------------------------------------------------------------

void SQLEditorView::buildLayout()
{
    editorPane_ = new QWidget;
    auto *pane = new QVBoxLayout(editorPane_);
    pane->setContentsMargins(0, 10, 0, 0);
    pane->setSpacing(0);

    editorArea_ = new QWidget(editorPane_);
    auto *area = new QVBoxLayout(editorArea_);
    area->setContentsMargins(0, 0, 0, 0);
    // The editor starts with a plain SQL definition; configureSQLLanguageServiceIfNeeded() sets
    // the one with completions, or JavaScript, once the tab is shown. Of the two callbacks, the
    // first refreshes the view and the second stores the editor's messages in messages_.
    editor_ = new CodeView(
        LanguageDefinition::sql(databaseType()), CodeEditorTypes::LayoutConfiguration{true, false}, CodeEditorTypes::IndentationConfiguration::standard(),
        transparentTheme(), [this](const QString &) { refresh(); },
        [this](const std::vector<LocatedMessage> &messages) { messages_ = messages; }, editorArea_);
    editor_->setAutoFillBackground(false);
    editor_->viewport()->setAutoFillBackground(false);
    // Lets eventFilter() see the editor's keys before the editor does, which is how the run,
    // format and prompt shortcuts are taken from it.
    editor_->installEventFilter(this);
    // The placeholder follows where the text starts, which moves with the gutter's width.
    editor_->viewport()->installEventFilter(this);
    // The command prompt keeps to its line as the editor scrolls.
    connect(editor_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (commandPrompt_)
            placeOverlays();
    });
    area->addWidget(editor_);
    // The run button's title depends on whether something is selected, so a new selection needs a
    // refresh just as an edit does.
    connect(editor_, &CodeView::selectionDidChange, this, [this] { refresh(); });

    placeholder_ = new QWidget(editorArea_);
    // The hint lies over the editor's text; clicks must pass through it so that they still place
    // the caret.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *hint = new QHBoxLayout(placeholder_);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(4);
    const QFont mono = TextStyles::monospacedFont(TextStyles::pointSize(TextStyle::body));
    hint->addWidget(label(placeholderIntroText(), mono, NamedColor::secondaryLabel, 0.6, placeholder_));
    hint->addWidget(new KeyCapLabel(KeyCapLabel::text(KeyCommand::openAICommandPrompt), QMarginsF(4, 2, 4, 2), placeholder_));
    hint->addWidget(label(QStringLiteral("to generate a query"), mono, NamedColor::secondaryLabel, 0.6, placeholder_));
    hint->addStretch();

    pane->addWidget(editorArea_, 1);
    pane->addWidget(buildToolbar());

    popup_ = new AIErrorSuggestionPopup(instance_->databaseService()->analytics(),
                                        {[this] { acceptAISuggestion(); }, [this] { acceptAISuggestionOnly(); },
                                         [this] { rejectAISuggestion(); }},
                                        editorPane_);
    popup_->hide();

    resultPane_ = new QStackedWidget;
    // The order of these four calls sets the page numbers. It must agree with emptyPage,
    // blankPage, resultsPage and errorPage, by which refreshResults() picks a page.
    resultPane_->addWidget(buildEmptyState());
    resultPane_->addWidget(new QWidget);
    resultPane_->addWidget(buildResults());
    resultPane_->addWidget(buildErrorCard());

    split_ = new SplitView(SplitViewDirection::vertical, splitRatio_, dividerColor(), 40, QSizeF(1, 1), editorPane_, resultPane_, this);
    // dividerColor() returns a plain colour that does not change by itself, so it is asked again
    // when the appearance changes.
    Palette::styleForAppearance(split_, [this] { split_->setDividerColor(dividerColor()); });
    connect(split_, &SplitView::splitChanged, this, [this](double split) { splitRatio_ = split; });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(split_);
}

QWidget *SQLEditorView::buildToolbar()
{
    auto *toolbar = new QWidget;
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(8, 8, 8, 8);
    summary_ = label(QString(), TextStyles::font(TextStyle::callout), NamedColor::secondaryLabel, 1.0, toolbar);
    row->addWidget(summary_);
    row->addStretch();

    formatButton_ = new ToolbarIconButton("wand.and.stars", [this] { prettifyCode(); }, false, toolbar);
    customHelp(formatButton_, formatActionLabel(),
               {.delay = 1.5, .position = TooltipPosition::bottom,
                .shortcut = KeyboardShortcut::from(Keymap::sequence(KeyCommand::formatQuery)), .spacing = 8});
    row->addWidget(formatButton_);

    databasePicker_ = new StyledButton(pickerStyle(), toolbar);
    databasePicker_->setSymbol(Symbol("chevron.down"));
    connect(databasePicker_, &QAbstractButton::clicked, this, [this] {
        // The menu is built at each click and so lists what loadAvailableDatabases() last found.
        // exec() returns only when the menu has closed, which is why it can live on the stack.
        QMenu menu(this);
        if (availableDatabases_.isEmpty()) {
            menu.addAction(QStringLiteral("No databases available"))->setEnabled(false);
        } else {
            for (const DatabaseHandle &database : availableDatabases_) {
                const QString name = database->name();
                menu.addAction(name, this, [this, name] { setSelectedDatabase(name); });
            }
        }
        menu.exec(databasePicker_->mapToGlobal(QPoint(0, databasePicker_->height())));
    });
    row->addWidget(databasePicker_);

    runButton_ = new StyledButton(runButtonStyle(), toolbar);
    connect(runButton_, &QAbstractButton::clicked, this, [this] { executeQuery(); });
    // The spinner is a child of the button outside any layout: placeOverlays() sets its position,
    // and refresh() pads the title with spaces while a query runs to leave it room.
    auto *spinner = new ProgressSpinner(11, runButton_);
    spinner->setColor(Qt::white);
    spinner->hide();
    runSpinner_ = spinner;
    row->addWidget(runButton_);
    return toolbar;
}

QWidget *SQLEditorView::buildEmptyState()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // The stretches above, below and on both sides keep the hint in the middle of the pane at any
    // size.
    column->addStretch();
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch();
    row->addWidget(label(emptyStateIntroText(), TextStyles::font(TextStyle::body), NamedColor::secondaryLabel, 0.7, page));
    row->addWidget(new KeyCapLabel(KeyCapLabel::text(KeyCommand::runQuery), QMarginsF(6, 2, 6, 2), page));
    row->addWidget(label(QStringLiteral("to execute"), TextStyles::font(TextStyle::body), NamedColor::secondaryLabel, 0.7, page));
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
    return page;
}

QWidget *SQLEditorView::buildResults()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pillRow_ = new QWidget(page);
    auto *pills = new QVBoxLayout(pillRow_);
    pills->setContentsMargins(8, 6, 8, 6);
    // Not resizable, so the bar keeps the size that refreshResults() gives it with adjustSize():
    // it is centred while it fits and scrolls when it does not.
    pillScroller_ = new SidewaysScroller(Qt::AlignCenter, false, pillRow_);
    pillBar_ = new ResultsPillTabBar;
    pillScroller_->setWidget(pillBar_);
    // setWidget fills the bar's background; the tray's rounded corners show the page behind.
    pillBar_->setAutoFillBackground(false);
    pills->addWidget(pillScroller_);
    column->addWidget(pillRow_);
    auto *divider = new SoftSeparator(page);
    // refreshResults() finds the divider by this name; the two strings must stay the same.
    divider->setObjectName(QStringLiteral("pillDivider"));
    column->addWidget(divider);
    connect(pillBar_, &ResultsPillTabBar::selectedIndexChanged, this, [this](int index) { setSelectedResultIndex(index); });

    resultHost_ = new QWidget(page);
    auto *host = new QVBoxLayout(resultHost_);
    host->setContentsMargins(0, 0, 0, 0);
    successNotice_ = new QWidget(resultHost_);
    auto *notice = new QHBoxLayout(successNotice_);
    notice->setContentsMargins(12, 12, 12, 12);
    notice->setSpacing(12);
    auto *check = new QLabel(successNotice_);
    Symbol("checkmark.circle.fill").showIn(check, QSize(14, 14), NamedColor::label);
    check->setAlignment(Qt::AlignTop);
    check->setContentsMargins(0, 1, 0, 0);
    notice->addWidget(check, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label(QStringLiteral("Query executed successfully"), TextStyles::systemFont(13, QFont::Medium),
                           NamedColor::label, 1.0, successNotice_));
    texts->addWidget(label(QStringLiteral("No results returned"), TextStyles::systemFont(12),
                           NamedColor::secondaryLabel, 1.0, successNotice_));
    notice->addLayout(texts);
    notice->addStretch();
    host->addWidget(successNotice_, 0, Qt::AlignTop);
    // This stretch has factor 0. It holds the notice at the top while that stands alone, and gives
    // way to the grid that showResult() adds with factor 1.
    host->addStretch();
    column->addWidget(resultHost_, 1);
    return page;
}

QWidget *SQLEditorView::buildErrorCard()
{
    errorCard_ = new QWidget;
    auto *outer = new QVBoxLayout(errorCard_);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *icon = new QLabel(errorCard_);
    icon->setPixmap(Symbol("exclamationmark.triangle.fill").pixmap(QSize(14, 14), QColor(255, 59, 48), devicePixelRatioF()));
    icon->setContentsMargins(0, 1, 0, 0);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *block = new QVBoxLayout;
    block->setSpacing(4);
    auto *messageRow = new QHBoxLayout;
    errorTitle_ = label(QStringLiteral("Error:"), TextStyles::systemFont(13, QFont::Medium), QColor(255, 59, 48), errorCard_);
    messageRow->addWidget(errorTitle_, 0, Qt::AlignTop);
    errorMessage_ = label(QString(), TextStyles::systemFont(12), NamedColor::secondaryLabel, 1.0, errorCard_);
    // Left to itself, QLabel guesses the format and would render a message that looks like HTML
    // instead of showing it as written.
    errorMessage_->setTextFormat(Qt::PlainText);
    errorMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // At most two lines, the second ending in an ellipsis when the message goes on: the label
    // gets the message already cut to its width, again whenever that width changes.
    errorMessage_->setMinimumWidth(1);
    // eventFilter() cuts the text again on a resize and takes over the label's context menu and
    // copy key.
    errorMessage_->installEventFilter(this);
    messageRow->addWidget(errorMessage_, 1);
    block->addLayout(messageRow);
    errorIndicator_ = new SidewaysScroller(Qt::AlignLeft | Qt::AlignTop, true, errorCard_);
    auto *lines = new QWidget;
    auto *indicator = new QVBoxLayout(lines);
    indicator->setContentsMargins(0, 0, 0, 0);
    indicator->setSpacing(2);
    errorContext_ = label(QString(), TextStyles::monospacedFont(12), NamedColor::secondaryLabel, 1.0, lines);
    errorCaret_ = label(QString(), TextStyles::monospacedFont(12), QColor(255, 59, 48), lines);
    errorContext_->setTextFormat(Qt::PlainText);
    errorCaret_->setTextFormat(Qt::PlainText);
    indicator->addWidget(errorContext_);
    indicator->addWidget(errorCaret_);
    errorIndicator_->setWidget(lines);
    // Must come after setWidget(), which turns the background fill on.
    lines->setAutoFillBackground(false);
    block->addWidget(errorIndicator_);
    errorHint_ = label(QString(), TextStyles::monospacedFont(11), NamedColor::secondaryLabel, 1.0, errorCard_);
    errorHint_->setWordWrap(true);
    block->addWidget(errorHint_);
    row->addLayout(block, 1);
    outer->addLayout(row);
    outer->addStretch();
    return errorCard_;
}

void SQLEditorView::placeOverlays()
{
    // The hint sits where the first line's text starts, beside the gutter's line number, whatever
    // width the gutter takes for the font. It shows only over an empty text: asking where a
    // non-empty first line starts lays that line out, on every edit, however long it is.
    if (!placeholder_->isHidden()) {
        // A fresh cursor stands at position 0, so this is where the first line's text starts. The
        // rectangle is in the viewport's coordinates and is mapped to editorArea_, the hint's
        // parent.
        const QRect firstLine = editor_->cursorRect(QTextCursor(editor_->document()));
        const QPoint origin = editor_->viewport()->mapTo(editorArea_, firstLine.topLeft());
        const int height = placeholder_->sizeHint().height();
        placeholder_->setGeometry(origin.x(), std::max(0, origin.y() + (firstLine.height() - height) / 2),
                                  std::max(0, editorArea_->width() - origin.x()), height);
    }
    if (commandPrompt_) {
        // The size has to be settled before the move, because commandPromptOrigin() works with the
        // prompt's current size.
        commandPrompt_->adjustSize();
        commandPrompt_->move(commandPromptOrigin());
        commandPrompt_->raise();
    }
    popup_->adjustSize();
    // The box sits 10 points above the pane's lower edge; the widget's lower 8 are its shadow's room.
    popup_->move((editorPane_->width() - popup_->width()) / 2, editorPane_->height() - popup_->height() - 10 + 8);
    popup_->raise();
    runSpinner_->move(runButton_->width() - runSpinner_->width() - 12, (runButton_->height() - runSpinner_->height()) / 2);
}

QPoint SQLEditorView::commandPromptOrigin() const
{
    // 8 points under the caret's line as the editor shows it (its own line height, scrolled),
    // or 8 points over it where there is no room below; always wholly inside the editor area,
    // which clips it, so that what is typed into it is seen.
    constexpr int gap = 8;
    const QRect line = editor_->cursorRect(promptAnchor_).translated(editor_->viewport()->mapTo(editorArea_, QPoint()));
    const QSize size = commandPrompt_->size();
    // QRect::bottom() is the last row inside the line, hence the + 1. For a line at 100 with
    // height 20 that gives 119 + 1 + 8 = 128. A prompt 60 high would then end at 188; in an area
    // 160 high it goes above the line instead, to 100 - 8 - 60 = 32.
    int y = line.bottom() + 1 + gap;
    if (y + size.height() > editorArea_->height())
        y = line.top() - gap - size.height();
    // std::clamp needs an upper bound that is not below the lower one, so the bound is held at 0
    // when the prompt is taller than the area.
    y = std::clamp(y, 0, std::max(0, editorArea_->height() - size.height()));
    const int x = std::clamp(38, 0, std::max(0, editorArea_->width() - size.width()));
    return {x, y};
}

void SQLEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void SQLEditorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::shared().isDarkMode() ? Palette::black(0.3) : Palette::white());
}

QColor SQLEditorView::dividerColor() const
{
    // The error comes first, so a failed run keeps its red divider. executeQuery() clears
    // lastError_ as it starts, which lets the running colour show during the next run.
    if (lastError_)
        return QColor(255, 0, 0, 128);
    if (isExecuting_)
        return QColor::fromRgbF(1, 0.5, 0);
    return Palette::shared().color(NamedColor::separator);
}

// --- state -------------------------------------------------------------------------------

QString SQLEditorView::sqlQuery() const
{
    return editor_->text();
}

void SQLEditorView::setSqlQuery(const QString &text)
{
    editor_->setText(text);
    refresh();
}

CodeEditorTypes::Position SQLEditorView::position() const
{
    return editor_->position();
}

void SQLEditorView::setPosition(const CodeEditorTypes::Position &position)
{
    editor_->setPosition(position);
}

void SQLEditorView::setMessages(std::vector<LocatedMessage> messages)
{
    messages_ = std::move(messages);
    editor_->update(messages_);
}

void SQLEditorView::setSelectedResultIndex(int index)
{
    // The pill bar's signal calls this setter and the setter updates the pill bar; stopping at an
    // unchanged index keeps the two from calling each other in a circle.
    if (index == selectedResultIndex_)
        return;
    selectedResultIndex_ = index;
    if (pillBar_->selectedIndex() != index)
        pillBar_->setSelectedIndex(index);
    refreshResults();
    Q_EMIT stateChanged();
}

void SQLEditorView::setSelectedDatabase(const QString &name)
{
    // Affects the next run only: executeQuery() copies the name when it starts, so a run already
    // under way keeps its database.
    selectedDatabase_ = name;
    refresh();
}

// Runs on edits and selection changes as well as on state changes, so it has to stay cheap. It
// must not call setSqlQuery(), which calls it in turn.
void SQLEditorView::refresh()
{
    const QString trimmed = sqlQuery().trimmed();
    const bool empty = trimmed.isEmpty();
    // The hint and the buttons differ in what they take for empty: a single typed space hides the
    // hint, while Run and Format stay disabled until there is something other than white space.
    placeholder_->setVisible(sqlQuery().isEmpty());
    // While a fix is asked for or previewed, the editor does not hold the user's full text.
    // Anything typed then would be lost when that text is put back.
    editor_->setReadOnly(showingInlineDiff_);
    // The figures of the last success would read as the failed run's: a failure shows none.
    summary_->setText(viewState_.kind() == SQLEditorViewState::Kind::error ? QString() : executionSummaryText());
    formatButton_->setDisabled(empty || showingInlineDiff_ || isFormatting_);
    databasePicker_->setText(QStringLiteral("Database: ") + selectedDatabase_);
    const QString title = selectedText().trimmed().isEmpty() ? QStringLiteral("Run") : QStringLiteral("Run Selection");
    // The trailing spaces hold the place of the spinner, which stands where the shortcut is
    // written otherwise.
    runButton_->setText(isExecuting_ ? title + QStringLiteral("      ")
                                     : title + QStringLiteral("  ") + KeyCapLabel::text(KeyCommand::runQuery));
    runSpinner_->setVisible(isExecuting_);
    // handleKey() asks the button before it runs a query, so this condition guards the shortcut as
    // well as the click.
    runButton_->setEnabled(!empty && !isExecuting_ && !showingInlineDiff_);
    split_->setDividerColor(dividerColor());
    popup_->setVisible(showAIErrorSuggestion_);
    popup_->setState(aiErrorSuggestion_, aiFixLabel(), isLoadingAISuggestion_);
    refreshResults();
    placeOverlays();
    Q_EMIT stateChanged();
}

void SQLEditorView::refreshResults()
{
    switch (viewState_.kind()) {
    case SQLEditorViewState::Kind::idle:
        resultPane_->setCurrentIndex(emptyPage);
        return;
    case SQLEditorViewState::Kind::loading:
        resultPane_->setCurrentIndex(blankPage);
        return;
    case SQLEditorViewState::Kind::error:
        refreshError();
        resultPane_->setCurrentIndex(errorPage);
        return;
    case SQLEditorViewState::Kind::loaded:
        break;
    }
    const QList<QueryResult> &results = viewState_.results();
    const bool several = results.size() >= 2;
    pillRow_->setVisible(several);
    resultPane_->findChild<SoftSeparator *>(QStringLiteral("pillDivider"))->setVisible(several);
    // refresh() comes through here on each edit, so the bar is filled only when its count is off.
    // That works for a new run with as many results as the last one because executeQuery() empties
    // the bar first: going from 0 to 3 differs even if there were 3 before.
    if (several && pillBar_->count() != results.size()) {
        QList<qint64> counts;
        for (const QueryResult &result : results)
            counts.append(result.totalCount);
        pillBar_->setResults(counts, selectedResultIndex_);
        pillBar_->adjustSize();
        pillScroller_->horizontalScrollBar()->setValue(0);
        pillScroller_->updateGeometry();
    }
    // An index past the end falls back to the first result. With no results this passes 0, which
    // showResult() copes with by testing for an empty list before it reads.
    showResult(selectedResultIndex_ < results.size() ? selectedResultIndex_ : 0);
    resultPane_->setCurrentIndex(resultsPage);
}

void SQLEditorView::showResult(int index)
{
    const QList<QueryResult> &results = viewState_.results();
    if (results.isEmpty()) {
        successNotice_->hide();
        if (gridView_)
            gridView_->hide();
        return;
    }
    const QueryResult &result = results.at(index);
    // A result without columns has nothing to put in a grid, so the success notice stands in for
    // it; a result with columns but no rows still gets its grid.
    if (result.columns.isEmpty()) {
        successNotice_->show();
        if (gridView_)
            gridView_->hide();
        return;
    }
    successNotice_->hide();
    // Every change of the tab comes through here; the grid is fed only when its result changes.
    const std::pair<quint64, int> shown{runGeneration_, index};
    // The run's number is part of the comparison because two runs can both show index 0; the index
    // alone would take the new result for the old one.
    if (grid_ && gridView_ && shownResult_ == shown) {
        gridView_->show();
        return;
    }
    shownResult_ = shown;
    TableListViewController::Values values;
    values.queryResult = result;
    values.tableName = QStringLiteral("SQL Query Result");
    // A new random namespace for each result that is fed in, so that no two share one although
    // they all carry the same table name.
    values.cacheNamespace = QUuid::createUuid().toString(QUuid::WithoutBraces);
    values.databaseType = databaseType();
    // The first grid of a run is built here and then refilled as the user changes pills.
    // executeQuery() drops it, so the next run starts with a new one.
    if (grid_ && gridView_) {
        grid_->updateView(std::move(values));
    } else {
        grid_ = std::make_unique<TableListViewController>(std::move(values));
        gridView_ = grid_->makeView();
        resultHost_->layout()->addWidget(gridView_);
        // The cast holds because buildResults() gives the host a QVBoxLayout. The factor 1 makes
        // the grid take the height that the stretch above it would otherwise fill.
        static_cast<QVBoxLayout *>(resultHost_->layout())->setStretchFactor(gridView_, 1);
    }
    gridView_->show();
}

void SQLEditorView::refreshError()
{
    const QString &message = viewState_.message();
    // The optional parts are all hidden first and shown again only as far as this error has them,
    // so nothing is left over from the one before.
    errorIndicator_->hide();
    errorContext_->hide();
    errorCaret_->hide();
    errorHint_->hide();
    const DatabaseError *error = nullptr;
    // An exception_ptr can be looked into only by throwing it again. A DatabaseError may bring a
    // position and a hint; any other exception ends in the empty handler, and the card shows the
    // plain message of viewState_.
    try {
        if (lastError_)
            std::rethrow_exception(lastError_);
    } catch (const DatabaseError &e) {
        // After the handler this pointer is only compared with null, as a sign that the message
        // has been set; it is not followed there.
        error = &e;
        errorMessageText_ = sentenceCase(message);
        if (e.position() && e.query()) {
            const auto [context, caret] = buildPositionIndicatorParts(*e.position(), *e.query());
            errorContext_->setText(context);
            errorContext_->setVisible(!context.isEmpty());
            errorCaret_->setText(caret);
            errorCaret_->show();
            errorIndicator_->show();
            // On a long line the caret may stand past the card's edge: its column comes into
            // view, mid-way, once the lines are laid out.
            errorIndicator_->horizontalScrollBar()->setValue(0);
            // The scroller is the timer's context object, so the call is dropped if the card is
            // gone by then. With a caret text 900 wide in a viewport of 400, the margin of 200
            // asks for 700 to 1100 to be in view.
            QTimer::singleShot(0, errorIndicator_, [this] {
                const int column = QFontMetrics(errorCaret_->font()).horizontalAdvance(errorCaret_->text());
                errorIndicator_->ensureVisible(column, 0, errorIndicator_->viewport()->width() / 2, 0);
            });
        }
        if (e.hint() && !e.hint()->isEmpty()) {
            errorHint_->setText(QStringLiteral("Hint: ") + *e.hint());
            errorHint_->show();
        }
    } catch (...) {
    }
    if (!error)
        errorMessageText_ = message;
    showErrorMessage();
}

void SQLEditorView::showErrorMessage()
{
    // The cut starts from the whole errorMessageText_ each time, not from what the label shows, so
    // a wider label brings back words that a narrow one had dropped.
    errorMessage_->setText(twoLines(errorMessageText_, errorMessage_->font(), errorMessage_->width()));
}

void SQLEditorView::copyErrorMessageSelection()
{
    // Without a selection selectionStart() is -1, which must not reach the mapping below.
    if (!errorMessage_->hasSelectedText())
        return;
    const QString shown = errorMessage_->text();
    const qsizetype start = errorMessage_->selectionStart();
    const qsizetype length = errorMessage_->selectedText().size();
    QApplication::clipboard()->setText(selectionOfWhole(shown, errorMessageText_, start, length));
}

// --- derived values --------------------------------------------------------------------------

QString SQLEditorView::selectedText(const QString &query, const CodeEditorTypes::Position &position)
{
    // Only the first selection counts; further ones are ignored.
    if (position.selections.empty())
        return {};
    const TextRange first = position.selections.front();
    // An empty range, or one that does not fit the text, gives an empty string. Callers read that
    // as nothing selected, so executeQuery() falls back to the whole text.
    if (first.length <= 0 || first.location < 0 || first.end() > query.size())
        return {};
    return query.mid(first.location, first.length);
}

// The breaks themselves are dropped. There is always at least one line: an empty text gives one
// empty line, and "a\n" gives "a" and an empty last line.
QStringList SQLEditorView::splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isNewline(text[i])) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));
    return lines;
}

int SQLEditorView::cursorLineNumber(const QString &query, const CodeEditorTypes::Position &position)
{
    if (position.selections.empty())
        return 0;
    const int location = std::clamp(position.selections.front().location, 0, int(query.size()));
    int lines = 0;
    for (int i = 0; i < location; ++i)
        if (isNewline(query[i]))
            ++lines;
    return lines;
}

QString SQLEditorView::placeholderIntroText() const
{
    return databaseType() == DatabaseType::convex ? QStringLiteral("Start writing a Convex query or type")
                                                  : QStringLiteral("Start writing SQL or type");
}

QString SQLEditorView::emptyStateIntroText() const
{
    return databaseType() == DatabaseType::convex ? QStringLiteral("Write a query and press")
                                                  : QStringLiteral("Write a SQL query and press");
}

QString SQLEditorView::aiFixLabel() const
{
    switch (databaseType()) {
    case DatabaseType::convex: return QStringLiteral("Convex");
    case DatabaseType::mongodb: return QStringLiteral("MongoDB");
    default: return QStringLiteral("SQL");
    }
}

QString SQLEditorView::engineName() const
{
    return rawValue(databaseType());
}

// Must agree with dialect(): the engine named here has to be the one for which that method returns
// nothing, or the button's label would not fit what formatting does.
bool SQLEditorView::usesJavaScriptFormatter() const
{
    return databaseType() == DatabaseType::convex;
}

QString SQLEditorView::formatActionLabel() const
{
    return usesJavaScriptFormatter() ? QStringLiteral("Format Query") : QStringLiteral("Format SQL");
}

// No dialect means that the text is not SQL, and formatQuery() then uses the JavaScript formatter.
// Engines without a case of their own are formatted as PostgreSQL.
std::optional<SQLDialect> SQLEditorView::dialect() const
{
    switch (databaseType()) {
    case DatabaseType::mysql: return SQLDialect::mysql;
    case DatabaseType::sqlite: return SQLDialect::sqlite;
    case DatabaseType::convex: return std::nullopt;
    default: return SQLDialect::postgresql;
    }
}

QString SQLEditorView::executionSummaryText(double seconds, qint64 rowCount)
{
    // Written as a negation so that a NaN is turned away together with zero and negative times.
    if (!(seconds > 0))
        return {};
    const QLocale locale;
    const QString milliseconds = locale.toString(seconds * 1000, 'f', 0);
    if (rowCount < 1)
        return QStringLiteral("Executed in ") + milliseconds + QStringLiteral("ms");
    // In an English locale, 0.1234 seconds and 1500 rows read "1,500 rows returned in 123ms"; no
    // rows at all would have given "Executed in 123ms" above.
    return locale.toString(rowCount) + (rowCount == 1 ? QStringLiteral(" row returned in ") : QStringLiteral(" rows returned in ")) +
           milliseconds + QStringLiteral("ms");
}

QString SQLEditorView::sentenceCase(const QString &text)
{
    // Only the first letter is raised: the rest is the server's own text, whose names (quoted or
    // not) must read exactly as they are in the database.
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

// The position counts characters from 1 over the whole query, line breaks included. For position
// 10 in "SELECT 1\nFORM t", k is 9; the first line ends at 0 + 8 + 1 = 9, which is not past k, so
// the second line is the one, starting at 9, and the caret gets 9 - 9 = 0 spaces. A position of 0
// or less puts the caret at the start of the first line.
std::pair<QString, QString> SQLEditorView::buildPositionIndicatorParts(qint64 position, const QString &query)
{
    const QStringList lines = splitLines(query);
    const qint64 k = position - 1;
    qint64 start = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The + 1 is the line's break. Length is counted in graphemes, so an emoji made of several
        // code units moves the caret by one place, not by several.
        const qint64 end = start + UnicodeText::graphemeCount(lines[i]) + 1;
        if (end > k) {
            const QString caret = QString(std::max<qint64>(0, k - start), QLatin1Char(' ')) + QLatin1Char('^');
            QString context;
            for (qsizetype j = std::max<qsizetype>(0, i - 2); j <= i; ++j) {
                if (!context.isEmpty())
                    context += QLatin1Char('\n');
                context += lines[j];
            }
            for (qsizetype j = i + 1; j <= std::min<qsizetype>(lines.size() - 1, i + 2); ++j)
                context += QLatin1Char('\n') + lines[j];
            return {context, caret};
        }
        start = end;
    }
    // Reached only when the position lies past the end of the query; the whole query is then the
    // context and the caret is counted from its very start.
    return {query, QString(std::max<qint64>(0, k), QLatin1Char(' ')) + QLatin1Char('^')};
}

// --- appearance ----------------------------------------------------------------------------

void SQLEditorView::showEvent(QShowEvent *event)
{
    // Runs each time the tab is shown, not just once, so the steps below have to bear repeating:
    // the language service is kept once made, and the tab's initial query is taken only once.
    QWidget::showEvent(event);
    editor_->setTheme(transparentTheme());
    configureSQLLanguageServiceIfNeeded();
    loadAvailableDatabases();
    loadInitialQueryFromTab();
    if (ai_.warmUpCredentials)
        ai_.warmUpCredentials();
    refresh();
}

void SQLEditorView::configureSQLLanguageServiceIfNeeded()
{
    if (databaseType() == DatabaseType::convex) {
        sqlLanguageService_.reset();
        // Compared by name so that showing the tab again does not set the same language a second
        // time.
        if (editor_->language().name != LanguageDefinition::javascript().name)
            editor_->setLanguage(LanguageDefinition::javascript());
        return;
    }
    if (sqlLanguageService_)
        return;
    // Has to be owned by a shared_ptr, since the service derives from enable_shared_from_this. It
    // is kept from one show to the next, and its cached catalog answers with it.
    sqlLanguageService_ = std::make_shared<SQLAutocompleteLanguageService>(instance_);
    editor_->setLanguage(LanguageDefinition::sql(databaseType(), sqlLanguageService_));
}

void SQLEditorView::loadAvailableDatabases()
{
    // The picker offers the connected database alone. Without a connection both the list and the
    // name are emptied, and the menu shows its disabled entry.
    if (const DatabaseHandle &database = instance_->databaseService()->connectedDatabase()) {
        availableDatabases_ = {database};
        selectedDatabase_ = database->name();
    } else {
        availableDatabases_.clear();
        selectedDatabase_.clear();
    }
}

void SQLEditorView::loadInitialQueryFromTab()
{
    const std::shared_ptr<DatabaseTab> &tab = instance_->selectedTab();
    if (tab && tab->type() == DatabaseTab::TabType::sqlEditor && tab->initialQuery()) {
        const QString initial = *tab->initialQuery();
        setSqlQuery(initial);
        // Cleared once it has been used; otherwise the next time the tab is shown it would be
        // written over whatever the user has typed since.
        tab->setInitialQuery(std::nullopt);
    }
    if (sqlQuery().isEmpty() && databaseType() == DatabaseType::convex)
        setSqlQuery(convexTemplate);
}

// --- keys ----------------------------------------------------------------------------------

bool SQLEditorView::eventFilter(QObject *watched, QEvent *event)
{
    // popup_ is tested because the filter is installed before buildLayout() makes the popup, and
    // placeOverlays() needs it.
    if (watched == editor_->viewport() && popup_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeOverlays();
    if (watched == errorMessage_ && event->type() == QEvent::Resize)
        showErrorMessage();
    // The label shows a cut message: copying copies from the whole one.
    if (watched == errorMessage_ && event->type() == QEvent::ContextMenu) {
        // Returning true below keeps the label's own menu from opening; its Copy would take the
        // shortened text.
        QMenu menu(errorMessage_);
        QAction *copy = menu.addAction(QStringLiteral("Copy"), this, [this] { copyErrorMessageSelection(); });
        copy->setEnabled(errorMessage_->hasSelectedText());
        menu.addAction(QStringLiteral("Select All"), this, [this] { errorMessage_->setSelection(0, int(errorMessage_->text().size())); });
        menu.exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    if (watched == errorMessage_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // Qt asks with ShortcutOverride before it sends the key. Accepting that makes the key
        // arrive here as a KeyPress instead of setting off a shortcut elsewhere. The copy itself
        // waits for the KeyPress, or it would be made twice.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            copyErrorMessageSelection();
        return true;
    }
    if (watched == editor_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only claims the key at this stage. The accepted key comes back as a KeyPress, and
        // handleKey() then carries out the command.
        if (event->type() == QEvent::ShortcutOverride) {
            const KeyBinding *binding = Keymap::find(key, KeyScope::sqlEditor);
            // Escape is the preview's only; otherwise it stays the editor's (closing its panel).
            const bool ours = binding && (binding->command != KeyCommand::rejectAISuggestion || showingInlineDiff_);
            if (ours)
                event->accept();
            return false;
        }
        if (handleKey(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool SQLEditorView::handleKey(QKeyEvent *event)
{
    // The popup is asked first, so while it is open its keys win over the editor's bindings. True
    // means that the key is used up and the editor does not see it.
    if (popup_->isVisible() && popup_->handleKey(event))
        return true;
    const KeyBinding *binding = Keymap::find(event, KeyScope::sqlEditor);
    if (!binding)
        return false;
    switch (binding->command) {
    case KeyCommand::rejectAISuggestion:
        // While the fix is still being asked for there is nothing to reject yet.
        return showingInlineDiff_;
    case KeyCommand::runQuery:
        // The key is used up even when the button is disabled; otherwise the editor would take it
        // as typing.
        if (runButton_->isEnabled())
            executeQuery();
        return true;
    case KeyCommand::formatQuery:
        if (formatButton_->isEnabled())
            prettifyCode();
        return true;
    case KeyCommand::openAICommandPrompt:
        openAICommandPrompt();
        return true;
    case KeyCommand::editorSwitchDatabase:
        postSwitchDatabaseShortcut();
        return true;
    default:
        return false;
    }
}

void SQLEditorView::postSwitchDatabaseShortcut()
{
    // The notification is posted with the window it concerns: the view's own, else the active one.
    // With neither, nothing is posted.
    QWidget *window = windowOf(this);
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return;
    NotificationCenter::shared().post(NotificationNames::switchDatabaseShortcut, window);
}

// --- running -------------------------------------------------------------------------------

void SQLEditorView::executeQuery(bool readOnly)
{
    // While a fix is previewed the editor holds both old and new lines, which make no runnable
    // query. acceptAISuggestion() ends the preview before it calls this method.
    if (showingInlineDiff_)
        return;
    QString query = selectedText().trimmed();
    if (query.isEmpty())
        query = sqlQuery().trimmed();
    if (query.isEmpty())
        return;
    // The panel would cover the run button and the answer; a request still in flight must not
    // open it once the run has started.
    editor_->dismissCompletions();
    isExecuting_ = true;
    viewState_ = SQLEditorViewState::loading();
    lastError_ = nullptr;
    selectedResultIndex_ = 0;
    // A run shows its first result in a grid of its own.
    if (gridView_)
        gridView_->deleteLater();
    // The widget is deleted later, but the pointer is cleared now, so that showResult() builds a
    // new grid instead of filling the one on its way out.
    gridView_ = nullptr;
    grid_.reset();
    pillBar_->setResults({}, 0);
    // Marks this run. The delayed reset below compares it, so that an older run cannot end the
    // running state of a newer one, and showResult() uses it to tell the runs' results apart.
    const quint64 run = ++runGeneration_;
    refresh();

    // What the coroutine needs after its wait is captured by value. The view itself is held by a
    // QPointer, which becomes null when the view is destroyed, so a tab can be closed while its
    // query runs.
    detach([self = QPointer(this), query, database = selectedDatabase_, service = instance_->databaseService(),
            run, readOnly]() -> QCoro::Task<> {
        QElapsedTimer clock;
        clock.start();
        std::exception_ptr failure;
        QList<QueryResult> results;
        try {
            if (readOnly)
                results = co_await service->executeReadOnlyQuery(query, database);
            else
                results = co_await service->executeRawQuery(query, database);
        } catch (...) {
            // The exception is carried out of the handler because co_await is not allowed inside
            // one, and the failure path below has to wait for the AI.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (!failure) {
            qint64 rows = 0;
            for (const QueryResult &result : results)
                rows += result.totalCount;
            // The floor of a microsecond keeps the time above 0, since executionSummaryText()
            // gives no text at all for 0.
            self->lastExecutionTime_ = std::max(clock.nsecsElapsed() / 1e9, 1e-6);
            self->lastRowCount_ = rows;
            self->viewState_ = SQLEditorViewState::loaded(std::move(results));
            self->refresh();
            // The results are on screen already, but the running state stays for another 250 ms.
            // Even an instant query so shows its spinner briefly, and Run stays disabled until
            // then.
            co_await sleepFor(std::chrono::milliseconds(250));
            if (self && self->runGeneration_ == run) {
                self->isExecuting_ = false;
                self->refresh();
            }
            co_return;
        }
        self->viewState_ = SQLEditorViewState::error(localizedDescription(failure));
        self->isExecuting_ = false;
        self->lastError_ = failure;
        self->aiErrorSuggestion_.reset();
        // Comes after the fields above are set: the card reads its position and hint from
        // lastError_, and the divider takes its colour from it.
        self->refresh();
        co_await getAIErrorSuggestion(self, query, failure);
    });
}

QString SQLEditorView::formatQuery(const QString &text) const
{
    return formatQuery(text, dialect());
}

// Static and free of view state, so that prettifyCode() can call it on the formatter's thread.
// Blank text comes back untouched; other text loses its outer white space first.
QString SQLEditorView::formatQuery(const QString &text, std::optional<SQLDialect> dialect)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return text;
    if (!dialect)
        return JSFormatter::format(trimmed, JSFormatOptions{2, false, 2});
    return SQLFormatter::format(trimmed, *dialect, SQLFormatOptions{});
}

void SQLEditorView::prettifyCode()
{
    if (showingInlineDiff_ || isFormatting_)
        return;
    const QString source = sqlQuery();
    if (source.trimmed().isEmpty())
        return;
    // Disables the Format button through refresh() and stops a second call at the top of this
    // method until the result is in.
    isFormatting_ = true;
    refresh();
    detach([self = QPointer(this), source, dialect = dialect()]() -> QCoro::Task<> {
        // The job gets copies of the text and the dialect and nothing of the view, which belongs
        // to the main thread and may be gone by the time the job ends.
        const QString formatted = co_await formattingActor().run([source, dialect] { return formatQuery(source, dialect); });
        if (!self)
            co_return;
        self->isFormatting_ = false;
        // What was typed meanwhile stays: the result belongs to the text it was made from.
        if (!self->showingInlineDiff_ && self->sqlQuery() == source)
            self->setSqlQuery(formatted);
        self->refresh();
    });
}

// --- the AI command prompt -------------------------------------------------------------------

void SQLEditorView::openAICommandPrompt()
{
    // Its answer would be written over the fix being asked for or previewed.
    if (showingInlineDiff_)
        return;
    initialCursorLineNumber_ = cursorLineNumber() + 1;
    // The prompt follows the line it was opened on, also as the text above it changes.
    const CodeEditorTypes::Position at = position();
    promptAnchor_ = QTextCursor(editor_->document());
    // A QTextCursor refuses a position outside its document and would stay at 0, so the location
    // is brought into range first.
    promptAnchor_.setPosition(at.selections.empty() ? 0 : std::clamp(at.selections.front().location, 0, int(sqlQuery().size())));
    // An open prompt only moves to the new line. It keeps the target range it was opened with, as
    // generation_ is not touched on this path.
    if (commandPrompt_) {
        placeOverlays();
        return;
    }
    const QString selection = selectedText();
    // Where the answer goes: the selection sent with the request, else the whole text.
    if (!selection.trimmed().isEmpty() && !at.selections.empty())
        generation_ = Generation{at.selections.front().location, at.selections.front().length, -1, false};
    else
        generation_ = Generation{0, int(sqlQuery().size()), -1, false};
    auto *prompt = new AICommandPrompt(instance_, ai_, initialCursorLineNumber_, selection, editorArea_);
    commandPrompt_ = prompt;
    connect(prompt, &AICommandPrompt::answerChanged, this, &SQLEditorView::writeGeneratedQuery);
    connect(prompt, &AICommandPrompt::dismissed, this, [this, prompt] {
        prompt->hide();
        // A prompt that still streams lives on, hidden, until its request ends.
        if (!prompt->isRunning())
            prompt->deleteLater();
        // A prompt that is no longer the current one must not clear the pointer to its successor
        // or pull the focus into the editor.
        if (commandPrompt_ == prompt)
            closeCommandPrompt();
    });
    // A request that ends while the prompt still shows (no answer at all) leaves it open.
    connect(prompt, &AICommandPrompt::finished, prompt, [prompt] {
        // Hidden here means that the prompt was dismissed while its request was still running;
        // with the request over, nothing needs it any more.
        if (prompt->isHidden())
            prompt->deleteLater();
    });
    prompt->show();
    placeOverlays();
    refresh();
}

// Only forgets the prompt and gives the focus back. Hiding and deleting it is left to the handlers
// connected in openAICommandPrompt().
void SQLEditorView::closeCommandPrompt()
{
    commandPrompt_ = nullptr;
    editor_->setFocus();
    refresh();
}

// Each call brings the whole answer so far and replaces what the call before wrote. If the range
// is 10 with length 5 and the answer is "SELECT", the range becomes 10 with length 6; the next
// answer, "SELECT 1", replaces those 6 characters. A revision of -1 means that nothing has been
// written yet.
void SQLEditorView::writeGeneratedQuery(const QString &answer)
{
    if (!generation_ || generation_->stopped)
        return;
    // A prompt opened before a run failed must not write over the fix that run started.
    if (showingInlineDiff_) {
        generation_->stopped = true;
        return;
    }
    QTextDocument *document = editor_->document();
    // Someone else changed the text since the last piece: leave their text be.
    if (generation_->revision >= 0 && document->revision() != generation_->revision) {
        generation_->stopped = true;
        return;
    }
    // Edits made before the first piece are not caught by the revision test, so the text may have
    // become shorter than the range that was noted.
    const TextRange range = TextRange{generation_->start, generation_->length}.clamped(int(sqlQuery().size()));
    QTextCursor cursor(document);
    // The first piece opens an undo step and the later ones join it, so that a single undo takes
    // back the whole answer.
    if (generation_->revision >= 0)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    editor_->codeStorage().replaceCharacters(range, answer);
    cursor.endEditBlock();
    generation_->start = range.location;
    generation_->length = int(answer.size());
    // Read after the edit block has ended, so that the next call does not take this method's own
    // change for someone else's.
    generation_->revision = document->revision();
    refresh();
}

// --- the AI error fix ---------------------------------------------------------------------

QCoro::Task<> SQLEditorView::getAIErrorSuggestion(QPointer<SQLEditorView> self, QString query, std::exception_ptr error)
{
    if (!self)
        co_return;
    self->isLoadingAISuggestion_ = true;
    self->showAIErrorSuggestion_ = true;
    self->originalQueryBeforeSuggestion_ = query;
    // The full text and the position are saved before setSqlQuery() leaves only the failed query
    // in the editor. A failed request and a rejected fix both restore from these, and an accepted
    // one is spliced into them.
    self->originalFullEditorContent_ = self->sqlQuery();
    self->executedQueryPosition_ = self->position();
    self->setSqlQuery(query);
    // From here the refresh below makes the editor read-only, and executeQuery(), prettifyCode()
    // and openAICommandPrompt() return without doing anything.
    self->showingInlineDiff_ = true;
    self->setMessages({});
    self->refresh();

    // A local copy of the pointer keeps the service alive during the wait, even if the view goes
    // away.
    const auto service = self->instance_->databaseService();
    if (const auto &analytics = service->analytics())
        analytics->trackAIErrorFixGeneration(self->databaseType(), query.size(), AnalyticsService::categorizeError(error));

    QString suggestion;
    bool failed = false;
    try {
        suggestion = co_await self->ai_.analyzeError(query, error, self->engineName(), service);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // Only the offer of a fix is withdrawn. viewState_ and lastError_ stay, so the card goes
        // on showing the error of the run.
        self->isLoadingAISuggestion_ = false;
        self->showAIErrorSuggestion_ = false;
        self->showingInlineDiff_ = false;
        self->setSqlQuery(self->originalFullEditorContent_);
        self->setPosition(self->executedQueryPosition_);
        self->setMessages({});
        self->refresh();
        co_return;
    }
    self->aiErrorSuggestion_ = suggestion;
    self->isLoadingAISuggestion_ = false;
    self->setSqlQuery(self->formatDiffText(self->originalQueryBeforeSuggestion_, suggestion));
    self->refresh();
    // The markers follow the text by 100 ms. In that time the fix can be accepted or rejected, so
    // the preview is tested again before anything is marked.
    co_await sleepFor(std::chrono::milliseconds(100));
    if (self && self->showingInlineDiff_)
        self->applyDiffHighlighting(self->originalQueryBeforeSuggestion_, suggestion);
}

// Formats both queries and compares line i with line i, without looking for shifted matches. Equal
// lines are written once, differing ones as old above new, and empty lines are left out: "a", "b"
// against "a", "c" gives "a", "b", "c". Past the end of the shorter list value() returns an empty
// string, so the surplus lines of the longer one are kept.
QString SQLEditorView::formatDiffText(const QString &original, const std::optional<QString> &suggested) const
{
    if (!suggested)
        return original;
    const QStringList o = splitLines(formatQuery(original));
    const QStringList s = splitLines(formatQuery(*suggested));
    QStringList kept;
    for (qsizetype i = 0; i < std::max(o.size(), s.size()); ++i) {
        const QString a = o.value(i);
        const QString b = s.value(i);
        if (a == b) {
            if (!a.isEmpty())
                kept.append(a);
            continue;
        }
        if (!a.isEmpty())
            kept.append(a);
        if (!b.isEmpty())
            kept.append(b);
    }
    return kept.join(QLatin1Char('\n'));
}

std::vector<LocatedMessage> SQLEditorView::diffMarkers(const QString &original, const std::optional<QString> &suggested,
                                                       const QString &editorText) const
{
    std::vector<LocatedMessage> markers;
    if (!suggested)
        return markers;
    const QStringList o = splitLines(formatQuery(original));
    const QStringList s = splitLines(formatQuery(*suggested));
    const QStringList lines = splitLines(editorText);
    int d = 0;
    // Marks the whole of line `d` and moves on. Callers must have checked that `d` is still inside
    // the editor's text, since the line is read without a test.
    const auto mark = [&](EditorMessage::Category category) {
        EditorMessage message;
        message.category = category;
        message.length = int(lines[d].size());
        markers.push_back({TextLocation{d, 0}, message});
        ++d;
    };
    for (qsizetype i = 0; i < std::max(o.size(), s.size()); ++i) {
        const QString a = o.value(i);
        const QString b = s.value(i);
        if (a == b) {
            // An equal line takes up one line in the preview, but an empty one was never written
            // there, so it does not count.
            if (!a.isEmpty())
                ++d;
            continue;
        }
        if (!a.isEmpty() && d < lines.size())
            mark(EditorMessage::Category::error);
        if (!b.isEmpty() && d < lines.size())
            mark(EditorMessage::Category::live);
    }
    return markers;
}

void SQLEditorView::applyDiffHighlighting(const QString &original, const std::optional<QString> &suggested)
{
    if (!suggested)
        return;
    setMessages(diffMarkers(original, suggested, sqlQuery()));
    Q_EMIT stateChanged();
}

void SQLEditorView::applyAISuggestionToEditor(const QString &suggestion)
{
    const auto &selections = executedQueryPosition_.selections;
    // Without a selection the whole text was run, so the suggestion replaces all of it. The same
    // happens when the saved range reaches past the saved text.
    if (selections.empty() || selections.front().length == 0
        || originalFullEditorContent_.size() < selections.front().location + selections.front().length) {
        setSqlQuery(suggestion);
        return;
    }
    // Works on the saved full text, not on the preview in the editor. A suggestion of 8 characters
    // for a selection at 10 with length 5 turns a text of 20 into one of 23.
    const TextRange range = selections.front();
    QString text = originalFullEditorContent_;
    text.replace(range.location, range.length, suggestion);
    // Read before the text is replaced, as that can move the scroll position.
    const double scroll = position().verticalScrollPosition;
    setSqlQuery(text);
    // Selects the inserted fix. Since executeQuery() prefers a selection, accepting and running
    // then runs the fixed statement alone and not the rest of the script.
    setPosition(CodeEditorTypes::Position({TextRange{range.location, int(suggestion.size())}}, scroll));
}

// The common end of accepting and rejecting. Call it last: it clears the saved text and position
// that both of them still need to put the editor right.
void SQLEditorView::cleanupSuggestionState()
{
    aiErrorSuggestion_.reset();
    showAIErrorSuggestion_ = false;
    showingInlineDiff_ = false;
    originalQueryBeforeSuggestion_.clear();
    originalFullEditorContent_.clear();
    executedQueryPosition_ = CodeEditorTypes::Position();
    setMessages({});
    refresh();
}

void SQLEditorView::acceptAISuggestion()
{
    // While the request is still running there is no suggestion, and accepting does nothing.
    if (!aiErrorSuggestion_)
        return;
    // Has to come before the run, because executeQuery() returns at once as long as the preview is
    // on.
    acceptAISuggestionOnly();
    // The fix is the model's text, not the user's: it may read, not write. A refused fix stays in
    // the editor for the user's own Run.
    executeQuery(true);
}

void SQLEditorView::acceptAISuggestionOnly()
{
    if (!aiErrorSuggestion_)
        return;
    const QString suggestion = *aiErrorSuggestion_;
    // The preview ends first: the editor takes the spliced text only once it is writable again.
    showingInlineDiff_ = false;
    applyAISuggestionToEditor(suggestion);
    cleanupSuggestionState();
}

void SQLEditorView::rejectAISuggestion()
{
    const QString original = originalFullEditorContent_;
    const CodeEditorTypes::Position position = executedQueryPosition_;
    showingInlineDiff_ = false;
    // The text goes back before the position, because the saved selection and scroll fit only the
    // text they were taken from.
    setSqlQuery(original);
    setPosition(position);
    cleanupSuggestionState();
}

} // namespace vorn
