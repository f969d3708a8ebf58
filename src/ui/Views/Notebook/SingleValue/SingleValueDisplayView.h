#pragma once

#include "Shared/TruncatingLineEdit.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace vorn {

class ProgressSpinner;
class SingleValueBlockViewModel;

// The face of a single-value block: the big number with its label under it, a spinner while it
// is fetched, a message when fetching failed, blank otherwise. Loading wins over an error, an
// error over a value. Follows the view model; the changes of one turn are shown once.
class SingleValueDisplayView final : public QWidget {
    Q_OBJECT
public:
    // The notebook card passes no fallback and an editable label; the dashboard its title and a
    // read-only one.
    SingleValueDisplayView(std::shared_ptr<SingleValueBlockViewModel> viewModel, std::optional<QString> fallbackLabel,
                           bool isLabelEditable, QWidget *parent = nullptr);
    ~SingleValueDisplayView() override;

    void updateFallbackLabel(std::optional<QString> fallbackLabel);

    ProgressSpinner *spinner() const { return spinner_; }
    QLabel *errorLabel() const { return errorLabel_; }
    QLabel *valueLabel() const { return valueLabel_; }
    TruncatingLineEdit *labelField() const { return labelField_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleUpdate();
    void updateContent();
    void fitValueText();
    void syncLabelFromConfigOrFallback();
    void applyColors();

    std::shared_ptr<SingleValueBlockViewModel> viewModel_;
    std::optional<QString> fallbackLabel_;
    bool isLabelEditable_;
    bool updateScheduled_ = false;
    QString valueText_;
    QVBoxLayout *stack_ = nullptr;
    ProgressSpinner *spinner_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QLabel *valueLabel_ = nullptr;
    TruncatingLineEdit *labelField_ = nullptr;
};

} // namespace vorn
