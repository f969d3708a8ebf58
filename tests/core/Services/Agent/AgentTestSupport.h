#pragma once

// Shared pieces of the agent engine's tests: tool arguments as the AI service decodes them,
// saved connections and loose notebook blocks.

#include "Models/Connection.h"
#include "Models/NotebookBlock.h"
#include "Services/Agent/NotebookAgentEngine.h"
#include "Services/Bedrock/JSONValue.h"

#include <QByteArray>
#include <QVariantMap>

#include <memory>

namespace vorn::test {

// The arguments object exactly as a tool executor receives it from a model round.
inline QVariantMap toolArguments(const char *json)
{
    return JSONValue::parse(QByteArray(json)).toSendable().toMap();
}

inline std::shared_ptr<Connection> savedConnection(DatabaseType type, const QString &uri, const QString &name,
                                                   std::optional<QString> defaultDatabase = std::nullopt)
{
    return std::make_shared<Connection>(type, uri, name, ConnectionColor::blue, ConnectionEnvironment::local, std::move(defaultDatabase));
}

inline std::shared_ptr<NotebookBlock> looseBlock(NotebookBlockKind kind, const QString &title = {})
{
    auto block = std::make_shared<NotebookBlock>(QUuid::createUuid(), kind, 0);
    block->setTitle(title);
    return block;
}

inline QString upperId(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

} // namespace vorn::test
