#pragma once
// The interim writer every billboard row of the dispatch table calls: one
// view-facing quad per live particle, at its position, of its size (the
// size modules' or the noise's while one writes them, else its start size),
// turned by its z rotation, in its colour after the colour modules. Corners
// in the order (-x, +y), (+x, +y), (+x, -y), (-x, -y) with u v (0, 1),
// (1, 1), (1, 0), (0, 0), drawn through the shared quad indices.
#include <cstdint>

struct ParticleGeometryScratch;
struct ParticleGeometryView;
struct ParticleSystemModules;
struct ParticleSystemParticles;
struct ParticleSystemRendererData;

// Where the writer puts a vertex's position, normal, colour and first UV in
// the renderer's layout (fixed channels first, then the per-particle block);
// -1 for what the layout lacks.
struct ParticleQuadVertexPlaces
{
    int32_t position = -1;
    int32_t normal = -1;
    int32_t color = -1;
    int32_t uv = -1;
};
ParticleQuadVertexPlaces GetParticleQuadVertexPlaces(const ParticleSystemRendererData& settings);

// Whether a size module (or the noise's size amount) writes the current
// sizes the quads are drawn with; without one they are the start sizes.
bool ParticleSizesWrittenByModules(const ParticleSystemParticles& particles, const ParticleSystemModules& modules);

// Four vertices of settings.m_VertexStride bytes for each of the first
// particles.count particles; what the layout holds besides is zero.
void WriteInterimViewFacingQuads(void* output, const ParticleGeometryView& view, const ParticleSystemRendererData& settings,
                                 const ParticleSystemModules& modules, const ParticleSystemParticles& particles,
                                 const ParticleGeometryScratch& scratch);
