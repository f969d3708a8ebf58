/*
 * Loads a server's databases asynchronously and offers them in a searchable list. The first show
 * starts the load; each load's start and end and each change of the search text lead to render(),
 * which discards the section's widgets and rebuilds them from what content() derives from the
 * list, the loading flag and the error. A pick or a cancel only calls the host's callback, and the
 * dialog stays open until the host acts. Since a load can outlast the dialog, its coroutines check
 * a QPointer after waiting before they touch a member.
 */
#include "Views/Documents/DatabaseSelector/DatabaseSelectorModal.h"

#include "Views/Documents/DatabaseSelector/DatabaseSelectorRow.h"
#include "Views/Documents/DocumentLabel.h"

#include "Views/CreateDatabase/CreateDatabase.h"

#include "Shared/ButtonStyles.h"
#include "Shared/Palette.h"
#include "Shared/PopupPanel.h"
#include "Shared/StyledButton.h"
#include "Shared/Symbol.h"
#include "Shared/TextStyles.h"
#include "Shared/ToolbarIslandModifier.h"
#include "Shared/WindowEnvironment.h"

#include "Concurrency/TaskHandle.h"
#include "Database/UnicodeText.h"
#include "Services/DatabaseService.h"
#include "Services/ErrorDescription.h"
#include "Utilities/DebugLog.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cstdlib>

namespace vorn {

namespace {

// Without a parent the label has no owner until a layout installed on a widget takes it in.
QLabel *label(const QString &text, const QFont &font, NamedColor colour, double opacity = 1.0, QWidget *parent = nullptr)
{
    QLabel *l = makeLabel(text, font, colour, opacity);
    l->setParent(parent);
    return l;
}

QLabel *symbolLabel(Symbol symbol, double size, NamedColor tint, double opacity = 1.0, QWidget *parent = nullptr)
{
    auto *l = new QLabel(parent);
    symbol.showIn(l, QSize(int(size), int(size)), tint, opacity);
    l->setFixedSize(int(size), int(size));
    return l;
}

// The grouped form's one section: a rounded, slightly raised panel.
class SectionView final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Palette::shared().isDarkMode();
        painter.setPen(QPen(Palette::shared().color(NamedColor::separator), 0.5));
        painter.setBrush(dark ? Palette::white(0.05) : Palette::white());
        // The inset of half a point keeps the outline's stroke inside the widget, where it is not
        // clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// A small indeterminate progress indicator: an arc turning once a second.
class Spinner final : public QWidget {
public:
    Spinner()
    {
        setFixedSize(16, 16);
        timer_.setInterval(40);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // 14 degrees every 40 ms make 25 steps and 350 degrees a second, just short of a full
            // turn.
            angle_ = (angle_ + 14) % 360;
            update();
        });
        // Runs as long as the widget lives; render() ends it by deleting the spinner.
        timer_.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::shared().color(NamedColor::secondaryLabel), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree and counter-clockwise, so the negated angle
        // turns the arc clockwise. The span of 270 degrees leaves a quarter of the circle open.
        painter.drawArc(QRectF(2, 2, 12, 12), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace

DatabaseSelectorModal::DatabaseSelectorModal(std::shared_ptr<DatabaseService> databaseService,
                                             std::optional<DatabaseType> databaseType,
                                             std::function<void(DatabaseHandle)> onSelection,
                                             std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent), databaseService_(std::move(databaseService)), databaseType_(databaseType),
      onSelection_(std::move(onSelection)), onCancel_(std::move(onCancel))
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(450, 560);
    setWindowTitle(QStringLiteral("Database"));
    // Has to come before render(), which fills the section layout made here. As isLoading_ starts
    // out true, that first render already shows the spinner, before any load runs.
    buildView();
    render();
}

DatabaseSelectorModal::~DatabaseSelectorModal() = default;

bool DatabaseSelectorModal::supportsCreateDatabase(std::optional<DatabaseType> databaseType)
{
    if (!databaseType)
        return false;
    // Without a default label, a compiler that checks switches can point out an engine not listed
    // here. The return at the end covers values outside the enumeration.
    switch (*databaseType) {
    case DatabaseType::supabase:
    case DatabaseType::postgres:
    case DatabaseType::mongodb:
    case DatabaseType::mysql: return true;
    case DatabaseType::convex:
    case DatabaseType::sqlite: return false;
    }
    return false;
}

QColor DatabaseSelectorModal::iconColor(const QString &name)
{
    static const std::array<NamedColor, 10> iconPalette{
        NamedColor::systemIndigo, NamedColor::systemBlue, NamedColor::systemOrange, NamedColor::systemGreen,
        NamedColor::systemPink,   NamedColor::systemTeal, NamedColor::systemPurple, NamedColor::systemRed,
        NamedColor::systemCyan,   NamedColor::systemMint};
    // The remainder is 0 to 9: a hash of 37 gives 7, systemRed. With ten colours, different names
    // can share one.
    const size_t index = qHash(name) % iconPalette.size();
    return Palette::shared().color(iconPalette[index]);
}

void DatabaseSelectorModal::buildView()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: title and subtitle, then the search chrome on its island.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(22, 16, 20, 8);
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QFont titleFont = TextStyles::font(TextStyle::body);
    titleFont.setBold(true);
    titles->addWidget(label(QStringLiteral("Database"), titleFont, NamedColor::label));
    auto *subtitle = label(QStringLiteral("Choose a database to continue"), TextStyles::font(TextStyle::subheadline), NamedColor::secondaryLabel);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    header->addSpacing(8);

    auto *chrome = new QWidget;
    auto *chromeRow = new QHBoxLayout(chrome);
    chromeRow->setContentsMargins(4, 5, 4, 5);
    chromeRow->setSpacing(6);
    chromeRow->addWidget(symbolLabel(Symbol("magnifyingglass"), 12, NamedColor::secondaryLabel));
    searchField_ = new QLineEdit;
    searchField_->setPlaceholderText(QStringLiteral("Search databases"));
    searchField_->setFrame(false);
    searchField_->setFont(TextStyles::systemFont(12));
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    chromeRow->addWidget(searchField_, 1);
    auto *clear = new StyledButton(HoverActionButtonStyle());
    clear->setSymbol(Symbol("xmark.circle.fill"));
    clear->setAccessibleName(QStringLiteral("Clear"));
    clear->hide();
    clearButton_ = clear;
    chromeRow->addWidget(clear);
    // The island's padding on both sides is taken off the 170 points.
    chrome->setFixedWidth(170 - 2 * ToolbarIslandModifier::padding);
    auto *island = toolbarIsland(chrome);
    header->addWidget(island, 0, Qt::AlignRight | Qt::AlignVCenter);
    root->addLayout(header);

    connect(searchField_, &QLineEdit::textChanged, this, &DatabaseSelectorModal::setSearchText);
    // Emptying the field fires textChanged, so setSearchText() resets the filter and hides this
    // button without further code here.
    connect(clear, &QAbstractButton::clicked, this, [this] { searchField_->clear(); });
    // Return in the search field ends editing and picks nothing.
    connect(searchField_, &QLineEdit::returnPressed, this, [] {});

    // Content: one section of a scrolling grouped form.
    scrollArea_ = new QScrollArea;
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(20, 8, 20, 8);
    section_ = new SectionView;
    // This layout is the part render() empties and refills; the rest of the view is built once and
    // stays.
    sectionLayout_ = new QVBoxLayout(section_);
    sectionLayout_->setContentsMargins(10, 6, 10, 6);
    sectionLayout_->setSpacing(0);
    pageLayout->addWidget(section_);
    pageLayout->addStretch(1);
    scrollArea_->setWidget(page);
    root->addWidget(scrollArea_, 1);

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(20, 14, 20, 14);
    footer->addStretch(1);
    auto *cancel = new StyledButton(QStringLiteral("Cancel"), OutlineButtonStyle());
    cancelButton_ = cancel;
    // Escape takes the same way, as QDialog turns it into a call of the virtual reject().
    connect(cancel, &QAbstractButton::clicked, this, &DatabaseSelectorModal::reject);
    footer->addWidget(cancel);
    root->addLayout(footer);
}

void DatabaseSelectorModal::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::shared().color(NamedColor::windowBackground));
}

void DatabaseSelectorModal::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown; only the first one loads the list and sets
    // the focus.
    if (hasShown_)
        return;
    hasShown_ = true;
    QPointer<DatabaseSelectorModal> self(this);
    detach([self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await self->loadDatabases();
        // The dialog may have been destroyed while the load was awaited.
        if (self)
            self->searchField_->setFocus();
    });
    // Asks for the focus shortly after showing, so the user can type while the load is still
    // running. With the dialog as context, the call is dropped if it is destroyed first.
    QTimer::singleShot(50, this, [this] { searchField_->setFocus(); });
}

QCoro::Task<> DatabaseSelectorModal::loadDatabases()
{
    // The guard and the local copy of the service live in the coroutine's frame, so the service
    // stays alive through the wait even if the dialog goes. No member may be touched after the
    // wait until the guard has been checked.
    QPointer<DatabaseSelectorModal> self(this);
    const auto service = databaseService_;
    isLoading_ = true;
    // Shows the spinner on a first load; on a reload with databases already listed, content()
    // stays at rows and the list remains visible.
    render();
    std::optional<QList<DatabaseHandle>> loaded;
    std::optional<QString> failure;
    try {
        // Having no service counts as a successful load of nothing, which ends in the empty state
        // and not in the failed one.
        if (service)
            loaded = co_await service->getDatabaseMetadata();
        else
            loaded = QList<DatabaseHandle>();
    } catch (...) {
        failure = localizedDescription(std::current_exception());
    }
    if (!self)
        co_return;
    // Either the try block has set `loaded` or the handler has set `failure`, so the else branch
    // can read *failure.
    if (loaded) {
        databases_ = std::move(*loaded);
        loadError_.reset();
    } else {
        // Shown where the list would be when nothing was loaded; an earlier list stays.
        loadError_ = QStringLiteral("Failed to load databases: ") + *failure;
        debugLog(*loadError_);
    }
    // Cleared before rendering: with the flag still set, an empty or failed first load would go on
    // showing the spinner.
    isLoading_ = false;
    render();
}

QList<DatabaseHandle> DatabaseSelectorModal::filteredDatabases() const
{
    // An empty search keeps everything; otherwise matches keep the order of the loaded list.
    if (searchText_.isEmpty())
        return databases_;
    QList<DatabaseHandle> matches;
    for (const auto &database : databases_) {
        if (UnicodeText::localizedStandardContains(database->name(), searchText_))
            matches << database;
    }
    return matches;
}

DatabaseSelectorModal::Content DatabaseSelectorModal::content() const
{
    // Judged by the unfiltered list. Three loaded databases and a search without a match still
    // give rows, as does a failed reload that leaves those three in place; its error is then
    // stored but not shown.
    if (isLoading_ && databases_.isEmpty())
        return Content::loading;
    if (databases_.isEmpty())
        return loadError_ ? Content::failed : Content::empty;
    return Content::rows;
}

bool DatabaseSelectorModal::showsNoResults() const
{
    // Tells a search without matches from a server without databases, which content() reports as
    // empty.
    return content() == Content::rows && !searchText_.isEmpty() && filteredDatabases().isEmpty();
}

bool DatabaseSelectorModal::showsCreateEntry() const
{
    return content() == Content::rows && supportsCreateDatabase(databaseType_);
}

void DatabaseSelectorModal::setSearchText(const QString &text)
{
    // Equal text returns early and spares a rebuild of all the rows.
    if (text == searchText_)
        return;
    searchText_ = text;
    clearButton_->setVisible(!text.isEmpty());
    // The search field lies outside the section, so rebuilding on each keystroke leaves its cursor
    // and focus alone.
    render();
}

QList<DatabaseSelectorRow *> DatabaseSelectorModal::rows() const
{
    // Finds the rows as direct children, so render() has to keep parenting them to section_
    // itself.
    return section_->findChildren<DatabaseSelectorRow *>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList DatabaseSelectorModal::contentTexts() const
{
    QStringList texts;
    // Searches all levels, because centredColumn puts its labels inside a column widget. Labels
    // without text are left out.
    for (QLabel *l : section_->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            texts << l->text();
    return texts;
}

void DatabaseSelectorModal::render()
{
    // A layout does not own the widgets in it, so they are deleted along with their items.
    // Deleting at once rather than later means rows() and contentTexts(), which search the
    // section's children, do not find leftovers after a render.
    while (QLayoutItem *item = sectionLayout_->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *l = item->layout())
            delete l;
        delete item;
    }
    // Set again below only if the create entry is shown; openCreateDatabasePopover() does nothing
    // while it is null.
    addDatabaseButton_ = nullptr;
    const Content shown = content();
    // Takes widgets made without a parent: adding them to the column's layout makes the column
    // their owner, and the next render() deletes them with it.
    const auto centredColumn = [this](QList<QWidget *> items) {
        auto *column = new QWidget(section_);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(32, 40, 32, 40);
        layout->setSpacing(8);
        for (QWidget *w : items) {
            layout->addWidget(w, 0, Qt::AlignHCenter);
            if (auto *l = qobject_cast<QLabel *>(w)) {
                l->setAlignment(Qt::AlignCenter);
                l->setWordWrap(true);
            }
        }
        sectionLayout_->addWidget(column);
    };
    switch (shown) {
    case Content::loading: {
        auto *spinner = new Spinner;
        spinner->setObjectName(QStringLiteral("loading"));
        centredColumn({spinner});
        break;
    }
    case Content::empty:
        centredColumn({symbolLabel(Symbol("cylinder.split.1x2"), 32, NamedColor::secondaryLabel, 0.6),
                       label(QStringLiteral("No databases available"), TextStyles::systemFont(14, QFont::Medium), NamedColor::label),
                       label(QStringLiteral("Create your first database to get started"), TextStyles::systemFont(12), NamedColor::secondaryLabel)});
        break;
    case Content::failed:
        centredColumn({symbolLabel(Symbol("exclamationmark.triangle"), 32, NamedColor::secondaryLabel, 0.6),
                       label(*loadError_, TextStyles::systemFont(12), NamedColor::secondaryLabel)});
        break;
    case Content::rows: {
        for (const auto &database : filteredDatabases()) {
            auto *row = new DatabaseSelectorRow(database, section_);
            // The handler captures its own copy of the handle: the loop runs over a temporary
            // list, and a reload replaces databases_.
            connect(row, &QAbstractButton::clicked, this, [this, database] {
                if (onSelection_)
                    onSelection_(database);
            });
            sectionLayout_->addWidget(row);
        }
        // The loop above has added no row in this case. The create entry can still follow, so a
        // search without a match leaves the way to a new database open.
        if (showsNoResults()) {
            auto *none = label(QStringLiteral("No results found"), TextStyles::systemFont(13), NamedColor::secondaryLabel, 1.0, section_);
            none->setAlignment(Qt::AlignCenter);
            none->setContentsMargins(0, 6, 0, 6);
            sectionLayout_->addWidget(none);
        }
        if (showsCreateEntry()) {
            auto *entry = new QWidget(section_);
            auto *entryRow = new QHBoxLayout(entry);
            entryRow->setContentsMargins(0, 6, 0, 6);
            entryRow->addStretch(1);
            auto *add = new StyledButton(QStringLiteral("Add Database…"), OutlineButtonStyle());
            addDatabaseButton_ = add;
            connect(add, &QAbstractButton::clicked, this, &DatabaseSelectorModal::openCreateDatabasePopover);
            entryRow->addWidget(add);
            sectionLayout_->addWidget(entry);
        }
        break;
    }
    }
    section_->update();
}

void DatabaseSelectorModal::openCreateDatabasePopover()
{
    // Allows one popover at a time. Closing it deletes it, which clears the QPointer popover_ and
    // lets the button open the next one.
    if (popover_ || !addDatabaseButton_)
        return;
    auto *popover = new QWidget(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(12, 12, 12, 12);
    // The form's callbacks hold guarded pointers, since they may be called when the popover or the
    // whole dialog is already gone.
    QPointer<QWidget> guard(popover);
    QPointer<DatabaseSelectorModal> self(this);
    layout->addWidget(new CreateDatabaseForm(
        {.instance = WindowEnvironment::of(this).instance,
         .dismiss = [guard] { if (guard) guard->close(); },
         .onCreated =
             [self](const QString &) {
                 // The new database is not picked: the list reloads with it.
                 if (self)
                     detach([self]() -> QCoro::Task<> {
                         if (self)
                             co_await self->loadDatabases();
                     });
             }},
        popover));
    popover_ = popover;
    // Sized before it is placed, so that centring on the button works with the final width.
    popover->adjustSize();
    placePopup(popover, addDatabaseButton_, {.centred = true});
    popover->show();
}

void DatabaseSelectorModal::reject()
{
    // QDialog::reject() is deliberately absent from this path: calling it would hide the dialog
    // before the host has decided. Without a callback nothing happens.
    if (onCancel_)
        onCancel_();
}

} // namespace vorn
