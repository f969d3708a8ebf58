/*
 * Fills the query tab's AI hooks with the application's own services; the warm-up goes through a
 * lambda.
 */
#include "Views/Documents/TabContent/SQLEditor/SQLEditorAI.h"

#include "Services/AIService.h"
#include "Services/Bedrock/BedrockService.h"

namespace vorn {

SQLEditorAI SQLEditorAI::standard()
{
    return {&AIService::generateSQL, &AIService::analyzeError, [] { BedrockService::shared().warmUpCredentials(); }};
}

} // namespace vorn
