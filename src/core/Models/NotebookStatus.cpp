/*
 * Turns a notebook's workflow state into its stored label and its colour, and finds the state
 * again from the label by matching against allNotebookStatuss.
 */
#include "Models/NotebookStatus.h"

#include "Utilities/RawValue.h"

namespace vorn {

QString rawValue(NotebookStatus value)
{
    // No default case, so a compiler can warn when a new state is not handled.
    switch (value) {
    case NotebookStatus::exploratory:
        return QStringLiteral("Exploratory");
    case NotebookStatus::inProgress:
        return QStringLiteral("In Progress");
    case NotebookStatus::approved:
        return QStringLiteral("Approved");
    case NotebookStatus::endorsed:
        return QStringLiteral("Endorsed");
    }
    return {};
}

std::optional<NotebookStatus> notebookStatusFromRawValue(QStringView text)
{
    return fromRawValue(allNotebookStatuss, text);
}

// Components are fractions from 0 to 1, not bytes: a red of 0.42 is about 107 on a 0 to 255 scale.
StatusColor statusColor(NotebookStatus value)
{
    switch (value) {
    case NotebookStatus::exploratory:
        return {0.58, 0.44, 0.72};
    case NotebookStatus::inProgress:
        return {0.40, 0.56, 0.75};
    case NotebookStatus::approved:
        return {0.42, 0.65, 0.52};
    case NotebookStatus::endorsed:
        return {0.82, 0.60, 0.40};
    }
    return {};
}

} // namespace vorn
