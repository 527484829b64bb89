/*
 * Follows the chain from graphics settings to pipeline asset to managed object. Each step passes
 * on a null from the one before, so testing the last result covers them all.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderPipeline.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Scripting/ScriptingManager.h"

Object* GetRenderPipelineAsset()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings ? settings->GetRenderPipeline() : nullptr;
}

ScriptingObjectPtr GetRenderPipelineInstance()
{
    const Object* asset = GetRenderPipelineAsset();
    return asset ? asset->GetScriptingHandle().Resolve() : nullptr;
}

bool IsScriptableRenderPipelineActive()
{
    return GetScriptingManager() && GetRenderPipelineInstance();
}
