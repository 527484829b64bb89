/*
 * Looks the text-rendering module up on every call, so a missing one simply means nothing is
 * flushed.
 */
#include "Runtime/Graphics/TextRenderingModule.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingModuleInterface.h"

bool HasTextRenderingModule()
{
    return GetTextRenderingModule() != nullptr;
}

void CleanupTextRenderingModule()
{
    if (TextRenderingModule* module = GetTextRenderingModule())
        module->Flush();
}
