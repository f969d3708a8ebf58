/*
 * Turns typed JSON into an ordered field list and inserts it as a document into the selected tab's
 * collection. The editor widget and jsonDocument_ share one binding, so a save reads the current
 * text. handleSave moves the panel through loading to either an error or success, and updateLook
 * redraws every control from those state members, so it must follow each change to them. Because
 * the insert is awaited, the panel may be destroyed meanwhile; the shared alive_ flag tells the
 * resumed coroutine whether it may still touch members.
 */
#include "Views/Documents/FloatingActionBar/CreateEditor.h"

#include "Concurrency/TaskHandle.h"
#include "Database/DatabaseError.h"
#include "Database/ExtendedJSONDecoder.h"
#include "Drivers/MongoDB/MongoDBValueConverter.h"
#include "Drivers/MongoDB/MongoError.h"
#include "Models/ConnectionInstance.h"
#include "Platform/NotificationCenter.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"
#include "Shared/TextStyles.h"
#include "Utilities/NotificationNames.h"

#include <QKeyEvent>
#include <QPointer>

namespace vorn {

// Fill and border look up their colour from the state's dark flag on each call, so one style value
// serves both appearances. The label is white in both.
ButtonStyle SuccessButtonStyle()
{
    ButtonStyle style;
    style.name = QStringLiteral("SuccessButtonStyle");
    style.padding = QMarginsF(10, 6, 10, 6);
    style.shape = ButtonShape::roundedRectangle(8);
    style.fill = [](const ButtonState &s) { return Palette::color(NamedColor::systemGreen, s.dark); };
    style.border = ButtonStyle::Border{[](const ButtonState &s) { return Palette::color(NamedColor::separator, s.dark); }, 1, true};
    style.labelColor = [](const ButtonState &) { return std::optional(QColor(Qt::white)); };
    return style;
}

namespace {

// The platform's generic text for an error type without a description of its own.
const QString invalidDataText = QStringLiteral("The operation couldn\u2019t be completed. (MongoError error 2.)");

} // namespace

// Both an unparsable text and a document that cannot be iterated end as MongoError::invalidData,
// whatever the decoder threw, so callers have one error type to expect for bad text.
DocumentFields CreateEditor::documentFields(const QString &text)
{
    // Declared outside the try block because the iterator below reads the document's memory, which
    // has to live until the loop ends.
    std::optional<BSONDocumentPointer> document;
    try {
        document.emplace(ExtendedJSONDecoder::documentFromJSON(text));
    } catch (...) {
        throw MongoError::invalidData();
    }
    DocumentFields fields;
    bson_iter_t it;
    if (!bson_iter_init(&it, document->get()))
        throw MongoError::invalidData();
    while (bson_iter_next(&it)) {
        const QString name = QString::fromUtf8(bson_iter_key(&it), int(bson_iter_key_len(&it)));
        auto value = MongoDBValueConverter::typedValue(&it);
        // Nothing typed is dropped on the way: a value no engine value holds is refused.
        if (!value)
            throw DatabaseError::operationFailed(QStringLiteral("Unsupported value for field '") + name + u'\'');
        // A repeated key keeps its last value, placed where the last one stands.
        fields.removeIf([&](const auto &field) { return field.first == name; });
        // For the keys a=1, b=2, a=3 the earlier a is removed before this append, which leaves
        // b=2, a=3.
        fields.append({name, std::move(*value)});
    }
    return fields;
}

// The base class is initialised first and copies the clock and onClosed out of inputs before
// inputs is moved into inputs_. From there on only inputs_ may be read, as successTask_ does.
CreateEditor::CreateEditor(Inputs inputs, QWidget *parent)
    : EditorPanel(inputs.clock, inputs.onClosed, parent),
      inputs_(std::move(inputs)),
      text_([this] { return jsonDocument_; }, [this](const QString &text) { jsonDocument_ = text; }),
      successTask_(inputs_.clock)
{
    auto *title = new QLabel(QStringLiteral("Insert Document"), this);
    title->setFont(TextStyles::font(TextStyle::headline));
    Palette::setWidgetColor(title, {QPalette::WindowText}, NamedColor::secondaryLabel);
    header_->addWidget(title);
    header_->addStretch(1);
    error_ = new QLabel(this);
    error_->setFont(TextStyles::systemFont(10));
    Palette::setWidgetColor(error_, {QPalette::WindowText}, NamedColor::systemRed);
    // The same width is the limit at which updateLook cuts the message with an ellipsis, which
    // keeps it on one line.
    error_->setMaximumWidth(420);
    error_->hide();
    header_->addWidget(error_);
    save_ = new StyledButton(QStringLiteral("Save"), OutlineButtonStyle(), this);
    save_->setMinimumWidth(80);
    // Save has no key of its own: a keyboard alone reaches it with Tab. A click never focuses it.
    save_->setFocusPolicy(Qt::TabFocus);
    header_->addWidget(save_);
    connect(save_, &QAbstractButton::clicked, this, [this] { detach([this, alive = alive_]() -> QCoro::Task<> {
                                                      if (*alive)
                                                          co_await handleSave();
                                                  }); });
    auto *editor = new CodeEditorWidget(text_, Binding<CodeEditorTypes::Position>::state({}),
                                               Binding<CodeEditorWidget::Messages>::state({}),
                                               LanguageDefinition::mongodb(), std::nullopt, false, this);
    editor->setTheme(Palette::shared().isDarkMode() ? Theme::defaultDark() : Theme::defaultLight());
    editor->setLayoutConfiguration({.wrapText = true, .dynamicHeight = false});
    setEditor(editor, 320);
}

// Saves still waiting hold their own reference to this flag, so they can read it after the panel
// is gone.
CreateEditor::~CreateEditor()
{
    *alive_ = false;
}

bool CreateEditor::handlePanelKey(const QKeyEvent &event)
{
    // Return presses a focused Save as Space does.
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The keypad modifier is masked out above, so the keypad's Enter counts as plain. Any other
    // modifier, or focus outside Save, leaves the key to the rest of the panel.
    if (!plain || (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) || !save_->hasFocus())
        return false;
    if (save_->isEnabled())
        save_->click();
    // Reported as handled even while Save is disabled, so a Return during a running save does
    // nothing further.
    return true;
}

void CreateEditor::setJSONDocument(const QString &text)
{
    text_.set(text);
}

void CreateEditor::updateLook()
{
    // isLoading_ stays true after a success, so saveSuccess_ has to be tested with it: the label
    // then reads Save again instead of Saving…, while the button stays disabled and the editor
    // read-only.
    save_->setButtonStyle(saveSuccess_ ? SuccessButtonStyle() : OutlineButtonStyle());
    save_->setEnabled(!isLoading_ && !saveSuccess_);
    save_->setText(isLoading_ && !saveSuccess_ ? QStringLiteral("Saving\u2026") : QStringLiteral("Save"));
    editor()->setReadOnly(isLoading_ || saveSuccess_);
    error_->setVisible(errorMessage_.has_value());
    if (errorMessage_)
        error_->setText(error_->fontMetrics().elidedText(*errorMessage_, Qt::ElideRight, error_->maximumWidth()));
}

// Runs one save from the typed text to the closing panel. Everything needed after the await is
// held in locals, because this may be destroyed by then.
QCoro::Task<> CreateEditor::handleSave()
{
    const auto alive = alive_;
    isLoading_ = true;
    errorMessage_.reset();
    updateLook();
    const auto instance = inputs_.instance;
    NotificationCenter *center = inputs_.notificationCenter ? inputs_.notificationCenter : &NotificationCenter::shared();
    std::exception_ptr failure;
    std::shared_ptr<DatabaseTab> tab;
    try {
        DocumentFields fields = documentFields(jsonDocument_);
        tab = instance ? instance->selectedTab() : nullptr;
        // Past this test tab is never null, so wherever failure is empty below, tab can be used
        // without another check.
        if (!tab)
            throw DatabaseError::operationFailed(QStringLiteral("No collection selected"));
        co_await instance->databaseService()->createDocument(tab->name(), std::nullopt, std::move(fields));
    } catch (const MongoError &) {
        // Any MongoError raised in the block gets this fixed text; other exceptions keep their own
        // description. The exception is only stored here, since the alive check must come before
        // any member is touched.
        failure = std::make_exception_ptr(DatabaseError::operationFailed(invalidDataText));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        // Closed meanwhile: the insert still happened, so the tab still reloads.
        if (!failure)
            center->post(NotificationNames::tableRefresh, nullptr,
                         {{QStringLiteral("tableName"), tab->name()}, {QStringLiteral("tabID"), QVariant::fromValue(tab->id())}});
        co_return;
    }
    if (failure) {
        errorMessage_ = localizedDescription(failure);
        // Makes Save and the editor usable again with the typed text untouched, so the user can
        // correct it and retry.
        isLoading_ = false;
        updateLook();
        co_return;
    }
    saveSuccess_ = true;
    updateLook();
    // Save stays green for 800 ms before the fade-out starts. The reload notice does not wait for
    // the fade to finish.
    successTask_.start(successMilliseconds, [this, tab, center] {
        closeWithAnimation();
        center->post(NotificationNames::tableRefresh, nullptr,
                     {{QStringLiteral("tableName"), tab->name()}, {QStringLiteral("tabID"), QVariant::fromValue(tab->id())}});
    });
}

} // namespace vorn
