/*
 * Runs one rename in place: the field's text decides which of two buttons shows, and the outcome
 * leaves through one of two callbacks. Each edit goes to refreshButton, while Return and the Save
 * button share submit; both methods use hasTextChanged, so the button on show and the effect of
 * Return agree until a commit. The first commit sets isRenaming_, and nothing here clears it
 * again. The view neither hides nor closes itself, so removing it is left to whoever supplied the
 * callbacks.
 */
#include "Views/Sidebar/InlineRenameView.h"

#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"
#include "Shared/StyledButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace vorn {

namespace {

// The colour is asked for at each paint, so a repaint is enough to follow a change of palette.
class PencilView final : public QWidget {
public:
    explicit PencilView(QWidget *parent) : QWidget(parent) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.7);
        Symbol("pencil.line").draw(painter, QRectF(rect()), Palette::shared().color(NamedColor::secondaryLabel));
    }
};

} // namespace

InlineRenameView::InlineRenameView(QString initialText, std::function<void(const QString &)> onCommit,
                                   std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), initialText_(std::move(initialText)), onCommit_(std::move(onCommit)), onCancel_(std::move(onCancel))
{
    setObjectName(QStringLiteral("InlineRenameView"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 5, 5);
    row->setSpacing(8);
    row->addSpacing(6);
    row->addWidget(new PencilView(this), 0, Qt::AlignVCenter);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("renameField"));
    field_->setPlaceholderText(QStringLiteral("Collection name"));
    field_->setFrame(false);
    field_->setFont(TextStyles::font(TextStyle::body));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // The text goes in before textChanged is connected, because refreshButton uses both buttons
    // and they are not created until further down.
    field_->setText(initialText_);
    // With the focus in the field, key presses go there first; the filter lets this view see
    // Escape before the field does.
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, [this] { refreshButton(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
    row->addWidget(field_, 1);

    saveButton_ = new StyledButton(QStringLiteral("Save"), RenameSaveButtonStyle(Color::primaryButton()), this);
    saveButton_->setObjectName(QStringLiteral("renameSaveButton"));
    saveButton_->setFont(TextStyles::font(TextStyle::callout));
    connect(saveButton_, &QAbstractButton::clicked, this, [this] { submit(); });
    cancelButton_ = new StyledButton(QStringLiteral("Cancel"), RenameCancelButtonStyle(), this);
    cancelButton_->setObjectName(QStringLiteral("renameCancelButton"));
    cancelButton_->setFont(TextStyles::font(TextStyle::callout));
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
    row->addWidget(saveButton_, 0, Qt::AlignVCenter);
    row->addWidget(cancelButton_, 0, Qt::AlignVCenter);
    // Creating the buttons leaves both of them in the row, so this first pass hides the one that
    // does not apply.
    refreshButton();

    // The field takes the focus a moment after it appears, once the row has settled.
    QPointer<QLineEdit> field(field_);
    // Passing this as context drops the call if the view is destroyed within the 100 ms, and the
    // guarded pointer covers a field deleted on its own.
    QTimer::singleShot(100, this, [field] {
        if (field) {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
    });
}

QString InlineRenameView::text() const
{
    return field_->text();
}

bool InlineRenameView::hasTextChanged() const
{
    // Only the field's side is trimmed and case counts: for the name "Orders", " Orders " is
    // unchanged and "orders" is changed. An emptied field is a change too, so the commit callback
    // can receive an empty string.
    return field_->text().trimmed() != initialText_;
}

StyledButton *InlineRenameView::shownButton() const
{
    return hasTextChanged() ? saveButton_ : cancelButton_;
}

void InlineRenameView::submit()
{
    if (hasTextChanged() && !isRenaming_) {
        // Flag and buttons are set before the callback runs, so a submit made from inside it
        // already takes the cancel path.
        isRenaming_ = true;
        refreshButton();
        if (onCommit_)
            onCommit_(field_->text().trimmed());
        return;
    }
    if (onCancel_)
        onCancel_();
}

void InlineRenameView::refreshButton()
{
    const bool changed = hasTextChanged();
    // A hidden widget takes no room in the layout, so the two buttons appear to share one place at
    // the end of the row.
    saveButton_->setVisible(changed);
    cancelButton_->setVisible(!changed);
    saveButton_->setEnabled(!isRenaming_);
    cancelButton_->setEnabled(!isRenaming_);
}

bool InlineRenameView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (onCancel_)
            onCancel_();
        // Returning true ends the key press here. Passed on, it could travel up to keyPressEvent
        // and cancel a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void InlineRenameView::keyPressEvent(QKeyEvent *event)
{
    // Catches an Escape that reaches the view itself, such as one a focused child other than the
    // field left unhandled.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (onCancel_)
            onCancel_();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InlineRenameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Palette::shared().isDarkMode();
    // The bottom is pulled in further to leave room for the shadow: in a height of 30 the shape
    // ends at 29 and the shadow at 29.5.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.0);
    QPainterPath path;
    path.addRoundedRect(shape, 8, 8);
    // A one-point shadow half a point below.
    painter.fillPath(path.translated(0, 0.5), Palette::black(0.08));
    painter.fillPath(path, dark ? Palette::white(0.04) : Palette::white());
    painter.setPen(QPen(Palette::shared().color(NamedColor::separator), 0.5));
    painter.drawPath(path);
}

} // namespace vorn
