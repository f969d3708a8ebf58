#pragma once

#include "Models/NotebookBlockKind.h"
#include "Services/Bedrock/BedrockGLMChatMessage.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace vorn {

// The agent's create and update tools of each block kind, as the model sees them. Each is
// built once per process on first use and shared.
namespace NotebookBlockToolDefinitions {

const BedrockGLMToolDefinition &chartToolDefinition();
const BedrockGLMToolDefinition &textToolDefinition();
const BedrockGLMToolDefinition &singleValueToolDefinition();
const BedrockGLMToolDefinition &queryToolDefinition();
const BedrockGLMToolDefinition &updateChartToolDefinition();
const BedrockGLMToolDefinition &updateTextToolDefinition();
const BedrockGLMToolDefinition &updateSingleValueToolDefinition();
const BedrockGLMToolDefinition &updateQueryToolDefinition();

const BedrockGLMToolDefinition &toolDefinition(NotebookBlockKind kind);
const BedrockGLMToolDefinition &updateToolDefinition(NotebookBlockKind kind);
// Kind order: chart, text, single value, query.
QList<BedrockGLMToolDefinition> allToolDefinitions();
QList<BedrockGLMToolDefinition> allUpdateToolDefinitions();

// The create schema's properties plus `block_id`, and its required names after "block_id";
// other keys of the schema are not carried over.
BedrockGLMToolDefinition addBlockIdToSchema(const JSONValue::Object &schema, const QString &name, const QString &description);

// A JSON Schema written with nlohmann as a tool definition's input schema.
BedrockGLMToolDefinition makeToolDefinition(QString name, QString description, const nlohmann::ordered_json &schema);

} // namespace NotebookBlockToolDefinitions

} // namespace vorn
