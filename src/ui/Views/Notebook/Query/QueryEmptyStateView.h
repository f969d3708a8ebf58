#pragma once

#include "Models/DatabaseType.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace vorn {

// The hint a query block shows before it has a result: "Write a SQL query and press", the
// Run key cap, "to execute" ("Write a query and press" on Convex), centred.
class QueryEmptyStateView final : public QWidget {
    Q_OBJECT
public:
    explicit QueryEmptyStateView(std::optional<DatabaseType> databaseType, QWidget *parent = nullptr);

    // The three parts as shown, joined by single spaces.
    QString text() const;

private:
    void applyColours();

    QLabel *start_;
    QString cap_;
    QLabel *end_;
};

} // namespace vorn
