#pragma once
// Particle trails and ribbons as one triangle strip per renderer: each
// particle's recorded positions (trails), or the particles of similar age
// joined in ribbonCount ribbons (ribbons), every line two vertices a point
// with its first and last vertices doubled, so consecutive lines join by
// degenerate triangles. Vertices are 24 bytes (position, colour, u, v) or 52
// with lighting data (normal and tangent after the position).
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"

class ParticleSystem;
class ParticleSystemRenderer;

// One ribbon point's sort record: ribbons take their particles largest
// group first, then oldest first.
struct TrailSortEntry
{
    uint32_t index;
    float age;
    uint32_t group;
};

// Per line point: the particle's width and colour randoms, width and colour.
struct TrailParticleAttributes
{
    float widthRandom;
    float colorRandom;
    float width;
    ColorRGBA color;
};

// Fills the record from the system and its renderer's geometry record for
// the view; without system or renderer the record has no particles.
void PrepareTrailGeometryJob(TrailGeometryJob& record, ParticleSystem* system, const ParticleSystemRenderer* renderer,
                             const ParticleSystemGeometryJob& geometry, bool shadowCaster);

// Writes exactly reserved vertices of the record's stride at output: the
// strip, then zeros for what split ribbons leave over. Writes nothing
// without particles.
void GenerateTrailGeometry(const TrailGeometryJob& record, void* output, uint32_t reserved);

// Width scale h times the particle's size when the size affects the width;
// colour white or the particle's render colour, times the trail's colour
// over lifetime, in 8-bit products (a x (b + 1)) >> 8. renderColors: the
// particles' colours after the colour modules, or null for white.
void ComputeTrailParticleAttributes(TrailParticleAttributes& attributes, const ParticleSystemParticles& particles, uint32_t index,
                                    const TrailGeometryJob& record, const ColorRGBA* renderColors, float widthScale);

// Largest (group << 32 | age bits) first.
void TrailSortDescending(TrailSortEntry* first, TrailSortEntry* last);
