#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"

namespace
{
bool gStaticVertexFormatsResolved = false;
}

void ResolveStaticVertexFormats()
{
    gStaticVertexFormatsResolved = true;
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->resolveStaticVertexFormats)
        hooks->resolveStaticVertexFormats();
}

void ForgetStaticVertexFormats()
{
    gStaticVertexFormatsResolved = false;
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->forgetStaticVertexFormats)
        hooks->forgetStaticVertexFormats();
}

bool AreStaticVertexFormatsResolved()
{
    return gStaticVertexFormatsResolved;
}

void ReleaseVertexFormatCache()
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->releaseVertexFormatCache)
        hooks->releaseVertexFormatCache();
}
