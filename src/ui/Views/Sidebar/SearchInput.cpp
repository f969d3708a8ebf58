/*
 * Keeps a line edit, a clear button and the keyboard in step with the view model, which owns the
 * search text. Typing writes to the view model, whose searchTextChanged signal runs refresh() to
 * update the field and the button. The clear button and Escape change only the view model and
 * reach the field by the same route. Key presses pass through eventFilter() before the line edit
 * sees them.
 */
#include "Views/Sidebar/SearchInput.h"

#include "Shared/Palette.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Shared/ToolbarIslandModifier.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace vorn {

namespace {

class ClearButton final : public QAbstractButton {
public:
    explicit ClearButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(14, 14);
        setCursor(Qt::PointingHandCursor);
        // A click on the button must not take the focus, so the user can go on typing right after
        // clearing.
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("clearSearchButton"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbol("xmark.circle.fill").draw(painter, QRectF(rect()), Palette::shared().color(NamedColor::secondaryLabel));
    }
};

class MagnifierView final : public QWidget {
public:
    explicit MagnifierView(QWidget *parent) : QWidget(parent) { setFixedSize(13, 13); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbol("magnifyingglass").draw(painter, QRectF(rect()), Palette::shared().color(NamedColor::secondaryLabel));
    }
};

} // namespace

SearchInput::SearchInput(SidebarViewModel *viewModel, QWidget *parent) : QWidget(parent), viewModel_(viewModel)
{
    setObjectName(QStringLiteral("SearchInput"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(7, 5, 7, 5);
    row->setSpacing(6);
    row->addWidget(new MagnifierView(content));
    field_ = new QLineEdit(content);
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setPlaceholderText(QStringLiteral("Search"));
    field_->setFrame(false);
    field_->setFont(TextStyles::font(TextStyle::body));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    field_->installEventFilter(this);
    if (viewModel_)
        field_->setText(viewModel_->searchText());
    // textEdited fires for the user's edits and not for setText(), so the setText() in refresh()
    // does not write back to the view model.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (viewModel_)
            viewModel_->setSearchText(text);
    });
    row->addWidget(field_, 1);
    clearButton_ = new ClearButton(content);
    connect(clearButton_, &QAbstractButton::clicked, this, [this] {
        if (viewModel_)
            viewModel_->setSearchText(QString());
    });
    row->addWidget(clearButton_);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(toolbarIsland(content));
    if (viewModel_) {
        connect(viewModel_, &SidebarViewModel::searchTextChanged, this, [this] { refresh(); });
        connect(viewModel_, &SidebarViewModel::isSearchVisibleChanged, this, [this] {
            if (viewModel_ && viewModel_->isSearchVisible())
                focusSoon();
        });
    }
    // No signal has fired yet, so this first call is what hides the clear button when the text
    // starts empty.
    refresh();
}

void SearchInput::refresh()
{
    const QString text = viewModel_ ? viewModel_->searchText() : QString();
    // While the user types, the field already holds the new text. Setting it again would move the
    // cursor to the end, even after an insertion in the middle of a word.
    if (field_->text() != text)
        field_->setText(text);
    clearButton_->setVisible(!text.isEmpty());
}

void SearchInput::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusSoon();
}

void SearchInput::focusSoon()
{
    // With this as the context object, the timer is dropped if the widget is destroyed before the
    // delay ends.
    QTimer::singleShot(100, this, [this] { field_->setFocus(Qt::OtherFocusReason); });
}

void SearchInput::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    field_->setFocus(Qt::MouseFocusReason);
}

bool SearchInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // macOS sets the keypad flag on the arrow keys, and the numeric keypad's Enter carries it
        // too, so it is masked out. Shift+Down still counts as modified and goes on to the line
        // edit.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // When no callback is set, the key falls through to the line edit's own handling.
        if (plain && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && onMoveSelection) {
            onMoveSelection(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && onSubmit) {
            onSubmit();
            return true;
        }
    }
    if (watched == field_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (viewModel_) {
            if (!viewModel_->searchText().isEmpty())
                viewModel_->setSearchText(QString());
            else
                viewModel_->setSearchVisible(false);
        }
        // Escape is consumed here with or without modifiers, even when the view model is gone.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
