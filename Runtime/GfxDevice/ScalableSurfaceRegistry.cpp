/*
 * Keeps a set of surfaces in step with the current resolution scale. Registering brings a surface
 * up to a scale already in force, a scale change rescales the whole set, and unregistering can
 * first put the surface back to full size. Device calls are skipped while no device exists.
 * Construction and each change of scale also post a timing record through a small ring.
 */
#include "Runtime/GfxDevice/ScalableSurfaceRegistry.h"
#include <algorithm>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/QualitySettings.h"

namespace
{
// The sync interval of the current quality level; 1 without quality settings.
int32_t CurrentSyncInterval()
{
    const QualitySettings* settings = GetQualitySettings();
    return settings ? settings->GetCurrent().vSyncCount : 1;
}
} // namespace

ScalableSurfaceRegistry::ScalableSurfaceRegistry() : m_Surfaces(kMemGfxDevice)
{
    PostFrameTimingParams();
}

ScalableSurfaceRegistry& ScalableSurfaceRegistry::Get()
{
    static ScalableSurfaceRegistry sRegistry;
    return sRegistry;
}

void ScalableSurfaceRegistry::PostFrameTimingParams()
{
    // Posts fill slots 0, 1, 2, then 0 again, so the one overwritten is the oldest and the
    // previous two records stay intact.
    FrameTimingParams& params = m_TimingParams[m_TimingParamsIndex];
    params.widthScale = m_WidthScale;
    params.heightScale = m_HeightScale;
    params.syncInterval = CurrentSyncInterval();
    m_TimingParamsIndex = (m_TimingParamsIndex + 1) % kTimingParamsRing;
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetFrameTimingParams(params);
}

void ScalableSurfaceRegistry::Register(RenderSurfaceBase* surface)
{
    if (!surface)
        return;
    RenderSurfaceBase** const position = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surface);
    if (position != m_Surfaces.end() && *position == surface)
        return;
    // Inserting at the lower bound keeps the address order that the binary searches in this class
    // depend on.
    m_Surfaces.insert(position, surface);
    if (IsScaled() && IsGfxDeviceCreated())
        GetGfxDevice().ScaleRenderSurface(surface, m_WidthScale, m_HeightScale);
}

bool ScalableSurfaceRegistry::Unregister(RenderSurfaceBase* surface, bool restore)
{
    RenderSurfaceBase** const position = std::lower_bound(m_Surfaces.begin(), m_Surfaces.end(), surface);
    if (position == m_Surfaces.end() || *position != surface)
        return false;
    if (restore && IsScaled() && IsGfxDeviceCreated())
        GetGfxDevice().ScaleRenderSurface(surface, 1.0f, 1.0f);
    m_Surfaces.erase(position);
    return true;
}

bool ScalableSurfaceRegistry::IsRegistered(const RenderSurfaceBase* surface) const
{
    return std::binary_search(m_Surfaces.begin(), m_Surfaces.end(), const_cast<RenderSurfaceBase*>(surface));
}

void ScalableSurfaceRegistry::SetScale(float widthScale, float heightScale)
{
    if (widthScale == m_WidthScale && heightScale == m_HeightScale)
        return;
    // Stored even without a device, so surfaces registered once one exists still pick the scale
    // up; PostFrameTimingParams reads these members too.
    m_WidthScale = widthScale;
    m_HeightScale = heightScale;
    if (IsGfxDeviceCreated())
    {
        for (RenderSurfaceBase* surface : m_Surfaces)
            GetGfxDevice().ScaleRenderSurface(surface, m_WidthScale, m_HeightScale);
    }
    PostFrameTimingParams();
}

ScalableSurfaceRegistry& GetScalableSurfaceRegistry()
{
    return ScalableSurfaceRegistry::Get();
}

bool IsScalableSurface(uint32_t flags, bool colorSurface)
{
    if (!(flags & kSurfaceDynamicallyScaled) || (flags & kSurfaceNoStorage))
        return false;
    // The never-scaled bit counts for depth surfaces only; a colour surface with it set still
    // qualifies.
    return colorSurface || !(flags & kSurfaceNeverScaledDepth);
}
