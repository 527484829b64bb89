// Start-up and shut-down of the shader utilities: the keyword maps, then the
// tag table, before any shader loads; the default grab texture name is
// interned with them.
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Filled when the property-name table starts, if that comes later.
FastPropertyName gDefaultGrabTextureName;

void InitializeShaderUtilities(void*)
{
    InitializeShaderKeywords();
    InitializeShaderTags();
    gDefaultGrabTextureName.Init("_GrabTexture");
}

void CleanupShaderUtilities(void*)
{
    CleanupShaderTags();
    CleanupShaderKeywords();
}
} // namespace

FastPropertyName GetDefaultGrabTextureName()
{
    return gDefaultGrabTextureName;
}

static StaticInitCleanupEntry gShaderUtilitiesStaticInit(&InitializeShaderUtilities, &CleanupShaderUtilities, -1);
