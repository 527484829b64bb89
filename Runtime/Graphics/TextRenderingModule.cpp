#include "Runtime/Graphics/TextRenderingModule.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"

bool HasTextRenderingModule()
{
    const GraphicsHooks* hooks = GetGraphicsHooks();
    return hooks && hooks->textModuleRegistered;
}

void CleanupTextRenderingModule()
{
    const GraphicsHooks* hooks = GetGraphicsHooks();
    if (hooks && hooks->textModuleRegistered && hooks->cleanupTextModule)
        hooks->cleanupTextModule();
}
