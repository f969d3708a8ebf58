#pragma once

#include "Views/Notebook/Blocks/NotebookBlockController.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace vorn {

class Connection;
class SingleValueBlockViewModel;
class SingleValueDisplayView;

// The content of a single-value card: empty until the block has a configuration, then the
// block's display view, which stays for the controller's life (a reset shows it blank).
class SingleValueConfigController final : public QWidget {
    Q_OBJECT
public:
    SingleValueConfigController(std::shared_ptr<SingleValueBlockViewModel> viewModel, std::vector<std::shared_ptr<Connection>> connections,
                                NotebookDataController *dataController, QWidget *parent = nullptr);
    ~SingleValueConfigController() override;

    SingleValueDisplayView *singleValueDisplayView() const { return singleValueDisplayView_; }

private:
    void setupSingleValueDisplay();

    std::shared_ptr<SingleValueBlockViewModel> viewModel_;
    std::vector<std::shared_ptr<Connection>> connections_;
    QPointer<NotebookDataController> dataController_;
    // A child of this view, made at most once.
    SingleValueDisplayView *singleValueDisplayView_ = nullptr;
};

// A single-value block in the block list: holds the view model the notebook keeps for the block,
// builds the card and ends the block's driver session when the block leaves the notebook.
class SingleValueBlockController final : public NotebookBlockController {
    Q_OBJECT
public:
    // showChrome: the block list always passes false, which gives the plain card.
    SingleValueBlockController(std::shared_ptr<NotebookBlock> block, NotebookDataController &dataController, bool showChrome = false,
                               QObject *parent = nullptr);
    ~SingleValueBlockController() override;

    // Absent only when the notebook's factory makes no view model of this kind.
    const std::shared_ptr<SingleValueBlockViewModel> &viewModel() const { return viewModel_; }
    SingleValueConfigController *configController() const { return configController_; }
    bool showChrome() const { return showChrome_; }

    QWidget *view() override;
    void loadDataIfNeeded() override;
    QCoro::Task<> run() override;
    void cleanupSession() override;

private:
    std::shared_ptr<SingleValueBlockViewModel> viewModel_;
    bool showChrome_;
    QPointer<QWidget> blockContainer_;
    QPointer<SingleValueConfigController> configController_;
};

} // namespace vorn
