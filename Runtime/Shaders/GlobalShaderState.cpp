/*
 * Holds process-wide shader state in plain globals without a lock: the level-of-detail limit with
 * its once-only flag, and a single pass context seeded from the start-up property sheet. The
 * notifications are passed on to the graphics hooks where those are set.
 */
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include <climits>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
const char* const kSourceFile = "Runtime/Shaders/GlobalShaderState";
constexpr int32_t kDefaultMaximumShaderLOD = INT_MAX;

int32_t gGlobalMaximumShaderLOD = kDefaultMaximumShaderLOD;
bool gGlobalMaximumLODInitialized = false;
ShaderPassContext* gShaderPassContext = nullptr;

const GraphicsHooks* Hooks()
{
    return GetGraphicsHooks();
}
} // namespace

void SetGlobalMaximumShaderLOD(int32_t lod)
{
    gGlobalMaximumShaderLOD = lod;
}

int32_t GetGlobalMaximumShaderLOD()
{
    return gGlobalMaximumShaderLOD;
}

void InitializeGlobalMaximumLOD()
{
    // Later calls stop here, so a limit set after the first initialization survives until the flag
    // is cleared.
    if (gGlobalMaximumLODInitialized)
        return;
    gGlobalMaximumLODInitialized = true;
    SetGlobalMaximumShaderLOD(kDefaultMaximumShaderLOD);
}

void ResetGlobalMaximumLODInit()
{
    // The limit itself keeps its value until InitializeGlobalMaximumLOD next runs and puts INT_MAX
    // back.
    gGlobalMaximumLODInitialized = false;
}

void CreateShaderPassContext()
{
    if (!gShaderPassContext)
    {
        void* memory = AllocateMemory(sizeof(ShaderPassContext), alignof(ShaderPassContext), kMemShader, 0, kSourceFile, __LINE__);
        gShaderPassContext = new (memory) ShaderPassContext();
        // The copy is made once per context: later changes to the start-up sheet do not arrive
        // through another Create call.
        gShaderPassContext->properties.CopyFrom(GetStartUpGlobalShaderPropertySheet());
    }
}

void DestroyShaderPassContext()
{
    if (!gShaderPassContext)
        return;
    // The object came from placement new, so its destructor is run by hand before the memory is
    // freed under the same label. The pointer is then nulled so that Create can build a new one.
    gShaderPassContext->~ShaderPassContext();
    FreeMemory(gShaderPassContext, kMemShader);
    gShaderPassContext = nullptr;
}

ShaderPassContext* GetShaderPassContext()
{
    return gShaderPassContext;
}

void NotifyRenderBuffersReleased()
{
    if (Hooks() && Hooks()->notifyRenderBuffersReleased)
        Hooks()->notifyRenderBuffersReleased();
}

void ReleaseMaterialShaderData(Object& material)
{
    // The next use rebuilds what the material built from its shader.
    if (material.GetType()->IsDerivedFrom(Material::GetClassType()))
        static_cast<Material&>(material).ClearProperties();
    // The hook is called for objects that are not materials too.
    if (Hooks() && Hooks()->releaseMaterialShaderData)
        Hooks()->releaseMaterialShaderData(material);
}

void ResetGlobalShaderStateForTests()
{
    if (gShaderPassContext)
    {
        gShaderPassContext->~ShaderPassContext();
        FreeMemory(gShaderPassContext, kMemShader);
        gShaderPassContext = nullptr;
    }
    gGlobalMaximumShaderLOD = kDefaultMaximumShaderLOD;
    gGlobalMaximumLODInitialized = false;
}
