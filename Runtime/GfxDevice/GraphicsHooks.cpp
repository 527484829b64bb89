/*
 * Keeps one global pointer to the caller's hook table; passing null uninstalls it, as resetting
 * does.
 */
#include "Runtime/GfxDevice/GraphicsHooks.h"

namespace
{
const GraphicsHooks* gGraphicsHooks = nullptr;
}

const GraphicsHooks* GetGraphicsHooks()
{
    return gGraphicsHooks;
}

void SetGraphicsHooks(const GraphicsHooks* hooks)
{
    gGraphicsHooks = hooks;
}

void ResetGraphicsHooksForTests()
{
    gGraphicsHooks = nullptr;
}
