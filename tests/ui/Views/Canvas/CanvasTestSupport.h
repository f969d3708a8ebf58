#pragma once

#include "Views/Canvas/CanvasViewController.h"

#include "Models/Canvas/CanvasDocument.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace vorn::test {

// A table card at `position` with one row per column name, sized as the schema reader sizes it.
inline CanvasNode tableCard(const QString &name, QPointF position, const QStringList &columns)
{
    ERDTableData table{std::nullopt, name, {}};
    for (const QString &column : columns)
        table.columns.append(ERDColumnInfo{column, QStringLiteral("integer")});
    CanvasNode node;
    node.position = position;
    node.size = QSizeF(CanvasNode::tableCardWidth, CanvasNode::tableCardHeight(columns.size()));
    node.kind = table;
    return node;
}

inline CanvasEdge link(const CanvasNode &source, const QString &sourcePort, const CanvasNode &target, const QString &targetPort,
                       double midXOffset = 0)
{
    CanvasEdge edge;
    edge.sourceNodeId = source.id;
    edge.sourcePort = sourcePort;
    edge.targetNodeId = target.id;
    edge.targetPort = targetPort;
    edge.midXOffset = midXOffset;
    return edge;
}

// The tab as the document area mounts it, over the real schema reader.
struct OpenCanvas {
    explicit OpenCanvas(std::shared_ptr<ConnectionInstance> instance) : controller(new CanvasViewController(std::move(instance)))
    {
        controller->loadView();
        view.reset(controller->view());
        view->resize(1400, 900);
        view->show();
        controller->viewDidAppear();
        EXPECT_TRUE(pumpUntil([&] { return !controller->canvasView()->document().nodes.isEmpty() && !controller->isGenerating(); }));
    }
    const CanvasNode &card(const QString &table) const
    {
        for (const CanvasNode &node : controller->canvasView()->document().nodes)
            if (node.tableData()->tableName == table)
                return node;
        throw std::logic_error("no such card");
    }
    QStringList tables() const
    {
        QStringList names;
        for (const CanvasNode &node : controller->canvasView()->document().nodes)
            names.append(node.tableData()->tableName);
        return names;
    }
    void mouse(QEvent::Type type, QPointF point) const
    {
        CanvasView *canvas = controller->canvasView();
        QMouseEvent event(type, point, canvas->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton), Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
    // Drags the table's card by `by` on the screen and lets the save that follows run.
    void drag(const QString &table, QPointF by) const
    {
        const QPointF from = controller->canvasView()->widgetPointOfCanvas(card(table).frame().center());
        mouse(QEvent::MouseButtonPress, from);
        mouse(QEvent::MouseMove, from + by);
        mouse(QEvent::MouseButtonRelease, from + by);
        QCoreApplication::processEvents();
    }
    // Picks `schema` in the pill's pop-up as a choice from its list ends (opening the list would
    // only add the offscreen platform's warnings) and waits for its generation to end.
    void choose(const QString &schema) const
    {
        QComboBox *popup = controller->toolbarView()->schemaPopup();
        const int index = popup->findText(schema, Qt::MatchExactly);
        ASSERT_GE(index, 0) << schema.toStdString();
        popup->setCurrentIndex(index);
        emit popup->activated(index);
        EXPECT_TRUE(pumpUntil([&] { return !controller->isGenerating(); }));
        QCoreApplication::processEvents();
    }

    CanvasViewController *controller;
    std::unique_ptr<QWidget> view;
};

} // namespace vorn::test
