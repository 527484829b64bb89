#pragma once
// Reflections of the deferred shading path, per pixel after the G-buffer and
// before the lights: the scene's default reflection over every deferred
// pixel, then each reflection probe blended over the pixels inside its box
// (smaller, more important probes last), into a reflections buffer that is
// then added to the emission target. Main thread.
#include <cstdint>
#include "Runtime/Math/Vector3.h"

class DeferredRenderLoop;
class Material;
class ReflectionProbe;
class RenderTexture;
struct RenderSurfaceBase;
struct ShaderPassContext;

// The kept material of the graphics settings' deferred reflections shader;
// null when the setting is off or the shader missing.
Material* GetDeferredReflectionsMaterial();

// The "Deferred Reflections" buffer (the camera's colour format), bound
// with the depth surface and cleared, with the default reflection and the
// probes drawn, between the "BeforeReflections" and "AfterReflections"
// events. Null (nothing drawn) without the material or a buffer.
RenderTexture* RenderDeferredReflections(DeferredRenderLoop& loop, RenderTexture* cameraTarget, RenderSurfaceBase* depth, ShaderPassContext& passContext);
// The buffer added to the emission target (G-buffer target 3, or an HDR
// camera's own target) with the material's second pass; nothing when the
// shader has only one pass or there is no buffer.
void RenderReflectionsToEmissive(DeferredRenderLoop& loop, RenderTexture* reflections, RenderTexture* emissionTarget, RenderSurfaceBase* depth,
                                 ShaderPassContext& passContext);

// Lets go of the kept reflections material (made again on next use).
void ForgetDeferredReflectionsMaterial();
// Replaces the kept instance id of the probe-box mesh "Cube.fbx" (0: it is
// looked up again); tests.
void SetReflectionProbeBoxMeshID(int32_t instanceID);

// Less important probes first; of equal importance the larger box first
// (a missing probe: importance 1, no size).
bool ReflectionProbeLess(const ReflectionProbe* a, const ReflectionProbe* b);
void SortReflectionProbes(ReflectionProbe** probes, uint64_t count);

// Where a probe's box lies against the camera's clip planes.
struct ReflectionProbeBoxPlacement
{
    bool crossesNear = false;
    bool crossesFar = false;
};
// g = extents grown by the blend distance, r = |g|, z = the centre's
// distance along the view: it crosses the far limit when far x 0.999 <= z + r,
// the near plane when near x 1.001 >= z - r.
ReflectionProbeBoxPlacement PlaceReflectionProbeBox(const Vector3f& center, const Vector3f& extents, float blendDistance, const Vector3f& cameraPosition,
                                                    const Vector3f& viewDirection, float nearPlane, float farPlane);
