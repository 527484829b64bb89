// Start-up and shut-down of the shader utilities: the keyword maps, then the
// tag table, before any shader loads.
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
void InitializeShaderUtilities(void*)
{
    InitializeShaderKeywords();
    InitializeShaderTags();
}

void CleanupShaderUtilities(void*)
{
    CleanupShaderTags();
    CleanupShaderKeywords();
}
} // namespace

static StaticInitCleanupEntry gShaderUtilitiesStaticInit(&InitializeShaderUtilities, &CleanupShaderUtilities, -1);
