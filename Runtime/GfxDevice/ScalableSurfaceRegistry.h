#pragma once
// The render surfaces that follow dynamic-resolution scaling. Surfaces are
// registered when they are made and unregistered before they go; the
// scaling itself is applied elsewhere.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct RenderSurfaceBase;

class ScalableSurfaceRegistry
{
public:
    ScalableSurfaceRegistry();

    // A second registration of the same surface is ignored.
    void Register(RenderSurfaceBase* surface);
    void Unregister(RenderSurfaceBase* surface);
    bool IsRegistered(const RenderSurfaceBase* surface) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_Surfaces.size()); }

private:
    dynamic_array<RenderSurfaceBase*> m_Surfaces;
};

ScalableSurfaceRegistry& GetScalableSurfaceRegistry();
// Whether a surface with these flags belongs in the registry.
bool IsScalableSurface(uint32_t flags, bool colorSurface);
