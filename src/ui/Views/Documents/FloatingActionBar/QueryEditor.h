#pragma once

#include "Views/Documents/FloatingActionBar/EditorPanel.h"

#include "Models/DatabaseType.h"
#include "Shared/StyledButton.h"

#include <optional>

namespace vorn {

// The panel above the bar in which the tab's filter text is written and run. It edits the bar's
// own filter in place, coloured for the connection's engine; Run (or Ctrl+Return) hands the text
// exactly as typed to the host's load, Clear empties it and loads "".
class QueryEditor final : public EditorPanel {
    Q_OBJECT
public:
    struct Inputs {
        Binding<QString> filter;
        bool isLoading = false;
        qint64 totalCount = 0;
        std::function<void(std::optional<QString>)> onLoadDocuments;
        DatabaseType databaseType = DatabaseType::postgres;
        std::function<void()> onClosed;
        BarClock *const *clock = nullptr;
    };

    explicit QueryEditor(Inputs inputs, QWidget *parent = nullptr);

    static LanguageDefinition editorLanguage(DatabaseType type);

    void setIsLoading(bool loading);
    void setTotalCount(qint64 count);
    void run();
    void clear();

    StyledButton *runButton() const { return run_; }
    StyledButton *clearButton() const { return clear_; }
    QLabel *countLabel() const { return count_; }

protected:
    bool handlePanelKey(const QKeyEvent &event) override;

private:
    void updateClear();

    Inputs inputs_;
    QLabel *count_;
    StyledButton *clear_;
    StyledButton *run_;
    Binding<QString>::Observation filterObservation_;
};

} // namespace vorn
