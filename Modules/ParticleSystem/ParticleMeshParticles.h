#pragma once
// Mesh particles: every particle drawn as a copy of one of the renderer's
// meshes, placed by one affine transform per particle (position, size,
// per-axis mirroring, rotation, pivot, emitter scale and the basis of the
// render alignment). The writers either transform whole meshes into the
// job's vertex and index regions or write one instance record per particle
// for the GPU to draw the meshes with.
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// Added to a particle's random seed for its flip draw.
constexpr uint32_t kMeshParticleFlipSeed = 0xEE4F2BC1u;

// A vertex v lands on axes x v + translation; normals, tangents and the
// velocity stream turn by the unit normal axes. Fourth lanes are ignored.
struct MeshParticleTransform
{
    Vector4f axes[3];
    Vector4f translation;
    Vector4f normals[3];
};

// Unit columns right, up, forward.
struct MeshParticleBasis
{
    Vector3f right = Vector3f(1, 0, 0);
    Vector3f up = Vector3f(0, 1, 0);
    Vector3f forward = Vector3f(0, 0, 1);
};

// What every particle's transform of one job shares.
struct MeshParticleTransformInputs
{
    // size or startSize, x, y and z.
    const float* sizes[3] = {nullptr, nullptr, nullptr};
    // In mesh space, in units of the meshes' size with z reversed.
    Vector3f pivotOffset = Vector3f(0, 0, 0);
    Vector3f flip = Vector3f(0, 0, 0);
    Vector3f scale = Vector3f(1, 1, 1);
    Matrix4x4f simulationToWorld = Matrix4x4f::identity;
    bool negate3DRotation = false;
    // Radians taken off the particles' rotation about their forward axis.
    float roll = 0.0f;
};

// The transform with the basis given (world, local and view alignment).
MeshParticleTransform ComputeMeshParticleTransform(uint32_t p, const ParticleSystemParticles& particles, const MeshParticleTransformInputs& in,
                                                   const MeshParticleBasis& basis);
// Forward from the view position (column 3 of viewToWorld) to the particle,
// right from the view's up axis (column 1).
MeshParticleTransform ComputeFacingMeshTransform(uint32_t p, const ParticleSystemParticles& particles, const MeshParticleTransformInputs& in,
                                                 const Matrix4x4f& viewToWorld);
// Forward along the particle's velocity in world space.
MeshParticleTransform ComputeVelocityAlignedMeshTransform(uint32_t p, const ParticleSystemParticles& particles,
                                                          const MeshParticleTransformInputs& in);

// The per-particle part the vertex writers share: the particle, its colour,
// its record in the per-particle stream block and the stream targets.
struct MeshParticleVertexSource
{
    uint32_t particle = 0;
    ColorRGBA color = ColorRGBA(255, 255, 255, 255);
    uint32_t recordSize = 0;
    uint8_t* block = nullptr;
    const ParticleStreamTargets* targets = nullptr;
};

// One particle's copy of a mesh at the cursor, which ends behind its last
// vertex. The sheet variant moves the UV channels of the view's channel
// mask into the particle's texture-sheet frame.
void WriteMeshParticleVertices(const ParticleMeshEntry& entry, const MeshParticleVertexSource& source, const ParticleGeometryView& view,
                               const ParticleSystemRendererData& settings, const MeshParticleTransform& transform,
                               const ParticleSystemParticles& particles, uint8_t*& cursor);
void WriteMeshParticleVerticesSheetUV(const ParticleMeshEntry& entry, const MeshParticleVertexSource& source, const ParticleGeometryView& view,
                                      const ParticleGeometryScratch& scratch, const ParticleSystemRendererData& settings,
                                      const ParticleSystemModules& modules, const MeshParticleTransform& transform,
                                      const ParticleSystemParticles& particles, uint8_t*& cursor);

// The scalar form of the vertex loop (positions, normals, colours, UVs of
// custom-streams-off layouts), the reference the four-lane writer is
// measured against.
void WriteMeshParticleVerticesScalar(const ParticleMeshEntry& entry, const MeshParticleVertexSource& source,
                                     const ParticleSystemRendererData& settings, const MeshParticleTransform& transform, uint8_t*& cursor);

// The ten writers: one mesh or several, by alignment. Each takes the
// job's mesh table, view, particles, scratch arrays, settings, modules and
// its vertex (or instance) and index outputs.
#define QUARN_MESH_PARTICLE_WRITER(name)                                                                                                 \
    void name(const ParticleMeshTable& meshes, const ParticleGeometryView& view, const ParticleSystemParticles& particles,               \
              const ParticleGeometryScratch& scratch, const ParticleSystemRendererData& settings, const ParticleSystemModules& modules, \
              void* output, void* indices)
QUARN_MESH_PARTICLE_WRITER(WriteVelocityAlignedMeshParticles);
QUARN_MESH_PARTICLE_WRITER(WriteWorldAlignedMeshParticles);
QUARN_MESH_PARTICLE_WRITER(WriteLocalAlignedMeshParticles);
QUARN_MESH_PARTICLE_WRITER(WriteFacingMeshParticles);
QUARN_MESH_PARTICLE_WRITER(WriteViewAlignedMeshParticles);
QUARN_MESH_PARTICLE_WRITER(WriteVelocityAlignedMeshParticlesMulti);
QUARN_MESH_PARTICLE_WRITER(WriteWorldAlignedMeshParticlesMulti);
QUARN_MESH_PARTICLE_WRITER(WriteLocalAlignedMeshParticlesMulti);
QUARN_MESH_PARTICLE_WRITER(WriteFacingMeshParticlesMulti);
QUARN_MESH_PARTICLE_WRITER(WriteViewAlignedMeshParticlesMulti);
#undef QUARN_MESH_PARTICLE_WRITER

// The writer of a dispatch-table entry (kWriteWorldAlignedMeshParticles ..
// kWriteViewAlignedMeshParticlesMulti); null for any other.
ParticleMeshWriterFunction GetMeshParticleWriter(ParticleGeometryWriter writer);
