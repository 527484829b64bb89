#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include "Modules/ParticleSystem/Modules/ShapeMatrix.h"
#include "Modules/ParticleSystem/Modules/ShapePrimitiveSamplers.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

ShapeModule::ShapeModule(MemLabelId label)
    : ParticleSystemModule(false), radius(label, ShapeValueRange::kRadius), arc(label, ShapeValueRange::kArc),
      m_MeshSpawn(label, ShapeValueRange::kNone)
{
    SeedRandomLanesFromZero();
    Reset();
}

void ShapeModule::SeedRandomLanesFromZero()
{
    // Every lane from the seed 0, so all four draw alike until reseeded.
    for (int lane = 0; lane < 4; ++lane)
    {
        random.x[lane] = 0u;
        random.y[lane] = 1u;
        random.z[lane] = 1812433254u;
        random.w[lane] = 1900727103u;
    }
}

void ShapeModule::Reset()
{
    SetEnabled(true);
    type = kShapeCone;
    radius.Reset(1.0f);
    angle = 25.0f;
    length = 5.0f;
    radiusThickness = 1.0f;
    donutRadius = 0.2f;
    boxThickness = Vector3f(0.0f, 0.0f, 0.0f);
    arc.Reset(360.0f);
    m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    m_Rotation = Vector3f(0.0f, 0.0f, 0.0f);
    m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    placementMode = 0;
    m_MeshMaterialIndex = 0;
    m_MeshNormalOffset = 0.0f;
    m_UseMeshMaterialIndex = false;
    m_UseMeshColors = true;
    m_MeshSpawn.Reset(0.0f);
    m_Mesh = {};
    m_MeshRenderer = {};
    m_SkinnedMeshRenderer = {};
    m_Sprite = {};
    m_SpriteRenderer = {};
    m_Texture = {};
    m_TextureClipChannel = 3;
    m_TextureClipThreshold = 0.0f;
    m_TextureColorAffectsParticles = true;
    m_TextureAlphaAffectsParticles = true;
    m_TextureBilinearFiltering = false;
    m_TextureUVChannel = 0;
    randomDirectionAmount = 0.0f;
    sphericalDirectionAmount = 0.0f;
    randomPositionAmount = 0.0f;
    alignToDirection = false;
    ClearLoopPositions();
}

void ShapeModule::ClearLoopPositions()
{
    for (double(&loop)[2] : m_LoopPosition)
        loop[0] = loop[1] = 0.0;
    m_EmitCounter = 0;
}

void ShapeModule::Reseed(uint32_t seed)
{
    SeedRandomLanes(random, seed);
    ClearLoopPositions();
}

void ShapeModule::SampleShape(const ParticleSystemState& state, ParticleSystemParticles& particles, const EmissionTiming& timing,
                              const Matrix3x3f& emitter, size_t first, bool deriveAxisFromDirection, size_t count)
{
    if (first >= size_t(std::max(particles.count, 0)))
        return;
    // Mesh sources emit once their mesh data can be held for a call; until
    // then they leave the particles as the caller wrote them.
    if (IsMeshShapeType(type))
        return;
    const ShapeMatrix matrix = BuildShapeMatrix(*this, state.shapeScale);
    SamplePrimitiveShape(*this, particles, timing, emitter, matrix, first, deriveAxisFromDirection, count);
}

void ShapeModule::ConvertLegacyType()
{
    switch (type)
    {
    case kShapeSphereShell: type = kShapeSphere; break;
    case kShapeHemisphereShell: type = kShapeHemisphere; break;
    case kShapeConeShell: type = kShapeCone; break;
    case kShapeConeVolumeShell: type = kShapeConeVolume; break;
    case kShapeCircleEdge: type = kShapeCircle; break;
    default: return; // a solid shape keeps drawing from its volume
    }
    radiusThickness = 0.0f;
}
