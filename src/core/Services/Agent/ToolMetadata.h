#pragma once

#include <QString>

namespace vorn {

// What the agent panel shows for a call of one of the notebook agent's tools: a symbol name,
// a group, and a one-line description built from the call's JSON arguments. Names are matched
// exactly.
namespace ToolMetadata {

struct DisplayInfo {
    QString text;
    QString icon;
};

QString icon(const QString &name);
QString pillIcon(const QString &name);
QString groupKey(const QString &name);
QString groupHeader(const QString &name);
DisplayInfo displayInfo(const QString &name, const QString &arguments);

} // namespace ToolMetadata

} // namespace vorn
