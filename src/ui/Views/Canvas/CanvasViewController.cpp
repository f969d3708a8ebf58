#include "Views/Canvas/CanvasViewController.h"

#include "Views/Canvas/CanvasZoomOverlayView.h"
#include "Views/Documents/TabContent/SQLEditor/ProgressSpinner.h"

#include "Concurrency/TaskHandle.h"
#include "Models/Connection.h"
#include "Models/ConnectionInstance.h"
#include "Services/DatabaseService.h"
#include "Services/ERDSchemaReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace vorn {

namespace {

// The canvas's children fill it; the toolbar is its top 50 points, the overlays all of it.
class CanvasRootView final : public QWidget {
public:
    CanvasRootView(CanvasView *canvas, CanvasToolbarView *toolbar, QWidget *zoomOverlay, QWidget *loadingOverlay)
        : canvas_(canvas), toolbar_(toolbar), zoomOverlay_(zoomOverlay), loadingOverlay_(loadingOverlay)
    {
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        canvas_->setGeometry(rect());
        toolbar_->setGeometry(0, 0, width(), 50);
        zoomOverlay_->setGeometry(rect());
        loadingOverlay_->setGeometry(rect());
    }

private:
    CanvasView *canvas_;
    CanvasToolbarView *toolbar_;
    QWidget *zoomOverlay_;
    QWidget *loadingOverlay_;
};

QString connectionId(const ConnectionInstance &instance)
{
    const std::shared_ptr<Connection> &connection = instance.connection();
    return connection && !connection->keychainId().isEmpty() ? connection->keychainId() : QStringLiteral("unknown");
}

// QSettings reads "/" in a key as a group separator, so the record of a schema such as
// "sales/eu" lies beneath the key of "sales", and remove() takes a key's sub-keys along: what
// lies beneath is put back as it was.
void removeRecord(QSettings &settings, const QString &key)
{
    QList<std::pair<QString, QVariant>> beneath;
    settings.beginGroup(key);
    for (const QString &child : settings.allKeys())
        beneath.append({child, settings.value(child)});
    settings.endGroup();
    settings.remove(key);
    for (const auto &[child, value] : beneath)
        settings.setValue(key + QLatin1Char('/') + child, value);
}

} // namespace

CanvasViewController::CanvasViewController(std::shared_ptr<ConnectionInstance> instance)
    : canvasView_(new CanvasView), toolbarView_(new CanvasToolbarView), zoomOverlay_(new CanvasZoomOverlayView),
      loadingOverlay_(new QWidget), instance_(std::move(instance)),
      generator_([](ConnectionInstance &instance, std::optional<QString> schema) {
          return ERDSchemaReader::generateERD(instance, std::move(schema));
      })
{
}

CanvasViewController::~CanvasViewController()
{
    // Before loadView() nothing owns the views but the controller; after it the root does.
    if (!viewLoaded_) {
        delete canvasView_;
        delete toolbarView_;
        delete zoomOverlay_;
        delete loadingOverlay_;
    }
}

void CanvasViewController::loadView()
{
    auto *root = new CanvasRootView(canvasView_, toolbarView_, zoomOverlay_, loadingOverlay_);
    root->setObjectName(QStringLiteral("canvasTab"));
    canvasView_->setParent(root);
    canvasView_->delegate = this;
    toolbarView_->setParent(root);
    toolbarView_->delegate = this;
    zoomOverlay_->setParent(root);
    zoomOverlay_->onZoomOut = zoomAction(&CanvasView::zoomOut);
    zoomOverlay_->onZoomIn = zoomAction(&CanvasView::zoomIn);
    zoomOverlay_->onResetZoom = zoomAction(&CanvasView::resetZoom);
    loadingOverlay_->setParent(root);
    // The overlay has no fill, so the diagram stays visible beneath the spinner while the
    // overlay takes every click.
    auto *spinner = new ProgressSpinner(32, loadingOverlay_);
    spinner->setFixedSize(32, 32);
    auto *layout = new QVBoxLayout(loadingOverlay_);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    loadingOverlay_->hide();
    setParent(root);
    view_ = root;
    viewLoaded_ = true;
}

std::function<void()> CanvasViewController::zoomAction(void (CanvasView::*operation)())
{
    return [self = QPointer<CanvasViewController>(this), operation] {
        if (!self)
            return;
        (self->canvasView_->*operation)();
        self->updateZoomState();
    };
}

void CanvasViewController::viewDidAppear()
{
    if (canvasView_->document().nodes.isEmpty())
        loadSchemasAndGenerate();
}

void CanvasViewController::loadSchemasAndGenerate()
{
    detach([self = QPointer<CanvasViewController>(this)]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const auto instance = self->instance_;
        QStringList schemas;
        switch (instance->databaseType()) {
        case DatabaseType::convex:
        case DatabaseType::supabase:
        case DatabaseType::postgres:
        case DatabaseType::mysql:
            try {
                const auto listed = co_await instance->databaseService()->getInformationSchema();
                for (const InformationSchema &schema : listed)
                    schemas.append(schema.name);
            } catch (...) {
                // A failed listing counts as no schemas: the diagram shows all tables.
                schemas.clear();
            }
            break;
        case DatabaseType::mongodb:
        case DatabaseType::sqlite:
            break;
        }
        if (!self)
            co_return;
        self->schemas_ = schemas;
        if (schemas.contains(QStringLiteral("public")))
            self->currentSchema_ = QStringLiteral("public");
        else if (!schemas.isEmpty())
            self->currentSchema_ = schemas.front();
        else
            self->currentSchema_.reset();
        self->toolbarView_->setSchemas(schemas, self->currentSchema_);
        self->generateERD(self->currentSchema_);
    });
}

void CanvasViewController::generateERD(std::optional<QString> schema)
{
    if (isGenerating_) {
        // Run after the current one rather than drop it: a dropped request would leave the old
        // schema's cards on the canvas under the new schema's key, and the next drag would save
        // them there.
        pendingSchema_ = std::move(schema);
        return;
    }
    isGenerating_ = true;
    loadingOverlay_->show();
    loadingOverlay_->raise();
    detach([self = QPointer<CanvasViewController>(this), instance = instance_, generator = generator_,
            schema = std::move(schema), database = connectedDatabase()]() -> QCoro::Task<> {
        std::optional<CanvasDocument> document;
        try {
            document = co_await generator(*instance, schema);
        } catch (...) {
            // A failed generation keeps the diagram the canvas has.
        }
        if (!self)
            co_return;
        if (document) {
            // Under this schema's key: a choice made meanwhile has already moved currentSchema_.
            self->restoreSavedPositions(*document, schema, database);
            self->canvasView_->setDocument(std::move(*document));
            self->shownSchema_ = schema;
            self->shownDatabase_ = database;
            self->updateZoomState();
        }
        self->loadingOverlay_->hide();
        self->isGenerating_ = false;
        if (auto pending = std::exchange(self->pendingSchema_, std::nullopt)) {
            self->generateERD(std::move(*pending));
            co_return;
        }
        // The canvas still shows the schema drawn last: its key and the pill go back to it, or
        // the next drag would save those cards as the failed schema's layout.
        if (self->shownSchema_ && *self->shownSchema_ != self->currentSchema_) {
            self->currentSchema_ = *self->shownSchema_;
            self->toolbarView_->setSchemas(self->schemas_, self->currentSchema_);
        }
        emit self->generationFinished();
    });
}

void CanvasViewController::updateZoomState()
{
    zoomOverlay_->setZoomPercentage(int(std::trunc(canvasView_->document().viewport.zoomLevel * 100)));
}

QString CanvasViewController::connectedDatabase() const
{
    const DatabaseHandle database = instance_->connectedDatabase();
    return database ? database->name() : QString();
}

QString CanvasViewController::shownDatabase() const
{
    return shownDatabase_.value_or(connectedDatabase());
}

QString CanvasViewController::layoutStorageKey() const
{
    return layoutStorageKey(currentSchema_, shownDatabase());
}

QString CanvasViewController::layoutStorageKey(const std::optional<QString> &schema, const QString &database) const
{
    // The connection's own id and the database: two connections, or two databases of one, that
    // both show "public" keep apart layouts. The "." after the id keeps these keys apart from the
    // older ones, where an "_" and any schema name followed; the database is encoded, "_" too.
    const QString encodedDatabase = QString::fromLatin1(QUrl::toPercentEncoding(database, {}, "_"));
    return QStringLiteral("erdLayout_") + connectionId(*instance_) + QLatin1Char('.') + encodedDatabase + QLatin1Char('_')
        + schema.value_or(QStringLiteral("all"));
}

std::optional<QString> CanvasViewController::legacyLayoutStorageKey(const std::optional<QString> &schema,
                                                                    const QString &database) const
{
    // A SQLite connection has its one database; elsewhere such a record was drawn on the database
    // the connection opens by itself, unless the user had switched first. A connection that names
    // none opens no database of its own, so the record may be any one's: it serves each database
    // without a record of its own until one of them saves.
    const std::shared_ptr<Connection> &connection = instance_->connection();
    const std::optional<QString> named = connection ? connection->namedDatabase() : std::nullopt;
    const bool savedHere = instance_->databaseType() == DatabaseType::sqlite
        || (connection && (!named || (!database.isEmpty() && *named == database)));
    if (!savedHere)
        return std::nullopt;
    return QStringLiteral("erdLayout_") + connectionId(*instance_) + QLatin1Char('_') + schema.value_or(QStringLiteral("all"));
}

void CanvasViewController::restoreSavedPositions(CanvasDocument &document) const
{
    restoreSavedPositions(document, currentSchema_, shownDatabase());
}

void CanvasViewController::restoreSavedPositions(CanvasDocument &document, const std::optional<QString> &schema,
                                                 const QString &database) const
{
    QSettings settings;
    const QString key = layoutStorageKey(schema, database);
    QVariant stored = settings.value(key);
    // A layout saved before the key named the database serves until the database saves its own.
    if (!settings.contains(key))
        if (const auto legacy = legacyLayoutStorageKey(schema, database))
            stored = settings.value(*legacy);
    if (stored.typeId() != QMetaType::QByteArray)
        return;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(stored.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return;
    // Exactly an object of objects of numbers; anything else counts as no record.
    QHash<QString, QHash<QString, double>> saved;
    const QJsonObject root = json.object();
    for (auto entry = root.begin(); entry != root.end(); ++entry) {
        if (!entry.value().isObject())
            return;
        QHash<QString, double> members;
        const QJsonObject inner = entry.value().toObject();
        for (auto member = inner.begin(); member != inner.end(); ++member) {
            if (!member.value().isDouble())
                return;
            members.insert(member.key(), member.value().toDouble());
        }
        saved.insert(entry.key(), members);
    }

    qsizetype matched = 0;
    for (CanvasNode &node : document.nodes) {
        const ERDTableData *table = node.tableData();
        if (!table)
            continue;
        const auto entry = saved.constFind(table->tableName);
        if (entry == saved.constEnd() || !entry->contains(QStringLiteral("x")) || !entry->contains(QStringLiteral("y")))
            continue;
        node.position = QPointF(entry->value(QStringLiteral("x")), entry->value(QStringLiteral("y")));
        ++matched;
    }
    if (matched == 0 || matched >= document.nodes.size())
        return;
    // New cards of a partly saved diagram step down from the corner, out of the saved ones' way.
    int k = 0;
    for (CanvasNode &node : document.nodes) {
        const ERDTableData *table = node.tableData();
        if (!table || saved.contains(table->tableName))
            continue;
        node.position = QPointF(120 + 40 * k, 120 + 40 * k);
        ++k;
    }
}

void CanvasViewController::saveNodePositions() const
{
    QJsonObject positions;
    for (const CanvasNode &node : canvasView_->document().nodes)
        if (const ERDTableData *table = node.tableData())
            positions.insert(table->tableName, QJsonObject{{QStringLiteral("x"), node.position.x()}, {QStringLiteral("y"), node.position.y()}});
    QSettings settings;
    const QString database = shownDatabase();
    settings.setValue(layoutStorageKey(currentSchema_, database), QJsonDocument(positions).toJson(QJsonDocument::Compact));
    // The database's own record now holds what it inherited.
    if (const auto legacy = legacyLayoutStorageKey(currentSchema_, database))
        removeRecord(settings, *legacy);
}

void CanvasViewController::clearSavedPositions() const
{
    // The inherited record goes too, or it would come back in place of the one forgotten.
    QSettings settings;
    const QString database = shownDatabase();
    removeRecord(settings, layoutStorageKey(currentSchema_, database));
    if (const auto legacy = legacyLayoutStorageKey(currentSchema_, database))
        removeRecord(settings, *legacy);
}

void CanvasViewController::canvasDidChangeSelection(const QSet<QUuid> &) {}

void CanvasViewController::canvasDidChangeZoom()
{
    QTimer::singleShot(0, this, [this] { updateZoomState(); });
}

void CanvasViewController::canvasDidFinishDraggingNode()
{
    QTimer::singleShot(0, this, [this] { saveNodePositions(); });
}

void CanvasViewController::canvasDidDoubleClickNode(const CanvasNode &node)
{
    const ERDTableData *table = node.tableData();
    if (!table)
        return;
    QTimer::singleShot(0, this, [this, name = table->tableName, schema = table->schemaName] {
        instance_->createNewTab(name, std::nullopt, std::nullopt, schema);
    });
}

void CanvasViewController::toolbarDidSelectSchema(std::optional<QString> schema)
{
    currentSchema_ = schema;
    generateERD(std::move(schema));
}

void CanvasViewController::toolbarDidTapResetLayout()
{
    clearSavedPositions();
    generateERD(currentSchema_);
}

} // namespace vorn
