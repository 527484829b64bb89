// The visual-effects particle systems' unit: its markers and shader
// property slots.
#include "Modules/VFX/VFXStub.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
// This and the flags below equal the values the manager's nine markers use, so both groups are
// filed alike; change them in both places.
constexpr uint16_t kVFXSystemCategory = 28;
constexpr uint16_t kVFXSystemMarkerFlags = 8;
// Shader properties the systems would bind; never resolved here.
[[maybe_unused]] FastPropertyName gVFXSystemProperties[6];
} // namespace

// Defined outside the unnamed namespace because the manager's unit declares it extern.
// GetVFXMarker reaches entry i as index i + 9, so the order here is part of the numbering: index
// 12 is PerStripUpdate, and index 19 is RenderQuad with its indirect form at 20. Inserting or
// moving an entry shifts the later ones. Entry 0 also answers for an index at or past
// kVFXMarkerCount. More entries than the declared size do not compile.
ProfilerMarker gVFXParticleMarkers[kVFXMarkerCount - 9] = {
    {kVFXSystemCategory, "VFX.MeshSystem.Render", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.Init", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.Update", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.PerStripUpdate", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderPoint", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderPointIndirect", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderLine", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderLineIndirect", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderTriangle", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderTriangleIndirect", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderQuad", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderQuadIndirect", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderOctagon", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderOctagonIndirect", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderHexahedron", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderHexahedronIndirect", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderMesh", kVFXSystemMarkerFlags},
    {kVFXSystemCategory, "VFX.ParticleSystem.RenderMeshIndirect", kVFXSystemMarkerFlags},
};
