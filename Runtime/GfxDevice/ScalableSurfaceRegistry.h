#pragma once
// The render surfaces that follow dynamic-resolution scaling. Surfaces are
// registered when they are made and unregistered before they go; while the
// scale is not (1, 1), a registered surface is scaled by the device.
#include <cstdint>
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/Utilities/dynamic_array.h"

struct RenderSurfaceBase;

class ScalableSurfaceRegistry
{
public:
    // Posts the scales and the quality level's sync interval to the current device.
    ScalableSurfaceRegistry();

    static ScalableSurfaceRegistry& Get();

    // A second registration of the same surface is ignored.
    void Register(RenderSurfaceBase* surface);
    // With restore, a scaled surface goes back to scale (1, 1) first. False
    // when the surface was not registered.
    bool Unregister(RenderSurfaceBase* surface, bool restore = false);
    bool IsRegistered(const RenderSurfaceBase* surface) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_Surfaces.size()); }

    float GetWidthScale() const { return m_WidthScale; }
    float GetHeightScale() const { return m_HeightScale; }
    // Scales every registered surface and posts the new frame timing.
    void SetScale(float widthScale, float heightScale);

private:
    bool IsScaled() const { return m_WidthScale != 1.0f || m_HeightScale != 1.0f; }
    void PostFrameTimingParams();

    float m_WidthScale = 1.0f;
    float m_HeightScale = 1.0f;
    // Sorted by address.
    dynamic_array<RenderSurfaceBase*> m_Surfaces;
    // A render thread may still read the last two records posted.
    static constexpr int32_t kTimingParamsRing = 3;
    FrameTimingParams m_TimingParams[kTimingParamsRing];
    int32_t m_TimingParamsIndex = 0;
};

ScalableSurfaceRegistry& GetScalableSurfaceRegistry();
// Whether a surface with these flags belongs in the registry.
bool IsScalableSurface(uint32_t flags, bool colorSurface);
