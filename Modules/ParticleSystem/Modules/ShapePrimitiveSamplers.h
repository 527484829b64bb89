#pragma once
// The samplers of the shapes that are not meshes: spheres, hemispheres,
// cones, cone volumes, circles, donuts, lines, boxes, box shells and edges
// and rectangles, one instance per shape and parameter mode.
#include <cstddef>
#include <cstdint>

class ShapeModule;
struct Matrix3x3f;
struct EmissionTiming;
struct ParticleSystemParticles;
struct ShapeMatrix;

// Picks the sampler of the module's type and mode and fills particles
// [first, particles.count) four at a time; legacy and mesh types do nothing.
void SamplePrimitiveShape(ShapeModule& shape, ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix3x3f& emitter,
                          const ShapeMatrix& matrix, size_t first, bool deriveAxisFromDirection, size_t count);
