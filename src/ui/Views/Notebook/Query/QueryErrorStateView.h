#pragma once

#include <QWidget>

class QLabel;

namespace vorn {

// A query block's failure: a red warning triangle, "Error:" and the message verbatim, wrapped
// over as many lines as it needs, at the top left of the results area.
class QueryErrorStateView final : public QWidget {
    Q_OBJECT
public:
    explicit QueryErrorStateView(QString message = {}, QWidget *parent = nullptr);

    QString message() const;
    void setMessage(const QString &message);

private:
    void applyColours();

    QLabel *icon_;
    QLabel *title_;
    QLabel *message_;
};

} // namespace vorn
