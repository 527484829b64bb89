#pragma once
// The external forces module's kernels: the two wind-zone kernels and the
// four force-field kernels, one per shape, four particles at a time. They
// change the particles' velocity only.
#include <cstddef>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct ForceFieldParameters;
struct ParticleSystemParticles;

// velocity += direction * strength * multiplier; strength per lane.
void ApplyWindZoneDirectional(ParticleSystemParticles& particles, size_t first, size_t end, const Vector3f& direction, const float strength[4],
                              const MinMaxCurve& multiplier);
// A push away from the centre, falling from full at the centre to 0 at the radius.
void ApplyWindZoneSpherical(ParticleSystemParticles& particles, size_t first, size_t end, const Vector3f& centre, const float strength[4],
                            const MinMaxCurve& multiplier, float radius);

// The five forces of a field on the particles inside its shape, in order:
// direction, gravity, rotation, vector field, drag. simulationToField is
// affine; fieldToSimulation the linear part the other way, scale included.
// dt per lane; the multiplier over the particles' age.
void ApplyForceFieldSphere(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& simulationToField,
                           const Matrix3x3f& fieldToSimulation, const ForceFieldParameters& field, const float dt[4], const MinMaxCurve& multiplier);
void ApplyForceFieldHemisphere(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& simulationToField,
                               const Matrix3x3f& fieldToSimulation, const ForceFieldParameters& field, const float dt[4],
                               const MinMaxCurve& multiplier);
void ApplyForceFieldCylinder(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& simulationToField,
                             const Matrix3x3f& fieldToSimulation, const ForceFieldParameters& field, const float dt[4],
                             const MinMaxCurve& multiplier);
void ApplyForceFieldBox(ParticleSystemParticles& particles, size_t first, size_t end, const Matrix4x4f& simulationToField,
                        const Matrix3x3f& fieldToSimulation, const ForceFieldParameters& field, const float dt[4], const MinMaxCurve& multiplier);

// The voxel index along one axis of n voxels for a local coordinate c of a
// field of range endRange: (c / (2 endRange) + 0.5) n, clamped in float to
// [0, n - 1] (not a number to 0), then truncated.
int32_t ForceFieldVoxelIndex(float c, float invEndRange, int32_t n);
