/*
 * Shows one database function's text in a code editor and runs the edited text on the connection
 * once the user confirms. The view takes a pending definition from the selected tab when shown,
 * and after a short delay starts comparing the editor with the tab's stored definition. That
 * comparison drives the Save button, the key command and the lookup for unsaved text, with
 * refresh() bringing the controls in line after a change. Saving suspends twice, for the statement
 * and for the sidebar reload, so the code after each wait checks that the view still exists.
 */
#include "Views/Documents/TabContent/FunctionEditor/FunctionEditorView.h"

#include "CodeEditor/CodeView.h"
#include "CodeEditor/LanguageDefinition.h"
#include "Concurrency/Sleep.h"
#include "Concurrency/TaskHandle.h"
#include "Models/ConnectionInstance.h"
#include "Models/DatabaseTab.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Shared/Alert.h"
#include "Shared/ButtonStyle.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Keymap.h"
#include "Shared/Palette.h"
#include "Shared/SoftSeparator.h"
#include "Shared/StyledButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Views/Documents/TabContent/SQLEditor/KeyCapLabel.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"
#include "Views/Documents/TabContent/SQLEditor/TransparentTheme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

#include <vector>

namespace vorn {

namespace {

// The kit's compact primary button with the Save label's weight and insets.
ButtonStyle saveButtonStyle()
{
    ButtonStyle style = compactPrimaryStyle();
    style.name = QStringLiteral("FunctionSaveButton");
    style.fontWeight = QFont::Medium;
    style.padding = QMarginsF(12, 6, 12, 6);
    return style;
}

// Every editor alive, so that closing a tab, a window or the program can learn of unsaved text.
std::vector<FunctionEditorView *> &liveEditors()
{
    // Holds plain pointers without owning them: the constructor adds the view and the destructor
    // removes it, so an entry never outlives its view.
    static std::vector<FunctionEditorView *> editors;
    return editors;
}

} // namespace

FunctionEditorView::FunctionEditorView(std::shared_ptr<ConnectionInstance> instance, QWidget *parent)
    : QWidget(parent), instance_(std::move(instance))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16 - 8, 8);
    auto *icon = new QLabel(header);
    Symbol("f.cursive").showIn(icon, QSize(11, 11), NamedColor::secondaryLabel);
    row->addWidget(icon);
    title_ = new QLabel(header);
    title_->setFont(TextStyles::systemFont(12, QFont::Medium));
    row->addWidget(title_);
    row->addStretch();
    save_ = new StyledButton(saveButtonStyle(), header);
    // The hidden button keeps its space, so the header does not shift when refresh() shows or
    // hides it.
    QSizePolicy keep = save_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    save_->setSizePolicy(keep);
    // As a child of the button, the spinner is positioned in the button's coordinates and
    // disappears with it.
    spinner_ = new ProgressSpinner(11, save_);
    spinner_->setColor(Qt::black);
    row->addWidget(save_);
    column->addWidget(header);
    column->addWidget(new SoftSeparator(this));
    connect(save_, &QAbstractButton::clicked, this, [this] { requestSave(); });

    auto *area = new QWidget(this);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 10, 0, 0);
    editor_ = new CodeView(LanguageDefinition::sql(instance_->databaseType()), CodeEditorTypes::LayoutConfiguration{true, false},
                           CodeEditorTypes::IndentationConfiguration::standard(), transparentTheme(),
                           [this](const QString &) { refresh(); }, [](const std::vector<LocatedMessage> &) {}, area);
    // Without its own fill, the editor lets the background drawn in paintEvent() show through.
    editor_->viewport()->setAutoFillBackground(false);
    // The filter sees the Save key before the editor handles it.
    editor_->installEventFilter(this);
    areaLayout->addWidget(editor_);
    placeholder_ = new QLabel(QStringLiteral("Function definition"), area);
    // Clicks on the hint pass through, so they still place the cursor in the editor.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setFont(TextStyles::monospacedFont(TextStyles::pointSize(TextStyle::body)));
    Palette::setWidgetColor(placeholder_, {QPalette::WindowText}, NamedColor::secondaryLabel, 0.6);
    // The label is outside the layout, so it is placed by hand; 10 equals the layout's top margin,
    // and refresh() sizes it.
    placeholder_->move(38, 10);
    column->addWidget(area, 1);
    Palette::repaintOnAppearanceChange(this);
    refresh();
    liveEditors().push_back(this);
}

FunctionEditorView::~FunctionEditorView()
{
    std::erase(liveEditors(), this);
}

// Matches the tab by address. An editor that is not yet bound, or whose text has not finished
// loading, is not reported.
FunctionEditorView *FunctionEditorView::unsavedEditorOf(const DatabaseTab &tab)
{
    for (FunctionEditorView *editor : liveEditors()) {
        if (editor->tab_ == &tab && editor->isModified())
            return editor;
    }
    return nullptr;
}

QString FunctionEditorView::functionBody() const
{
    return editor_->text();
}

void FunctionEditorView::setFunctionBody(const QString &text)
{
    editor_->setText(text);
    refresh();
}

// Without a tab or a stored definition the baseline is empty, so after loading any non-empty text
// counts as modified.
QString FunctionEditorView::originalDefinition() const
{
    return tab_ ? tab_->originalFunctionDefinition().value_or(QString()) : QString();
}

// Until hasLoaded_ is set the text counts as unmodified, which keeps Save hidden while a
// definition is being filled in.
bool FunctionEditorView::isModified() const
{
    return hasLoaded_ && functionBody() != originalDefinition();
}

QString FunctionEditorView::functionName() const
{
    return tab_ ? tab_->name() : QStringLiteral("Function");
}

void FunctionEditorView::refresh()
{
    title_->setText(functionName());
    placeholder_->setVisible(functionBody().isEmpty());
    placeholder_->adjustSize();
    // The trailing spaces leave room for the spinner where the key hint otherwise stands.
    save_->setText(isSaving_ ? QStringLiteral("Save      ") : QStringLiteral("Save  ") + KeyCapLabel::text(KeyCommand::saveFunction));
    spinner_->setVisible(isSaving_);
    // Keeps the spinner 12 from the right edge, matching the style's padding: a button 90 wide and
    // a spinner 11 wide give x = 67.
    spinner_->move(save_->width() - spinner_->width() - 12, (save_->height() - spinner_->height()) / 2);
    // This enabled state is also what eventFilter() checks before it starts a save from the
    // keyboard.
    save_->setEnabled(isModified() && !isSaving_);
    // Hidden while clean, keeping its place in the row.
    save_->setVisible(isModified());
    // Emitted on every refresh, even when nothing changed, so receivers must accept repeats.
    Q_EMIT stateChanged();
}

void FunctionEditorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::shared().isDarkMode() ? Palette::black(0.3) : Palette::white());
}

void FunctionEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    editor_->setTheme(transparentTheme());
    loadDefinitionFromTab();
}

void FunctionEditorView::loadDefinitionFromTab()
{
    const std::shared_ptr<DatabaseTab> &tab = instance_->selectedTab();
    if (!tab || tab->type() != DatabaseTab::TabType::functionEditor || !tab->initialQuery())
        return;
    // Bound before the text is set, because the refresh that follows reads the title and baseline
    // from tab_.
    tab_ = tab.get();
    const QString definition = *tab->initialQuery();
    setFunctionBody(definition);
    // Consumes the pending definition; otherwise showing the view again would overwrite the user's
    // edits.
    tab->setInitialQuery(std::nullopt);
    // The view may be destroyed during the wait, hence the QPointer check before members are
    // touched.
    detach([self = QPointer(this)]() -> QCoro::Task<> {
        co_await sleepFor(std::chrono::milliseconds(100));
        if (!self)
            co_return;
        self->hasLoaded_ = true;
        self->refresh();
    });
}

bool FunctionEditorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (Keymap::matches(key, KeyCommand::saveFunction)) {
            // Accepting the ShortcutOverride makes Qt deliver the combination as a key press
            // instead of triggering a shortcut. That press is then swallowed even when Save is
            // disabled, so it never reaches the editor.
            event->accept();
            if (event->type() == QEvent::KeyPress && save_->isEnabled())
                requestSave();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FunctionEditorView::requestSave(std::function<void(bool saved)> done)
{
    // A closed confirmation may still wait for its deletion: only an open one is asking.
    if (confirmation_ && confirmation_->isVisible()) {
        // A second request is answered with false at once, while the open question keeps its own
        // callback.
        if (done)
            done(false);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Save Function"), QString(), QMessageBox::NoButton, this);
    // The title leads and the consequence follows: a window without a title bar shows no title.
    box->setText(QStringLiteral("Save Function"));
    box->setInformativeText(QStringLiteral("This will execute the function definition to update it in the database."));
    box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::accepted, this, [self = QPointer(this), done] {
        detach([self, done]() -> QCoro::Task<> {
            bool saved = false;
            if (self)
                saved = co_await self->saveFunction();
            if (done)
                done(saved);
        });
    });
    connect(box, &QMessageBox::rejected, this, [done] {
        if (done)
            done(false);
    });
    confirmation_ = box;
    // Returns immediately; the answer arrives through the accepted or rejected connection.
    box->open();
}

QCoro::Task<bool> FunctionEditorView::saveFunction()
{
    // The trimmed text is run but the untrimmed text becomes the baseline. With "X" plus a
    // newline, "X" is sent, and storing only that would leave the editor modified after a
    // successful save.
    const QString body = functionBody();
    const QString trimmed = body.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    isSaving_ = true;
    refresh();
    QPointer<FunctionEditorView> self(this);
    QPointer<DatabaseTab> tab = tab_;
    const std::optional<QString> schema = tab ? tab->functionSchema() : std::nullopt;
    // This copy keeps the connection alive across the waits even if the view is destroyed.
    const std::shared_ptr<ConnectionInstance> instance = instance_;
    std::exception_ptr failure;
    try {
        co_await instance->databaseService()->executeRawQuery(trimmed, schema);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The baseline is the text that was saved: edits made while the statement ran stay unsaved.
        if (tab)
            tab->setOriginalFunctionDefinition(body);
        // The sidebar's list is read again for the schema it shows: its header and its items
        // stay one schema's, and the saved function's list is fresh when that one is shown.
        try {
            // isSaving_ stays set during this reload, so Save remains disabled until it ends.
            co_await instance->loadCollectionsForCurrentDatabase(instance->databaseService()->currentSchema());
        } catch (...) {
            // The sidebar keeps its lists; the save itself is done.
        }
        // The statement already ran, so the result is true even without a view to refresh.
        if (!self)
            co_return true;
        isSaving_ = false;
        refresh();
        co_return true;
    }
    if (!self)
        co_return false;
    // The text and baseline are untouched here, so the edits stay unsaved and Save becomes
    // available again.
    saveError_ = failure;
    isSaving_ = false;
    refresh();
    // The title leads the alert and the server's reason follows it, as in a table's tab.
    const QString title = QStringLiteral("Save Error");
    const QString reason = localizedDescription(failure);
    errorAlert_ = presentAlert(this, title, reason, QMessageBox::Warning);
    errorAlert_->setText(title);
    errorAlert_->setInformativeText(reason);
    co_return false;
}

} // namespace vorn
