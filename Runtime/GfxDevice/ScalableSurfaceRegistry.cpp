#include "Runtime/GfxDevice/ScalableSurfaceRegistry.h"
#include "Runtime/GfxDevice/RenderSurface.h"

ScalableSurfaceRegistry::ScalableSurfaceRegistry() : m_Surfaces(kMemGfxDevice) {}

void ScalableSurfaceRegistry::Register(RenderSurfaceBase* surface)
{
    if (surface && !IsRegistered(surface))
        m_Surfaces.push_back(surface);
}

void ScalableSurfaceRegistry::Unregister(RenderSurfaceBase* surface)
{
    for (size_t i = 0; i < m_Surfaces.size(); ++i)
    {
        if (m_Surfaces[i] == surface)
        {
            m_Surfaces[i] = m_Surfaces.back();
            m_Surfaces.pop_back();
            return;
        }
    }
}

bool ScalableSurfaceRegistry::IsRegistered(const RenderSurfaceBase* surface) const
{
    for (const RenderSurfaceBase* registered : m_Surfaces)
    {
        if (registered == surface)
            return true;
    }
    return false;
}

ScalableSurfaceRegistry& GetScalableSurfaceRegistry()
{
    static ScalableSurfaceRegistry sRegistry;
    return sRegistry;
}

bool IsScalableSurface(uint32_t flags, bool colorSurface)
{
    if (!(flags & kSurfaceDynamicallyScaled) || (flags & kSurfaceNoStorage))
        return false;
    return colorSurface || !(flags & kSurfaceNeverScaledDepth);
}
