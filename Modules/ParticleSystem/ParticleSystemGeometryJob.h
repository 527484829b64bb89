#pragma once
// The records a particle geometry job reads besides the renderer's settings:
// the view's data, the mesh table of mesh particles and the per-job scratch
// arrays. The jobs that fill and read them build on these.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class SharedMeshData;

// m_Flags of ParticleGeometryView.
constexpr uint32_t kGeometryFlagTilesXMask = 0x3FFu;
constexpr uint32_t kGeometryFlagTilesYShift = 10;
constexpr uint32_t kGeometryFlagTilesYMask = 0x1FFu << kGeometryFlagTilesYShift;
constexpr uint32_t kGeometryFlagUVChannelShift = 19;
constexpr uint32_t kGeometryFlagUVChannelMask = 0x3Fu << kGeometryFlagUVChannelShift;
constexpr uint32_t kGeometryFlagTextureSheet = 1u << 25;
constexpr uint32_t kGeometryFlagFlip = 1u << 26;
constexpr uint32_t kGeometryFlagLinearColors = 1u << 27;
constexpr uint32_t kGeometryFlagShadowCaster = 1u << 28;
constexpr uint32_t kGeometryFlagFullLocalMatrix = 1u << 29;
constexpr uint32_t kGeometryFlagOrthographic = 1u << 30;
constexpr uint32_t kGeometryFlagNegate3DRotation = 1u << 31;

struct ParticleGeometryView
{
    Matrix4x4f m_WorldToView = Matrix4x4f::identity;
    Matrix4x4f m_ViewToWorld = Matrix4x4f::identity;
    Matrix4x4f m_SimulationToWorld = Matrix4x4f::identity;
    Quaternionf m_ViewRotation = Quaternionf::identity;
    Quaternionf m_EmitterRotation = Quaternionf::identity;
    Vector4f m_DepthPlane = Vector4f(0, 0, 0, 0);
    Vector3f m_ViewVelocity = Vector3f(0, 0, 0);
    Vector3f m_PlaneAxisA = Vector3f(0, 0, 0);
    Vector3f m_PlaneAxisB = Vector3f(0, 0, 0);
    Vector3f m_NormalBase = Vector3f(0, 0, 0);
    Vector3f m_EmitterScale = Vector3f(1, 1, 1);
    float m_MinSizePerDepth = 0.0f;
    float m_MaxSizePerDepth = 0.0f;
    float m_MinSizeBase = 0.0f;
    float m_MaxSizeBase = -1.0f;
    // Texture-sheet frames; 0 without a sheet.
    float m_FrameCount = 0.0f;
    float m_NormalBend = 0.0f;
    uint32_t m_Flags = 0;
};

// One mesh of the table: its shared vertex data (and the mesh's second
// shared reference), both counted references, and its instance count.
struct ParticleMeshEntry
{
    SharedMeshData* m_SharedData = nullptr;
    SharedMeshData* m_AdditionalData = nullptr;
    uint32_t m_InstanceCount = 0;
};

struct ParticleMeshTable
{
    int32_t m_MeshCount = 0;
    ParticleMeshEntry m_Entries[4];
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    // 1: 32-bit indices; else 16-bit.
    uint32_t m_OutputIndexFormat = 0;
    float m_ShiftData[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_InstanceStride = 0;
    bool m_UseMeshColors = false;
    // The job writes instance records instead of vertices.
    bool m_Instanced = false;
};

struct ParticleSortEntry
{
    uint32_t index;
    float key;
};

// The per-job arrays, one 16-aligned block (label TempJobAlloc) for the
// particle count rounded up to 4: colours, then the texture-sheet frames (as
// fractions of the frame count) when the sheet is active, then the sort
// entries when the particles are sorted; absent arrays are null.
struct ParticleGeometryScratch
{
    ParticleGeometryScratch(uint32_t particleCount, bool textureSheet, bool sorted);
    ~ParticleGeometryScratch();
    ParticleGeometryScratch(const ParticleGeometryScratch&) = delete;
    ParticleGeometryScratch& operator=(const ParticleGeometryScratch&) = delete;

    ColorRGBA* m_Colors = nullptr;
    float* m_Frames = nullptr;
    ParticleSortEntry* m_SortEntries = nullptr;
};
