/*
 * Moves between pages of rows and keeps the arrows and label in step with the page. An arrow click
 * goes to a request method, then through checkForUnsavedChanges(), which runs the step at once or
 * stores it in pendingPageAction_ until the question is answered. The step itself writes the page
 * through inputs_ and then reloads. The label is never patched: each change of count, hover or
 * timer state sets it afresh from labelText(). currentPage and setCurrentPage are called without a
 * check, so the host must supply both.
 */
#include "Views/Documents/FloatingActionBar/Pagination.h"

#include "Views/Documents/FloatingActionBar/ModeBarControls.h"
#include "Views/Documents/TabContent/TableListView/Components/TextCellView.h"

#include "Concurrency/TaskHandle.h"
#include "Models/TableModificationTracker.h"
#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace vorn {

namespace {

// English has one form for 1 and another for the rest.
class EnglishPlurals final : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int n) const override
    {
        // A null string tells Qt this translator has no answer, so other texts go on to the next
        // translator or stay as written.
        if (qstrcmp(context, "vorn::Pagination") != 0 || qstrcmp(source, "%n row(s)") != 0)
            return {};
        // Qt puts the number in for %n after this lookup, so the placeholder has to stay. n = 1
        // gives "1 row", while 0 gives "0 rows".
        return n == 1 ? QStringLiteral("%n row") : QStringLiteral("%n rows");
    }
    bool isEmpty() const override { return false; }
};

// Resolved as each arrow is drawn, so it follows the appearance.
void colourArrow(StyledButton *arrow)
{
    ButtonStyle style = arrow->buttonStyle();
    // A disabled arrow is drawn at 0.3 opacity, as the left one is on page 1.
    style.labelColor = [](const ButtonState &s) {
        return std::optional(Palette::withOpacity(Palette::color(NamedColor::label, s.dark), s.enabled ? 1.0 : 0.3));
    };
    arrow->setButtonStyle(style);
}

} // namespace

void Pagination::installEnglishPlurals()
{
    // The static is initialised once, so however many controls are built, one translator is
    // installed. The application object must exist by the first call.
    static EnglishPlurals *translator = [] {
        auto *made = new EnglishPlurals;
        QCoreApplication::installTranslator(made);
        return made;
    }();
    Q_UNUSED(translator);
}

// pageIndicatorTask_ reads the clock from inputs_, which works because inputs_ is declared before
// it in the class. Keep that order.
Pagination::Pagination(Inputs inputs, QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)), pageIndicatorTask_(inputs_.clock)
{
    // Has to come before the first label text is set below, or that text would read "300 row(s)".
    installEnglishPlurals();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    previous_ = ModeBarControls::button({.symbol = Symbol("chevron.left"), .tooltip = QStringLiteral("Go to previous page"),
                                         .shortcut = ModeBarControls::command(QStringLiteral("\u2190")), .sidePadding = 9},
                                        this);
    label_ = new StyledButton(QString(), ActionButtonStyle({.padding = QMarginsF(8, 7, 8, 7), .disableScaleEffect = true}), this);
    {
        ButtonStyle style = label_->buttonStyle();
        style.stack = false;
        style.fontSize = 13;
        // At least 60 wide, and as wide as a long page number needs.
        style.minimumWidth = 60;
        style.labelColor = [](const ButtonState &s) {
            return std::optional(Palette::color(NamedColor::secondaryLabel, s.dark));
        };
        label_->setButtonStyle(style);
        label_->setFocusPolicy(Qt::NoFocus);
    }
    next_ = ModeBarControls::button({.symbol = Symbol("chevron.right"), .tooltip = QStringLiteral("Go to next page"),
                                     .shortcut = ModeBarControls::command(QStringLiteral("\u2192")), .sidePadding = 9},
                                    this);
    colourArrow(previous_);
    colourArrow(next_);
    row->addWidget(previous_);
    row->addWidget(label_);
    row->addWidget(next_);
    // Enter and Leave are delivered to the arrows themselves, so the control has to filter their
    // events to learn of hovering.
    previous_->installEventFilter(this);
    next_->installEventFilter(this);
    connect(previous_, &QAbstractButton::clicked, this, &Pagination::requestPreviousPage);
    connect(next_, &QAbstractButton::clicked, this, &Pagination::requestNextPage);
    // Comes last because it uses both arrows and the label, whose pointers have no value until
    // they are made above.
    setTotalCount(inputs_.totalCount);
}

// The question is parented to the window, not to this control, so it would otherwise stay open
// after the control is gone. If the window deleted it first, dialog_ is already null.
Pagination::~Pagination()
{
    if (dialog_)
        dialog_->deleteLater();
}

QString Pagination::labelText() const
{
    if (isShowingPageNumber_ || isAnyButtonHovering())
        return QStringLiteral("Page %1").arg(inputs_.currentPage());
    return tr("%n row(s)", nullptr, int(inputs_.totalCount));
}

// A full page is the sign that another may follow: with totalPerPage 300, a count of 300 enables
// next and 299 disables it.
void Pagination::setTotalCount(qint64 count)
{
    inputs_.totalCount = count;
    previous_->setEnabled(!isOnFirstPage());
    next_->setEnabled(isFullPage());
    label_->setText(labelText());
}

void Pagination::currentPageDidChange()
{
    // The count is unchanged, but whether the previous arrow is enabled depends on the page, so
    // the state is worked out again.
    setTotalCount(inputs_.totalCount);
    showPageNumberBriefly();
}

bool Pagination::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const bool inside = event->type() == QEvent::Enter;
        if (watched == previous_)
            isPreviousHovering_ = inside;
        else if (watched == next_)
            isNextHovering_ = inside;
        label_->setText(labelText());
    }
    return QWidget::eventFilter(watched, event);
}

void Pagination::refresh()
{
    if (inputs_.onRefresh)
        inputs_.onRefresh();
}

void Pagination::previousPage()
{
    if (isOnFirstPage())
        return;
    // The page is written before the reload, since onRefresh reads whichever page is current when
    // it runs. From page 2 this sets 1 and loads it.
    inputs_.setCurrentPage(inputs_.currentPage() - 1);
    refresh();
}

// Has no upper bound of its own; requestNextPage() checks the arrow's enabled state first.
void Pagination::nextPage()
{
    inputs_.setCurrentPage(inputs_.currentPage() + 1);
    refresh();
}

// The step is taken from the page shown when it was asked for: saving first reads page 1 again,
// and the bar's page follows that read.
void Pagination::requestPreviousPage()
{
    // A disabled arrow sends no clicks, but this method is public and can be called directly.
    if (!previous_->isEnabled())
        return;
    checkForUnsavedChanges([this, from = inputs_.currentPage()] {
        // Asked on page 3, a save may leave the bar on page 1; putting 3 back first makes the step
        // land on 2.
        inputs_.setCurrentPage(from);
        previousPage();
    });
}

void Pagination::requestNextPage()
{
    if (!next_->isEnabled())
        return;
    checkForUnsavedChanges([this, from = inputs_.currentPage()] {
        inputs_.setCurrentPage(from);
        nextPage();
    });
}

// Without a tracker nothing counts as pending, so page steps run unasked.
bool Pagination::hasPendingRowEdits() const
{
    const auto *tracker = inputs_.modificationTracker;
    return tracker && (tracker->hasModifications() || tracker->hasPendingDeletions());
}

void Pagination::checkForUnsavedChanges(std::function<void()> action)
{
    // Ends the cell being typed in the way a confirmed edit ends, so its value counts below.
    TextCellView::exitCurrentEditMode();
    if (!hasPendingRowEdits()) {
        action();
        return;
    }
    // A second request while the question is open is dropped, and the first stored step stays the
    // one that will run.
    if (dialog_)
        return;
    pendingPageAction_ = std::move(action);
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Do you want to save it?"),
                                QStringLiteral("This page contains unsaved changes. Your changes will be lost if you don't save them."),
                                QMessageBox::NoButton, window());
    // These replace the text given to the constructor: the question becomes the main text and the
    // explanation the line below it.
    box->setText(QStringLiteral("Do you want to save it?"));
    box->setInformativeText(
        QStringLiteral("This page contains unsaved changes. Your changes will be lost if you don't save them."));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *save = box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton *discard = box->addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(save);
    // Escape acts as a click on Cancel, so it also clears the stored step.
    box->setEscapeButton(cancel);
    dialog_ = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, save, discard](QAbstractButton *clicked) {
        // The box is deleted only later, so the pointer is cleared here; otherwise a new request
        // could be taken for a second one and dropped.
        dialog_ = nullptr;
        if (clicked == save) {
            saveThenRun();
        } else if (clicked == discard) {
            if (inputs_.modificationTracker)
                inputs_.modificationTracker->resetAllModifications();
            // Emptying the member before the call means the step runs once and is no longer
            // reported as pending while it runs.
            if (auto action = std::exchange(pendingPageAction_, {}))
                action();
        } else {
            pendingPageAction_ = {};
        }
    });
    box->open();
}

void Pagination::saveThenRun()
{
    // The control may be destroyed while the commit is awaited. The QPointer then turns null, and
    // it is tested again after the wait before any member is used.
    QPointer<Pagination> self(this);
    detach([self]() -> QCoro::Task<> {
        if (!self || !self->inputs_.onCommitModifications)
            co_return;
        co_await self->inputs_.onCommitModifications();
        if (!self)
            co_return;
        // Taken out before the check, so a commit that leaves edits behind also drops the step,
        // and the user has to ask for the page again.
        auto action = std::exchange(self->pendingPageAction_, {});
        // A commit that failed keeps its edits pending and the page where they belong.
        if (action && !self->hasPendingRowEdits())
            action();
    });
}

void Pagination::showPageNumberBriefly()
{
    // Restarts the wait: a page change 800 ms after another keeps the number up until 1900 ms
    // after the first.
    pageIndicatorTask_.cancel();
    isShowingPageNumber_ = true;
    label_->setText(labelText());
    pageIndicatorTask_.start(pageNumberMilliseconds, [this] {
        isShowingPageNumber_ = false;
        // Goes through labelText(), so the number stays if the pointer is on an arrow when the
        // time runs out.
        label_->setText(labelText());
    });
}

} // namespace vorn
