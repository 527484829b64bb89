/*
 * Holds the state of the emitter shape between emissions and hands each emission to the right
 * sampler. AwakeFromLoad ties the module to its owner, resolves the source and seeds the random
 * lanes; AdvanceLoopPositions moves the loops that the samplers read. SampleShape sends plain
 * shapes to SamplePrimitiveShape and mesh sources to SampleMesh, which needs the mesh snapshot
 * held and the primitives built beforehand. ComputeBounds works without the particles: it boxes
 * the start positions, then widens that box by the travel along the possible directions.
 */
#include "Modules/ParticleSystem/Modules/ShapeModule.h"
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/Modules/ShapeMatrix.h"
#include "Modules/ParticleSystem/Modules/ShapePrimitiveSamplers.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

// The pointers have to be null before Reset runs, because its FinishEmission and UnlinkFromMesh
// deal with the held snapshots and the linked mesh.
ShapeModule::ShapeModule(MemLabelId label)
    : ParticleSystemModule(false), radius(label, ShapeValueRange::kRadius), arc(label, ShapeValueRange::kArc),
      m_MeshSpawn(label, ShapeValueRange::kNone), m_Owner(nullptr), m_CachedMesh(nullptr), m_CachedSprite(nullptr), m_CachedTexture(nullptr),
      m_CachedMeshMaterialIndex(0), m_CachedUseMeshMaterialIndex(false), m_CachedUseMeshColors(false), m_MeshDataSnapshot(nullptr),
      m_SkinningSnapshot(nullptr), m_Primitives(label), m_PrimitiveKind(kMeshPrimitiveTriangles), m_TotalWeight(0.0f),
      m_PrimitiveLookup(label), m_SubMeshColors(label), m_TexturePixels(label), m_MeshUser(nullptr), m_LinkedMesh(nullptr),
      m_CachedVertexCount(0)
{
    SeedRandomLanesFromZero();
    Reset();
}

// Reset leaves random alone, so the constructor calls this to give the lanes defined values before
// the first Reseed.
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
    // The working fields of the mesh sources and the texture.
    FinishEmission();
    UnlinkFromMesh();
    ClearMeshSource();
    m_CachedTexture = nullptr;
    m_CachedMeshMaterialIndex = 0;
    m_CachedUseMeshMaterialIndex = false;
    m_CachedUseMeshColors = false;
    // With m_Primitives empty, SampleShape returns early for mesh types until the cache is built
    // again.
    m_Primitives.resize_uninitialized(0);
    m_PrimitiveLookup.resize_uninitialized(0);
    m_SubMeshColors.resize_uninitialized(0);
    m_TexturePixels.resize_uninitialized(0);
    m_TotalWeight = 0.0f;
    m_PrimitiveKind = kMeshPrimitiveTriangles;
    m_CachedVertexCount = 0;
}

// The old mesh is left before a new source is resolved, and m_Owner is set ahead of ResolveSource,
// which takes no argument that could name the owner.
void ShapeModule::AwakeFromLoad(ParticleSystem& owner, const ParticleSystemReadOnlyState& settings)
{
    UnlinkFromMesh();
    m_Owner = &owner;
    ResolveSource();
    Reseed(settings.randomSeed);
}

void ShapeModule::AdvanceLoopPositions(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, float dt)
{
    // Time as a fraction of the cycle, where the speed curves are read: t = 2.5 in a cycle of 5
    // gives 0.5.
    const float x = state.t / settings.lengthInSec;
    // The order must match ShapeLoopParameter, since the samplers pick their entry of
    // m_LoopPosition by those constants.
    MultiModeParameter* parameters[3] = {&radius, &arc, &m_MeshSpawn};
    for (int i = 0; i < 3; ++i)
    {
        double(&loop)[2] = m_LoopPosition[i];
        // The old position is kept so that particles born within the step can be placed between
        // both ends. From 1.0 with speed 2 and dt 0.1 the pair becomes current 1.2, previous 1.0.
        // Nothing wraps here; the loop modes do that when they read the value.
        loop[1] = loop[0];
        loop[0] = loop[1] + double(parameters[i]->speed.Evaluate(x, 1.0f)) * double(dt);
    }
}

namespace ShapeBoundsDetail
{
struct ShapeBox
{
    Vector3f min, max;
};

// The shape's rotation with exact sines and cosines, made unit.
void EulerRotationColumns(const Vector3f& degrees, Vector3f (&columns)[3])
{
    // ShapeRotationColumns is given sines and cosines of half angles, so 90 degrees goes in as
    // 0.7854 radians.
    const float half[3] = {degrees.x * 0.5f * 0.017453292f, degrees.y * 0.5f * 0.017453292f, degrees.z * 0.5f * 0.017453292f};
    ShapeRotationColumns({std::sin(half[0]), std::sin(half[1]), std::sin(half[2])}, {std::cos(half[0]), std::cos(half[1]), std::cos(half[2])},
                         true, columns);
}

// The box of the eight corners carried by columns and an offset.
ShapeBox TransformBox(const ShapeBox& box, const Vector3f (&columns)[3], const Vector3f& offset)
{
    // Starts inside out, so the first corner sets both min and max.
    ShapeBox result{Vector3f(INFINITY, INFINITY, INFINITY), Vector3f(-INFINITY, -INFINITY, -INFINITY)};
    for (int corner = 0; corner < 8; ++corner)
    {
        // Each bit of the corner number picks max or min on one axis: corner 5 (binary 101) is
        // max.x, min.y, max.z. All eight are needed, as a rotation can make any of them the
        // extreme one.
        const Vector3f p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y, (corner & 4) ? box.max.z : box.min.z);
        const Vector3f q = columns[0] * p.x + columns[1] * p.y + columns[2] * p.z + offset;
        result.min = Min(result.min, q);
        result.max = Max(result.max, q);
    }
    return result;
}

// The box in the shape's own space, before m_Scale, m_Rotation and m_Position. It takes the full
// radius and ignores arc and thickness, which only remove places from the shape.
ShapeBox PositionBox(const ShapeModule& shape)
{
    const float r = shape.radius.value;
    const float d = shape.donutRadius;
    switch (shape.type)
    {
    case kShapeSphere: return {Vector3f(-r, -r, -r), Vector3f(r, r, r)};
    case kShapeHemisphere: return {Vector3f(-r, -r, 0.0f), Vector3f(r, r, r)};
    case kShapeCone: return {Vector3f(-r, -r, 0.0f), Vector3f(r, r, 0.0f)};
    case kShapeConeVolume:
    {
        const float angle = shape.angle * 0.017453292f;
        const float wide = r + shape.length * std::sin(angle);
        return {Vector3f(-wide, -wide, 0.0f), Vector3f(wide, wide, shape.length * std::cos(angle))};
    }
    case kShapeCircle: return {Vector3f(-r, -r, -0.1f), Vector3f(r, r, 0.1f)};
    case kShapeLine: return {Vector3f(-r, -0.1f, -0.1f), Vector3f(r, 0.1f, 0.1f)};
    // The tube adds its own radius outwards: radius 1 and donutRadius 0.2 reach 1.2 in x and y,
    // and 0.2 in z.
    case kShapeDonut: return {Vector3f(-(r + d), -(r + d), -d), Vector3f(r + d, r + d, d)};
    case kShapeBox:
    case kShapeBoxShell:
    // A unit cube about the origin, as the box sampler draws it; the real size comes from m_Scale.
    case kShapeBoxEdge: return {Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)};
    case kShapeRectangle: return {Vector3f(-0.5f, -0.5f, 0.0f), Vector3f(0.5f, 0.5f, 0.0f)};
    default:
        return {shape.m_SourceBoundsCenter - shape.m_SourceBoundsExtent, shape.m_SourceBoundsCenter + shape.m_SourceBoundsExtent};
    }
}

// The range of start directions per axis. absoluteTravel tells the caller that random directions
// are in play, so the sign of a travel distance no longer means anything.
ShapeBox DirectionBox(const ShapeModule& shape, bool& absoluteTravel)
{
    const float s = std::sin(shape.angle * 0.017453292f);
    const ShapeBox cube{Vector3f(-1.0f, -1.0f, -1.0f), Vector3f(1.0f, 1.0f, 1.0f)};
    const ShapeBox cone{Vector3f(-s, -s, 0.0f), Vector3f(s, s, 1.0f)};
    absoluteTravel = shape.randomDirectionAmount > 0.0f;
    // kShapeCone blends its random direction inside its own angle (see ConeShape), so its box
    // still holds. Other types, the cone volume included, may then point anywhere.
    if (absoluteTravel)
        return shape.type == kShapeCone ? cone : cube;
    switch (shape.type)
    {
    case kShapeHemisphere: return {Vector3f(-1.0f, -1.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)};
    case kShapeCone:
    case kShapeConeVolume: return cone;
    case kShapeBox:
    case kShapeBoxShell:
    case kShapeBoxEdge:
    case kShapeRectangle:
    case kShapeSprite:
    case kShapeSpriteRenderer: return {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    case kShapeLine: return {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)};
    default: return cube;
    }
}
} // namespace ShapeBoundsDetail

void ShapeModule::ComputeBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& shapeScale, float nearTravel,
                                float farTravel) const
{
    using namespace ShapeBoundsDetail;
    Vector3f rotation[3];
    EulerRotationColumns(m_Rotation, rotation);
    // Start positions take m_Scale, while the directions below are only rotated, so a larger shape
    // does not lengthen the travel.
    const Vector3f scaled[3] = {rotation[0] * m_Scale.x, rotation[1] * m_Scale.y, rotation[2] * m_Scale.z};
    const ShapeBox box = TransformBox(PositionBox(*this), scaled, m_Position);
    boundsMin = Scale(box.min, shapeScale);
    boundsMax = Scale(box.max, shapeScale);
    bool absoluteTravel = false;
    const ShapeBox directions = TransformBox(DirectionBox(*this, absoluteTravel), rotation, Vector3f(0.0f, 0.0f, 0.0f));
    if (absoluteTravel)
    {
        nearTravel = std::fabs(nearTravel);
        farTravel = std::fabs(farTravel);
    }
    for (int a = 0; a < 3; ++a)
    {
        // Reads x, y and z as an array, which relies on the three floats lying in that order
        // without gaps.
        float& lo = (&boundsMin.x)[a];
        float& hi = (&boundsMax.x)[a];
        const float dmin = (&directions.min.x)[a];
        const float dmax = (&directions.max.x)[a];
        // A side moves only when the travel leads outwards: lo -1, farTravel 5 and dmin -0.5 give
        // -3.5, while dmin 0 leaves lo at -1.
        lo = std::min(lo, lo + farTravel * dmin);
        hi = std::max(hi, hi + farTravel * dmax);
        // A negative travel swaps the ends of the range: nearTravel -2 with directions 0 to 1
        // gives 0 and -2. Both products are therefore tried on both sides.
        lo = std::min({lo, nearTravel * dmin, nearTravel * dmax});
        hi = std::max({hi, nearTravel * dmin, nearTravel * dmax});
    }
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
    // The count is raised to at least 0 before the cast; a negative one would turn into a huge
    // size_t and pass this test.
    if (first >= size_t(std::max(particles.count, 0)))
        return;
    const ShapeMatrix matrix = BuildShapeMatrix(*this, state.shapeScale);
    if (!IsMeshShapeType(type))
    {
        SamplePrimitiveShape(*this, particles, timing, emitter, matrix, first, deriveAxisFromDirection, count);
        return;
    }
    // A mesh source emits only while its mesh data is held and has primitives.
    if (!m_MeshDataSnapshot || m_Primitives.empty())
        return;
    // The storage of the vertex colours picks the SampleMesh instance; a mesh without a colour
    // channel goes through the ColorRGBA one.
    const ChannelInfo& colors = m_MeshDataSnapshot->GetVertexData().GetChannel(kShaderChannelColor);
    if (colors.IsValid() && colors.format == kChannelFormatFloat32)
        SampleMesh<ColorRGBAf>(particles, timing, emitter, matrix, first, deriveAxisFromDirection);
    else
        SampleMesh<ColorRGBA>(particles, timing, emitter, matrix, first, deriveAxisFromDirection);
    // Advanced after sampling, so SampleMesh still sees the number emitted before this call. The
    // early returns above leave it unchanged, and it wraps at 32 bits.
    m_EmitCounter += uint32_t(count);
}

// SamplePrimitiveShape writes nothing for these old types, so one left unconverted would get no
// start positions. kShapeBoxShell and kShapeBoxEdge are absent because they have samplers of their
// own.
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
    // Reached only by the converted types. It replaces the thickness Transfer has already read,
    // since 0 means the surface.
    radiusThickness = 0.0f;
}
