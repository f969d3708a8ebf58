#pragma once

#include "Views/Canvas/CanvasToolbarView.h"
#include "Views/Canvas/CanvasView.h"

#include "Models/Canvas/CanvasDocument.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vorn {

class CanvasZoomOverlayView;
class ConnectionInstance;

// The "Schema Visualizer" tab: lists the connection's schemas, has the schema reader build one
// schema's diagram, lays the user's saved card positions over it and shows it on the canvas,
// with the schema pill and the zoom pill floating above. Card positions are saved per
// connection, database and schema at the end of every card drag.
class CanvasViewController final : public QObject, public CanvasViewDelegate, public CanvasToolbarViewDelegate {
    Q_OBJECT
public:
    // Builds a diagram of one schema (or of all tables); the schema reader unless a test says.
    using Generator = std::function<QCoro::Task<CanvasDocument>(ConnectionInstance &, std::optional<QString>)>;

    explicit CanvasViewController(std::shared_ptr<ConnectionInstance> instance);
    ~CanvasViewController() override;

    // Builds the view tree; the root owns the controller from here on.
    void loadView();
    QWidget *view() const { return view_; }
    // Loads the schemas and the diagram while the canvas is empty.
    void viewDidAppear();

    CanvasView *canvasView() const { return canvasView_; }
    CanvasToolbarView *toolbarView() const { return toolbarView_; }
    CanvasZoomOverlayView *zoomOverlay() const { return zoomOverlay_; }
    QWidget *loadingOverlay() const { return loadingOverlay_; }
    bool isGenerating() const { return isGenerating_; }
    const std::optional<QString> &currentSchema() const { return currentSchema_; }
    const QStringList &schemas() const { return schemas_; }

    void setGenerator(Generator generator) { generator_ = std::move(generator); }

    // "erdLayout_<the connection's own id>.<database>_<schema or all>", the database being the
    // one of the diagram shown (percent-encoded, "_" too, so that no two names meet in one key).
    QString layoutStorageKey() const;
    void restoreSavedPositions(CanvasDocument &document) const;
    void saveNodePositions() const;
    void clearSavedPositions() const;
    void generateERD(std::optional<QString> schema);

    // CanvasViewDelegate
    void canvasDidChangeSelection(const QSet<QUuid> &selection) override;
    void canvasDidChangeZoom() override;
    void canvasDidFinishDraggingNode() override;
    void canvasDidDoubleClickNode(const CanvasNode &node) override;
    // CanvasToolbarViewDelegate
    void toolbarDidSelectSchema(std::optional<QString> schema) override;
    void toolbarDidTapResetLayout() override;

signals:
    // After each generation, successful or not.
    void generationFinished();

private:
    void loadSchemasAndGenerate();
    QString layoutStorageKey(const std::optional<QString> &schema, const QString &database) const;
    // The key of the builds that kept one record per schema for all databases of a connection;
    // absent unless `database` is the one such a record was most likely saved for.
    std::optional<QString> legacyLayoutStorageKey(const std::optional<QString> &schema, const QString &database) const;
    QString connectedDatabase() const;
    // The database of the diagram on the canvas, else the connected one.
    QString shownDatabase() const;
    void restoreSavedPositions(CanvasDocument &document, const std::optional<QString> &schema, const QString &database) const;
    void updateZoomState();
    std::function<void()> zoomAction(void (CanvasView::*operation)());

    QPointer<QWidget> view_;
    bool viewLoaded_ = false;
    CanvasView *canvasView_;
    CanvasToolbarView *toolbarView_;
    CanvasZoomOverlayView *zoomOverlay_;
    QWidget *loadingOverlay_;
    std::shared_ptr<ConnectionInstance> instance_;
    Generator generator_;
    bool isGenerating_ = false;
    QStringList schemas_;
    std::optional<QString> currentSchema_;
    // The schema of the diagram on the canvas; none until one has been drawn.
    std::optional<std::optional<QString>> shownSchema_;
    // The database that diagram was read from: the sidebar may have switched since.
    std::optional<QString> shownDatabase_;
    // The latest schema asked for while a generation ran; it runs next.
    std::optional<std::optional<QString>> pendingSchema_;
};

} // namespace vorn
