/*
 * Assembles a window's content from four stacked widgets: an opaque fill, a tint, the rounded
 * panel and the hosted views. The constructor creates the models first, then the background, then
 * the content, because the factory functions read the models back through the controller's
 * accessors. The tab kind and the presence of a connection instance decide which views the factory
 * is asked for. resizeEvent() keeps the four widgets at full size, and showEvent() ties the tab
 * manager to the page that holds the view.
 */
#include "Core/Windows/MainContentViewController.h"
#include "Core/ViewControllers/DocumentViewController.h"
#include "Views/NavigationRail/NavigationSidebarViewController.h"
#include "Views/Sidebar/ConnectionDetailsSidebarViewController.h"

#include "Core/Windows/BackgroundPanelView.h"
#include "Core/Windows/ConnectionNotFoundView.h"
#include "Core/Windows/WindowController.h"
#include "Models/AppViewModel.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Platform/NotificationCenter.h"
#include "Shared/Palette.h"
#include "Shared/WindowEnvironment.h"
#include "Services/ConnectionService.h"
#include "Services/TabManager.h"
#include "Utilities/NotificationNames.h"
#include "Views/Home/HomeView.h"
#include "Views/Notebook/NotebookViewController.h"
#include "Views/Sidebar/SidebarViewModel.h"

#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vorn {

namespace {

// A screen that another part of the program provides once it exists.
QWidget *placeholder(const QString &label)
{
    // The view is returned without a parent; the layout that receives it becomes responsible for
    // it.
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("placeholder:") + label);
    auto *layout = new QVBoxLayout(view);
    auto *text = new QLabel(label);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(text);
    return view;
}

// Paints the full-size layers it is given, bottom first.
class LayerView final : public QWidget {
public:
    using Layers = std::function<std::vector<TintLayer>()>;
    // The layers come from a callback that runs on each paint, so a change of palette or tint
    // needs only an update() and no new widget.
    LayerView(Layers layers, QWidget *parent) : QWidget(parent), layers_(std::move(layers))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (const auto &layer : layers_()) {
            // A multiply layer darkens or colours what is already painted beneath it, while a
            // source-over layer covers it according to its alpha.
            painter.setCompositionMode(layer.multiply ? QPainter::CompositionMode_Multiply
                                                      : QPainter::CompositionMode_SourceOver);
            painter.fillRect(rect(), layer.color);
        }
    }

private:
    Layers layers_;
};

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// One instance serves the whole program and is handed out by mutable reference. The entries are
// called while a controller is being constructed, so a replaced entry affects only controllers
// made afterwards.
MainContentViewController::Factory &MainContentViewController::Factory::shared()
{
    static Factory factory{
        .makeNavigationSidebar =
            [](MainContentViewController &controller) -> QWidget * {
            auto *rail = new NavigationSidebarViewController;
            rail->configure(&controller.sidebarViewModel());
            return rail;
        },
        .makeConnectionSidebar =
            [](MainContentViewController &controller) -> QWidget * {
            return new ConnectionDetailsSidebarViewController(controller.connectionInstance(), &controller.sidebarViewModel(),
                                                              controller.tabManager(), &controller.appViewModel(),
                                                              controller.modelContainer());
        },
        .makeHome =
            [](MainContentViewController &controller) -> QWidget * {
            if (!controller.modelContainer())
                return placeholder(QStringLiteral("Home"));
            return new HomeView({.modelContainer = controller.modelContainer(), .sidebarViewModel = &controller.sidebarViewModel()});
        },
        .makeNotebook =
            [](MainContentViewController &controller, const QUuid &notebookId) -> QWidget * {
            if (!controller.modelContainer())
                return placeholder(QStringLiteral("Notebook"));
            return new NotebookViewController(notebookId, *controller.modelContainer());
        },
        .makeDocumentHost =
            [](MainContentViewController &controller) -> QWidget * {
            return new DocumentViewController(controller.connectionInstance(), &controller.appViewModel(),
                                              &controller.sidebarViewModel(), controller.tabManager(),
                                              controller.modelContainer());
        },
    };
    return factory;
}

// Members are initialised in the order the header declares them, and this list relies on it: the
// sidebar model and the tab manager read connectionInstance_, because the parameter has already
// been moved from. Changing the declaration order would hand them an empty pointer.
MainContentViewController::MainContentViewController(TabType tabType, std::shared_ptr<ConnectionInstance> connectionInstance,
                                                     ModelContainer *modelContainer, QWidget *parent)
    : QWidget(parent), tabType_(tabType), connectionInstance_(std::move(connectionInstance)), modelContainer_(modelContainer),
      appViewModel_(std::make_unique<AppViewModel>()),
      sidebarViewModel_(std::make_unique<SidebarViewModel>(ConnectionService::shared(), connectionInstance_)),
      tabManager_(std::make_shared<TabManager>(tabType_, connectionInstance_.get()))
{
    setObjectName(QStringLiteral("MainContentViewController"));
    // The background has to be made before the content, since sibling widgets stack in creation
    // order and later ones lie on top.
    setupBackground();
    setupContent();
}

// Defined here because the header only forward-declares the model classes, and unique_ptr needs
// the complete types to delete them.
MainContentViewController::~MainContentViewController() = default;

void MainContentViewController::setupBackground()
{
    // The sidebar material: an opaque window fill here, since nothing behind a window is blurred.
    backgroundView_ = new LayerView(
        [] {
            return std::vector<TintLayer>{{Palette::shared().color(NamedColor::windowBackground), false}};
        },
        this);
    // The overlay reads tintLayers_ through this, so it paints whatever updateTintOverlay() stored
    // last; the list is still empty at this point and is filled at the end of this method.
    tintOverlay_ = new LayerView([this] { return tintLayers_; }, this);
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [this](const NotificationCenter::Notification &) {
                                                 updateTintOverlay();
                                                 update();
                                             });
    updateTintOverlay();
}

void MainContentViewController::updateTintOverlay()
{
    if (!tintOverlay_)
        return;
    // The list is rebuilt from nothing, in painting order. A dark home window without an instance
    // gets the window background at 0.8 and then black at 0.25; a light connection window gets
    // white at 0.1 and then the connection's colour at 0.08, both multiplied.
    tintLayers_.clear();
    const bool dark = Palette::shared().isDarkMode();
    if (dark)
        tintLayers_.push_back({withAlpha(Palette::color(NamedColor::windowBackground, true), 0.8), false});
    else
        tintLayers_.push_back({withAlpha(Qt::white, 0.1), true});
    // This tests the exact kind and not isHome(), which is also true for notebooks, so notebook
    // windows do not get the extra darkening.
    if (dark && tabType_.kind() == TabType::Kind::home)
        tintLayers_.push_back({withAlpha(Qt::black, 0.25), false});
    // QColor ignores the alpha bits of a QRgb value, so the strength of the tint comes from
    // withAlpha() alone.
    if (connectionInstance_)
        tintLayers_.push_back({withAlpha(QColor(QRgb(color(connectionInstance_->connection()->color()))), 0.08), true});
    tintOverlay_->update();
}

void MainContentViewController::setupContent()
{
    backgroundPanel_ = new BackgroundPanelView(isHome(), this);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content_ = content;
    // Every view hosted in the window reads the window's models from here.
    std::optional<DatabaseType> databaseType;
    // Without an instance the type stays an empty optional, which differs from any real database
    // type.
    if (connectionInstance_)
        databaseType = connectionInstance_->connection()->databaseType();
    // The environment is attached before any hosted view is built and placed under this widget.
    // The model pointers in it are plain ones; this controller keeps ownership.
    WindowEnvironment::set(content, {.instance = connectionInstance_,
                                     .appViewModel = appViewModel_.get(),
                                     .sidebarViewModel = sidebarViewModel_.get(),
                                     .tabManager = tabManager_.get(),
                                     .modelContainer = modelContainer_,
                                     .currentDatabaseType = databaseType});
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (isHome()) {
        QWidget *sidebar = makeSidebarController();
        // The rail's 50 points equal the panel's leading padding for a fixed sidebar, so the panel
        // begins exactly where the rail ends.
        sidebar->setFixedWidth(50);
        row->addWidget(sidebar);
        row->addWidget(makeContentController(), 1);
    } else {
        // C++ leaves open which of the two make calls runs first, so neither may count on
        // something the other has done.
        splitViewController_ = new SidebarSplitViewController(makeSidebarController(), makeContentController(),
                                                              SidebarSplitViewController::Configuration{});
        row->addWidget(splitViewController_);
    }
}

void MainContentViewController::resizeEvent(QResizeEvent *event)
{
    // The four widgets are not managed by a layout, so this is the place where they get their
    // size; one left out here would keep its old geometry.
    QWidget::resizeEvent(event);
    // Bottom to top, in the order made: material, tint, panel, content; each fills the window.
    for (QWidget *layer : {backgroundView_.data(), tintOverlay_.data(), static_cast<QWidget *>(backgroundPanel_.data()), content_.data()}) {
        if (layer)
            layer->setGeometry(rect());
    }
}

// Home and notebook windows get the bare rail. Connection windows get a container with the rail on
// the left and the connection details beside it, or an empty container if there is no instance.
QWidget *MainContentViewController::makeSidebarController()
{
    auto &factory = Factory::shared();
    QWidget *rail = factory.makeNavigationSidebar(*this);
    rail->setObjectName(QStringLiteral("NavigationSidebar"));
    if (isHome())
        return rail;
    auto *container = new QWidget;
    container->setObjectName(QStringLiteral("SidebarContainerViewController"));
    rail->setParent(container);
    rail->setGeometry(0, 0, 50, 0);
    if (!connectionInstance_) {
        // The rail belongs to the container but is not placed: the sidebar stays empty.
        rail->hide();
        return container;
    }
    auto *row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    rail->setFixedWidth(50);
    row->addWidget(rail);
    // Reached only with an instance, so an entry for the connection sidebar may rely on
    // connectionInstance() being set.
    auto *details = factory.makeConnectionSidebar(*this);
    details->setObjectName(QStringLiteral("ConnectionDetailsSidebar"));
    auto *column = new QVBoxLayout;
    // The top margin applies to the details alone; the rail is added straight to the row and keeps
    // the full height.
    column->setContentsMargins(0, 50, 0, 0);
    column->addWidget(details);
    row->addLayout(column, 1);
    return container;
}

// The kind picks the main view. A connection tab without an instance gets the not-found view, so
// the document host is never built around a null instance.
QWidget *MainContentViewController::makeContentController()
{
    auto &factory = Factory::shared();
    QWidget *content = nullptr;
    switch (tabType_.kind()) {
    case TabType::Kind::notebook:
        content = factory.makeNotebook(*this, tabType_.id());
        break;
    case TabType::Kind::home: {
        content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 50, 0, 0);
        column->addWidget(factory.makeHome(*this));
        break;
    }
    case TabType::Kind::connection:
        content = connectionInstance_ ? factory.makeDocumentHost(*this) : new ConnectionNotFoundView;
        break;
    }
    return content;
}

void MainContentViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page can be found only once the view sits inside one, which is not yet so in the
    // constructor. Each show registers again, so a view moved to another page is registered there
    // when it next appears.
    if (auto *window = TabGroupPage::of(this))
        WindowController::registerTabManager(tabManager_, window);
}

} // namespace vorn
