#pragma once
// The module of the emitter shape new particles start on: its settings with
// their ranges, defaults and upgrades of older stored forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include "Modules/ParticleSystem/Modules/MultiModeParameter.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/Modules/ShapeEmissionCache.h"
#include "Modules/ParticleSystem/Modules/ShapeObjectReference.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

enum ParticleSystemShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereShell = 1, // legacy, converted on load
    kShapeHemisphere = 2,
    kShapeHemisphereShell = 3, // legacy
    kShapeCone = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeShell = 7, // legacy
    kShapeConeVolume = 8,
    kShapeConeVolumeShell = 9, // legacy
    kShapeCircle = 10,
    kShapeCircleEdge = 11, // legacy
    kShapeLine = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeBoxShell = 15,
    kShapeBoxEdge = 16,
    kShapeDonut = 17,
    kShapeRectangle = 18,
    kShapeSprite = 19,
    kShapeSpriteRenderer = 20,
};

// Mesh, MeshRenderer, SkinnedMeshRenderer, Sprite and SpriteRenderer.
inline bool IsMeshShapeType(int32_t type)
{
    return type >= 0 && type <= kShapeSpriteRenderer && ((0x186040u >> type) & 1u) != 0;
}

class Mesh;
class Object;
class ParticleSystem;
class SharedMeshData;
class Sprite;
class Texture2D;
struct MeshSkinningData;
struct ParticleSystemParticles;
struct ShapeMatrix;
struct ShapeMeshUserLink;

enum ShapePlacementMode : int32_t
{
    kShapePlacementVertex = 0,
    kShapePlacementEdge = 1,
    kShapePlacementTriangle = 2,
};

// Which parameter a loop position belongs to.
enum ShapeLoopParameter : int32_t
{
    kShapeLoopRadius = 0,
    kShapeLoopArc = 1,
    kShapeLoopMeshSpawn = 2,
};

class ShapeModule : public ParticleSystemModule
{
public:
    explicit ShapeModule(MemLabelId label);
    // Leaves the mesh's users and lets go of the emission's snapshots.
    ~ShapeModule();
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;
    void Reset();

    static const char* GetTypeString() { return "ShapeModule"; }

    int32_t type;
    MultiModeParameter radius;
    float angle;  // degrees, [0, 90]
    float length; // of the cone volume, not negative
    float radiusThickness; // [0, 1]: 1 the whole volume, 0 the surface
    float donutRadius;
    Vector3f boxThickness; // each [0, 1]
    MultiModeParameter arc; // degrees
    Vector3f m_Position;
    Vector3f m_Rotation; // Euler degrees, Z then X then Y
    Vector3f m_Scale;
    int32_t placementMode; // 0 vertex, 1 edge, 2 triangle
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    MultiModeParameter m_MeshSpawn; // no value: its range is the mesh
    ShapeObjectReference<kShapeMeshReference> m_Mesh;
    ShapeObjectReference<kShapeMeshRendererReference> m_MeshRenderer;
    ShapeObjectReference<kShapeSkinnedMeshRendererReference> m_SkinnedMeshRenderer;
    ShapeObjectReference<kShapeSpriteReference> m_Sprite;
    ShapeObjectReference<kShapeSpriteRendererReference> m_SpriteRenderer;
    ShapeObjectReference<kShapeTexture2DReference> m_Texture;
    int32_t m_TextureClipChannel; // 0 r, 1 g, 2 b, 3 a
    float m_TextureClipThreshold; // [0, 1], 0 no clipping
    bool m_TextureColorAffectsParticles;
    bool m_TextureAlphaAffectsParticles;
    bool m_TextureBilinearFiltering;
    int32_t m_TextureUVChannel; // [0, 7]
    float randomDirectionAmount;    // [0, 1]
    float sphericalDirectionAmount; // [0, 1]
    float randomPositionAmount;     // not negative
    bool alignToDirection;

    // Emission state: the draws of the four lanes of a group, the loop
    // positions (current, previous) of radius, arc and m_MeshSpawn, kept in
    // double so that a loop still moves after days of small steps, and the
    // particles emitted from a mesh source so far.
    RandomLanes random;
    double m_LoopPosition[3][2];
    uint32_t m_EmitCounter;

    // Gives particles [first, particles.count) their start positions and
    // directions on the shape; `count` is the number the call emits. Legacy
    // and unknown types, and mesh types without a mesh ready, write nothing.
    void SampleShape(const ParticleSystemState& state, ParticleSystemParticles& particles, const EmissionTiming& timing,
                     const Matrix3x3f& emitter, size_t first, bool deriveAxisFromDirection, size_t count);
    // Lane i starts from seed + 367 i; the loops and the mesh counter restart.
    void Reseed(uint32_t seed);
    // After loading: the source resolved for the owner, the lanes from the
    // system's seed, loops cleared.
    void AwakeFromLoad(ParticleSystem& owner, const ParticleSystemReadOnlyState& settings);
    // Each loop moves by its speed at the cycle's normalized time times dt.
    void AdvanceLoopPositions(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, float dt);
    // The box of start positions reached within the travel distances near
    // and far along the possible start directions, in the emitter's space.
    void ComputeBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& shapeScale, float nearTravel, float farTravel) const;

    // The bounds of a mesh source; a zero box for every other shape.
    Vector3f m_SourceBoundsCenter;
    Vector3f m_SourceBoundsExtent;

    // Mesh and sprite sources (ShapeMeshSource.cpp). The source of the
    // current type resolved, checked (with its warnings) and turned into the
    // emission cache.
    void ResolveSource();
    // Before an emission: the cache current, the mesh data (and a skinned
    // source's bones) held, the texture's pixels copied when it changed.
    void PrepareEmission(const Object& system, const Matrix4x4f& worldToLocal);
    // After the emission: the snapshots let go.
    void FinishEmission();
    void BuildEmissionCache();
    // The cache from given mesh data; `context` is named in the warning when
    // the data cannot be read.
    void BuildEmissionCacheFrom(const SharedMeshData& data, const Object* context);
    void UpdateSubMeshColors();
    void ClampMeshMaterialIndex();
    // The mesh is about to go: forgotten and left.
    void ForgetMesh();
    void UnlinkFromMesh();
    bool HoldsMeshData() const { return m_MeshDataSnapshot != nullptr; }

    // Mesh emission (ShapeMeshSampler.cpp), one instance per colour storage
    // of the mesh data; called only with a snapshot and primitives.
    template <class VertexColor>
    void SampleMesh(ParticleSystemParticles& particles, const EmissionTiming& timing, const Matrix3x3f& emitter, const ShapeMatrix& matrix,
                    size_t first, bool deriveAxisFromDirection);

    ParticleSystem* m_Owner;
    Mesh* m_CachedMesh;
    Sprite* m_CachedSprite;
    Texture2D* m_CachedTexture;
    int32_t m_CachedMeshMaterialIndex;
    bool m_CachedUseMeshMaterialIndex;
    bool m_CachedUseMeshColors;
    SharedMeshData* m_MeshDataSnapshot;
    MeshSkinningData* m_SkinningSnapshot;
    dynamic_array<MeshPrimitive> m_Primitives;
    int32_t m_PrimitiveKind; // kMeshPrimitiveSegments or kMeshPrimitiveTriangles
    float m_TotalWeight;
    dynamic_array<MeshPrimitiveLookup> m_PrimitiveLookup;
    dynamic_array<ColorRGBA> m_SubMeshColors;
    dynamic_array<ColorRGBA> m_TexturePixels; // mip 0, row by row

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The tolerant reader's conversions of boxes, meshes and legacy types in
    // data of version 4 or older.
    template <class TransferFunction>
    void UpgradeOldShapeTypes(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferRadiusAndArc(TransferFunction& transfer);
    // Shell types become their solid type drawn from the surface only.
    void ConvertLegacyType();
    void SeedRandomLanesFromZero();
    void ClearLoopPositions();
    void ClearMeshSource();
    void LinkToMesh(Mesh& mesh);
    bool IsSourceCurrent() const;
    void TakeMeshSnapshot();
    void TakeSpriteSnapshot();
    void RefreshTexture();

    // Membership in the users of m_LinkedMesh; made on first link.
    ShapeMeshUserLink* m_MeshUser;
    Mesh* m_LinkedMesh;
    // The vertex count the cache was built for: other data rebuilds it.
    uint32_t m_CachedVertexCount;
};

template <class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    TransferEnabled(transfer);
    constexpr float kUnbounded = std::numeric_limits<float>::infinity();
    TransferIntClamped(type, transfer, "type", 0, static_cast<int32_t>(kShapeSpriteRenderer));
    TransferFloatClamped(angle, transfer, "angle", 0.0f, 90.0f);
    TransferFloatClamped(length, transfer, "length", 0.0f, kUnbounded);
    transfer.Transfer(boxThickness, "boxThickness");
    for (float* axis : {&boxThickness.x, &boxThickness.y, &boxThickness.z})
        *axis = ClampParticleSetting(*axis, 0.0f, 1.0f);
    TransferFloatClamped01(radiusThickness, transfer, "radiusThickness");
    TransferFloatClampedPositive(donutRadius, transfer, "donutRadius");
    transfer.Transfer(m_Position, "m_Position");
    transfer.Transfer(m_Rotation, "m_Rotation");
    transfer.Transfer(m_Scale, "m_Scale");
    TransferIntClamped(placementMode, transfer, "placementMode", 0, 2);
    TransferIntClampedNonNegative(m_MeshMaterialIndex, transfer, "m_MeshMaterialIndex");
    transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
    transfer.Transfer(m_MeshSpawn, "m_MeshSpawn");
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
    transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_SpriteRenderer, "m_SpriteRenderer");
    transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
    transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
    transfer.Transfer(alignToDirection, "alignToDirection");
    transfer.Align();
    transfer.Transfer(m_Texture, "m_Texture");
    TransferIntClamped(m_TextureClipChannel, transfer, "m_TextureClipChannel", 0, 3);
    TransferFloatClamped01(m_TextureClipThreshold, transfer, "m_TextureClipThreshold");
    TransferIntClamped(m_TextureUVChannel, transfer, "m_TextureUVChannel", 0, 7);
    transfer.Transfer(m_TextureColorAffectsParticles, "m_TextureColorAffectsParticles");
    transfer.Transfer(m_TextureAlphaAffectsParticles, "m_TextureAlphaAffectsParticles");
    transfer.Transfer(m_TextureBilinearFiltering, "m_TextureBilinearFiltering");
    transfer.Align();
    TransferFloatClamped01(randomDirectionAmount, transfer, "randomDirectionAmount");
    TransferFloatClamped01(sphericalDirectionAmount, transfer, "sphericalDirectionAmount");
    TransferFloatClamped(randomPositionAmount, transfer, "randomPositionAmount", 0.0f, kUnbounded);
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        UpgradeOldShapeTypes(transfer);
    TransferRadiusAndArc(transfer);
}

template <class TransferFunction>
void ShapeModule::TransferRadiusAndArc(TransferFunction& transfer)
{
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        if (transfer.IsVersionAtMost(3))
        {
            // Radius and arc were plain sizes.
            float oldRadius = 1.0f;
            transfer.Transfer(oldRadius, "radius");
            radius.Reset(oldRadius);
            radius.ClampValue();
            float oldArc = 360.0f;
            transfer.Transfer(oldArc, "arc");
            arc.Reset(oldArc);
            arc.ClampValue();
        }
        else
        {
            transfer.Transfer(radius, "radius");
            transfer.Transfer(arc, "arc");
        }
        if (transfer.IsVersionAtMost(5) && (type == kShapeSphere || type == kShapeHemisphere))
            arc.Reset(360.0f);
        if (transfer.IsVersionAtMost(2))
        {
            bool randomDirection = false;
            transfer.Transfer(randomDirection, "randomDirection");
            randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
        }
    }
    else
    {
        transfer.Transfer(radius, "radius");
        transfer.Transfer(arc, "arc");
    }
}

template <class TransferFunction>
void ShapeModule::UpgradeOldShapeTypes(TransferFunction& transfer)
{
    if (!transfer.IsVersionAtMost(4))
        return;
    if (type == kShapeBox || type == kShapeBoxShell || type == kShapeBoxEdge)
    {
        m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
        transfer.Transfer(m_Scale.x, "boxX");
        transfer.Transfer(m_Scale.y, "boxY");
        transfer.Transfer(m_Scale.z, "boxZ");
    }
    if (type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer)
    {
        float meshScale = 1.0f;
        transfer.Transfer(meshScale, "m_MeshScale");
        m_Scale = Vector3f(meshScale, meshScale, meshScale);
    }
    ConvertLegacyType();
}
