#include "Views/Notebook/Dashboard/DashboardBaseItem.h"

#include "Models/NotebookBlock.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"
#include "Shared/ChildWidgets.h"
#include "Shared/Motion.h"
#include "Shared/Palette.h"
#include "Views/Dashboard/DashboardDragHandle.h"
#include "Views/Notebook/Blocks/BlockActionBar.h"
#include "Views/Notebook/Blocks/NotebookBlockController.h"
#include "Views/Notebook/Chart/BlockResizeHandle.h"
#include "Views/Notebook/Chart/ChartPreviewView.h"
#include "Views/Notebook/Dashboard/DashboardGridLayout.h"
#include "Views/Documents/TabContent/TableListView/TableCoordinator.h"
#include "Views/Notebook/Query/QueryBlockViewModel.h"
#include "Views/Notebook/SingleValue/SingleValueBlockViewModel.h"
#include "Views/Notebook/SingleValue/SingleValueDisplayView.h"
#include "Views/Notebook/Text/MarkdownParser.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace vorn {

namespace {

constexpr int titleRowHeight = 29; // title row plus the 4-point gap above the container

class DashboardBlockContainer final : public QWidget {
public:
    DashboardBlockContainer(DashboardBaseItem *item, QWidget *parent) : QWidget(parent), item_(item)
    {
        setObjectName(QStringLiteral("BlockContainer"));
        Palette::repaintOnAppearanceChange(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!item_->showsBorder())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Palette::shared().isDarkMode();
        painter.setPen(QPen(dark ? Palette::white(0.10) : Palette::black(0.08), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }

private:
    DashboardBaseItem *item_;
};

} // namespace

DashboardBaseItem::DashboardBaseItem(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardItem"));
    setAttribute(Qt::WA_Hover);
    dragHandle_ = new DashboardDragHandle(this);
    dragHandle_->onDragBegan = [this](const QMouseEvent &e) { if (onDragBegan) onDragBegan(e); };
    dragHandle_->onDragMoved = [this](const QMouseEvent &e) { if (onDragMoved) onDragMoved(e); };
    dragHandle_->onDragEnded = [this](const QMouseEvent &e) { if (onDragEnded) onDragEnded(e); };
    dragHandle_->onDragCancelled = [this] { if (onDragCancelled) onDragCancelled(); };

    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("BlockTitle"));
    QFont font = titleLabel_->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    titleLabel_->setFont(font);
    const auto applyTitleColor = [this] {
        QPalette palette = titleLabel_->palette();
        palette.setColor(QPalette::WindowText, Palette::shared().color(NamedColor::tertiaryLabel));
        titleLabel_->setPalette(palette);
    };
    applyTitleColor();
    NotificationCenter::shared().addObserver(NotificationNames::appAppearanceDidChange, nullptr, this,
                                             [applyTitleColor](const NotificationCenter::Notification &) { applyTitleColor(); });

    actionBar_ = new BlockActionBar([this] { if (onRun) onRun(); },
                                    [this] { if (onToggleDashboardVisibility) onToggleDashboardVisibility(); }, {}, {}, this);
    actionBar_->setConfigButtonHidden(true);
    blockContainer_ = new DashboardBlockContainer(this, this);
    resizeHandle_ = new BlockResizeHandle([this](double delta) {
        const auto block = currentBlock_.lock();
        if (block && onResize)
            onResize(*block, std::max(minimumContentHeight(), block->blockHeight() + delta));
    }, this);
    widthResizeHandle_ = new BlockWidthResizeHandle([this](double delta) {
        const auto block = currentBlock_.lock();
        if (block && onWidthResize)
            onWidthResize(*block, delta);
    }, this);
    resizeHandle_->onDragStateChanged = [this](bool pressed) { setResizing(pressed); };
    widthResizeHandle_->onDragStateChanged = [this](bool pressed) { setResizing(pressed); };
    updateChrome(false);
}

DashboardBaseItem::~DashboardBaseItem() = default;

void DashboardBaseItem::configureBase(const std::shared_ptr<NotebookBlock> &block, bool isPublished)
{
    currentBlock_ = block;
    isPublished_ = isPublished;
    isHovered_ = false;
    titleText_ = block->title().isEmpty() ? QStringLiteral("Untitled ") + displayName(block->blockType()) : block->title();
    actionBar_->setRunButtonHidden(block->blockType() == NotebookBlockKind::text);
    actionBar_->setDashboardHidden(block->isHiddenInDashboard());
    handleWidth_ = isPublished ? 0 : 12;
    layoutChrome();
    updateChrome(false);
}

bool DashboardBaseItem::isChromeVisible() const
{
    return !isPublished_ && (isHovered_ || isResizing_);
}

bool DashboardBaseItem::showsBorder() const
{
    const auto block = currentBlock_.lock();
    const bool alwaysBordered = block && (block->blockType() == NotebookBlockKind::singleValue || block->blockType() == NotebookBlockKind::query);
    if (isPublished_)
        return isHovered_ || alwaysBordered;
    return isChromeVisible() || alwaysBordered;
}

void DashboardBaseItem::setHovered(bool hovered)
{
    if (isHovered_ == hovered)
        return;
    isHovered_ = hovered;
    updateChrome();
}

void DashboardBaseItem::setResizing(bool resizing)
{
    if (isResizing_ == resizing)
        return;
    isResizing_ = resizing;
    updateChrome();
}

void DashboardBaseItem::updateChrome(bool animated)
{
    const bool visible = isChromeVisible();
    // The bar keeps its room when hidden, so the title row never moves; a faded-out piece is
    // hidden, so it takes no clicks. The border changes at once.
    const int ms = animated ? 150 : 0;
    for (QWidget *piece : std::initializer_list<QWidget *>{dragHandle_, actionBar_, resizeHandle_, widthResizeHandle_})
        Motion::fadeTo(piece, visible ? 1 : 0, ms);
    blockContainer_->update();
}

void DashboardBaseItem::enterEvent(QEnterEvent *)
{
    setHovered(true);
}

void DashboardBaseItem::leaveEvent(QEvent *)
{
    setHovered(false);
}

void DashboardBaseItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChrome();
}

void DashboardBaseItem::layoutChrome()
{
    const QSize bar = actionBar_->sizeHint();
    const int barBottom = titleRowHeight - 4;
    actionBar_->setGeometry(width() - handleWidth_ - bar.width(), barBottom - bar.height(), bar.width(), bar.height());
    const int titleHeight = titleLabel_->sizeHint().height();
    const int titleLeft = 2 + 14 + 2;
    const int titleWidth = std::max(0, actionBar_->x() - 8 - titleLeft);
    titleLabel_->setGeometry(titleLeft, barBottom - titleHeight, titleWidth, titleHeight);
    // A title too long for its room ends in an ellipsis rather than being cut off mid-letter.
    titleLabel_->setText(titleLabel_->fontMetrics().elidedText(titleText_, Qt::ElideRight, titleWidth));
    dragHandle_->setGeometry(2, barBottom - titleHeight + (titleHeight - 14) / 2, 14, 14);
    const int containerHeight = std::max(0, height() - titleRowHeight - handleWidth_);
    blockContainer_->setGeometry(0, titleRowHeight, std::max(0, width() - handleWidth_), containerHeight);
    widthResizeHandle_->setGeometry(width() - handleWidth_, titleRowHeight, handleWidth_, containerHeight);
    resizeHandle_->setGeometry(0, titleRowHeight + containerHeight, blockContainer_->width(), handleWidth_);
    layoutContent();
}

void DashboardBaseItem::layoutContent()
{
    if (QWidget *content = contentView())
        content->setGeometry(blockContainer_->rect().adjusted(1, 1, -1, -1));
}

double DashboardChartItem::minimumContentHeight() const
{
    return DashboardGridLayout::minimumContentHeight(NotebookBlockKind::chart);
}

QWidget *DashboardChartItem::contentView() const
{
    return preview_.data();
}

ChartPreviewView *DashboardChartItem::preview() const
{
    return preview_.data();
}

void DashboardChartItem::configure(const std::shared_ptr<NotebookBlock> &block, std::shared_ptr<ChartBlockViewModel> viewModel,
                                   bool isPublished)
{
    configureBase(block, isPublished);
    if (!preview_ || viewModel_ != viewModel) {
        delete preview_.data();
        viewModel_ = viewModel;
        preview_ = viewModel ? new ChartPreviewView(std::move(viewModel), blockContainer()) : new ChartPreviewView(blockContainer());
        preview_->show();
    }
    layoutContent();
}

DashboardQueryItem::DashboardQueryItem(QWidget *parent)
    : DashboardBaseItem(parent), resultsContainer_(new QWidget(blockContainer())), emptyLabel_(new QLabel(QStringLiteral("No results yet"), blockContainer()))
{
    emptyLabel_->setObjectName(QStringLiteral("DashboardQueryEmptyLabel"));
    QFont font = emptyLabel_->font();
    font.setPointSizeF(13);
    emptyLabel_->setFont(font);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    resultsContainer_->hide();
}

DashboardQueryItem::~DashboardQueryItem()
{
    for (const auto &connection : observation_)
        QObject::disconnect(connection);
}

void DashboardQueryItem::configure(const std::shared_ptr<NotebookBlock> &block, std::shared_ptr<QueryBlockViewModel> viewModel,
                                   bool isPublished)
{
    configureBase(block, isPublished);
    if (block->id() != currentBlockId_) {
        delete resultsCoordinator_;
        resultsCoordinator_ = nullptr;
        deleteChildWidgets(resultsContainer_);
        currentBlockId_ = block->id();
    }
    // One observation at a time, of the view model given last.
    for (const auto &connection : observation_)
        QObject::disconnect(connection);
    observation_.clear();
    viewModel_ = std::move(viewModel);
    if (viewModel_) {
        for (auto signal : {&QueryBlockViewModel::queryResultChanged, &QueryBlockViewModel::isExecutingQueryChanged,
                            &QueryBlockViewModel::queryErrorChanged})
            observation_.push_back(connect(viewModel_.get(), signal, this, &DashboardQueryItem::updateContent, Qt::QueuedConnection));
    }
    updateContent();
}

void DashboardQueryItem::updateContent()
{
    const auto showLine = [this](const QString &text, NamedColor color) {
        emptyLabel_->setText(text);
        Palette::setWidgetColor(emptyLabel_, {QPalette::WindowText}, color);
        emptyLabel_->show();
        resultsContainer_->hide();
    };
    if (!viewModel_) {
        showLine(QStringLiteral("No results yet"), NamedColor::secondaryLabel);
        return;
    }
    const auto &result = viewModel_->queryResult();
    if (result && !result->columns.isEmpty()) {
        emptyLabel_->hide();
        resultsContainer_->show();
        if (resultsCoordinator_) {
            resultsCoordinator_->updateRows(*result, std::nullopt);
        } else {
            TableCoordinator::Options options;
            options.queryResult = result;
            options.showPaddingRows = false;
            options.isReadOnly = true;
            options.databaseType = [this]() -> std::optional<DatabaseType> {
                const auto config = viewModel_ ? viewModel_->config() : std::nullopt;
                return config ? databaseTypeFromRawValue(config->databaseType) : std::nullopt;
            };
            resultsCoordinator_ = new TableCoordinator(std::move(options), this);
            resultsCoordinator_->setupUI();
            resultsCoordinator_->setupTable();
            QWidget *view = resultsCoordinator_->containerView();
            view->setParent(resultsContainer_);
            view->setGeometry(resultsContainer_->rect());
            view->show();
        }
        return;
    }
    if (const auto error = viewModel_->queryError())
        showLine(*error, NamedColor::systemRed);
    else
        showLine(viewModel_->isExecutingQuery() ? QStringLiteral("Running query...") : QStringLiteral("No results yet"),
                 NamedColor::secondaryLabel);
}

void DashboardQueryItem::layoutContent()
{
    const QRect inner = blockContainer()->rect().adjusted(1, 1, -1, -1);
    resultsContainer_->setGeometry(inner);
    emptyLabel_->setGeometry(inner);
    if (resultsCoordinator_ && resultsCoordinator_->containerView())
        resultsCoordinator_->containerView()->setGeometry(resultsContainer_->rect());
}

DashboardSingleValueItem::DashboardSingleValueItem(QWidget *parent) : DashboardBaseItem(parent) {}

DashboardSingleValueItem::~DashboardSingleValueItem() = default;

QWidget *DashboardSingleValueItem::contentView() const
{
    return displayView_;
}

void DashboardSingleValueItem::configure(const std::shared_ptr<NotebookBlock> &block,
                                         std::shared_ptr<SingleValueBlockViewModel> viewModel, bool isPublished)
{
    configureBase(block, isPublished);
    if (block->id() != currentBlockId_) {
        delete displayView_;
        currentBlockId_ = block->id();
    }
    if (displayView_) {
        displayView_->updateFallbackLabel(titleText());
    } else if (viewModel) {
        displayView_ = new SingleValueDisplayView(std::move(viewModel), titleText(), false, blockContainer());
        displayView_->show();
    }
    layoutContent();
}

DashboardTextItem::DashboardTextItem(QWidget *parent) : DashboardBaseItem(parent), textView_(new QTextEdit(blockContainer()))
{
    textView_->setReadOnly(true);
    textView_->setTextInteractionFlags(Qt::NoTextInteraction);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setAttribute(Qt::WA_TranslucentBackground);
    textView_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->document()->setDocumentMargin(0);
    textView_->document()->setDocumentMargin(12);
}

QWidget *DashboardTextItem::contentView() const
{
    return textView_;
}

void DashboardTextItem::configure(const std::shared_ptr<NotebookBlock> &block, bool isPublished)
{
    configureBase(block, isPublished);
    textView_->setVerticalScrollBarPolicy(isPublished ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // A published text item does not scroll: the wheel goes on to the dashboard.
    textView_->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, isPublished);
    textView_->setAttribute(Qt::WA_TransparentForMouseEvents, isPublished);
    // The text's colours are in its formats: it is laid out again in a new appearance.
    Palette::restyleForAppearance(textView_, QStringLiteral("vorn.dashboardText"),
                                  [this, text = block->textContent()] { showText(text); });
}

void DashboardTextItem::showText(const QString &text)
{
    const QFont font = MarkdownParser::systemFont(14);
    const bool dark = Palette::shared().isDarkMode();
    textView_->clear();
    textView_->document()->setDefaultFont(font);
    QTextCursor cursor(textView_->document());
    QTextCharFormat base;
    base.setFont(font);
    base.setForeground(Palette::shared().color(NamedColor::label));
    cursor.insertText(text, base);
    QTextBlockFormat paragraph;
    paragraph.setLineHeight(6, QTextBlockFormat::LineDistanceHeight);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(paragraph);
    for (const MarkdownStyledRange &range : MarkdownParser::styledRanges(text, font)) {
        QTextCursor styled(textView_->document());
        styled.setPosition(int(range.location));
        styled.setPosition(int(range.end()), QTextCursor::KeepAnchor);
        QTextCharFormat format = styled.charFormat();
        (range.isMarker ? MarkdownParser::hiddenMarkerAttributes() : range.attributes).mergeInto(format, dark);
        styled.mergeCharFormat(format);
    }
    textView_->verticalScrollBar()->setValue(0);
    layoutContent();
}

} // namespace vorn
