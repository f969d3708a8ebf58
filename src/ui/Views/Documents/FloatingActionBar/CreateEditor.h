#pragma once

#include "Views/Documents/FloatingActionBar/EditorPanel.h"

#include "Protocols/DatabaseDriver.h"
#include "Shared/ButtonStyle.h"
#include "Shared/StyledButton.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vorn {

class ConnectionInstance;
class NotificationCenter;

// The green look of the create editor's Save after a successful insert.
ButtonStyle SuccessButtonStyle();

// The panel in which a new document is typed as Extended JSON and inserted into the selected
// tab's collection, its fields in the order they were typed. A parse or insert failure shows on
// one line in the header and keeps the text; a success turns Save green, closes the panel 0.8 s
// later and asks the tab to reload.
class CreateEditor final : public EditorPanel {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<ConnectionInstance> instance;
        std::function<void()> onClosed;
        NotificationCenter *notificationCenter = nullptr;
        BarClock *const *clock = nullptr;
    };

    static inline const QString documentTemplate = QStringLiteral("{\n  \n}");
    static constexpr int successMilliseconds = 800;

    explicit CreateEditor(Inputs inputs, QWidget *parent = nullptr);
    ~CreateEditor() override;

    // The typed text's top-level fields in order. Throws MongoError::invalidData for text that is
    // no document, DatabaseError for a value no engine value can hold.
    static DocumentFields documentFields(const QString &text);

    const QString &jsonDocument() const { return jsonDocument_; }
    void setJSONDocument(const QString &text);
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    bool isLoading() const { return isLoading_; }
    bool saveSuccess() const { return saveSuccess_; }
    StyledButton *saveButton() const { return save_; }
    QLabel *errorLabel() const { return error_; }

    QCoro::Task<> handleSave();

protected:
    bool handlePanelKey(const QKeyEvent &event) override;

private:
    void updateLook();

    Inputs inputs_;
    QString jsonDocument_ = documentTemplate;
    Binding<QString> text_;
    std::optional<QString> errorMessage_;
    bool isLoading_ = false;
    bool saveSuccess_ = false;
    QLabel *error_;
    StyledButton *save_;
    BarTimerSlot successTask_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vorn
