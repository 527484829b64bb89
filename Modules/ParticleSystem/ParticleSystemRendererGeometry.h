#pragma once
// What particle renderers draw for now: one view-facing quad per live
// particle (its position, size, z rotation and colour), written by one
// geometry job per visible renderer on the line-type geometry road and drawn
// as one triangle strip with the renderer's first material. The quads of one
// strip are joined by two repeated vertices, so each quad starts on an even
// vertex and keeps its winding.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class BaseRenderer;
struct ParticleSystemModules;
struct ParticleSystemParticles;
struct ParticleSystemState;
struct RendererCallbackContext;

// 6 vertices a particle less the two joins the first and the last do not need; 0 for none.
uint64_t ParticleQuadVertexCount(int32_t particleCount);

// Writes ParticleQuadVertexCount(count) 24-byte vertices (position, colour
// bytes, u v) for the first count particles, colour i from colors. A quad
// spans the particle's size (its current size when currentSize, else its
// start size) along right and up (unit vectors of the view), turned by its z
// rotation (radians, counter-clockwise as the view sees it), corners in the
// order (-, -), (+, -), (-, +), (+, +) with u v from (0, 0) to (1, 1).
// simulationToWorld carries the particles' positions into world space.
void BuildParticleQuads(void* output, const ParticleSystemParticles& particles, int32_t count, const uint32_t* colors, bool currentSize,
                        const Matrix4x4f& simulationToWorld, const Vector3f& right, const Vector3f& up);

// The colours particles are drawn with, into out (one per particle): their own colours tinted by the colour over lifetime while it
// is enabled (the colour by speed has no tint yet), converted to linear
// colour when asked. The particles' colours stay as they are.
void ComputeParticleRenderColors(const ParticleSystemParticles& particles, const ParticleSystemModules& modules, uint32_t* out, bool linear);

// Whether a size module writes the current sizes the quads are drawn with.
bool ParticleSizesWrittenByModules(const ParticleSystemParticles& particles, const ParticleSystemModules& modules);

// The matrix from the system's simulation space to world space.
Matrix4x4f ParticleSimulationToWorld(const ParticleSystemState& state, bool worldSpace);

// One view's geometry jobs for the visible particle renderers of the list.
void PrepareParticleGeometryJobs(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context);
