/*
 * Chooses the wind zones and force fields that act on a particle system and runs their kernels on
 * its particles. GatherForces turns each chosen source into an entry of the update data, and for a
 * force field the entry holds a counted reference to the parameter block. UpdateEntries then works
 * from those entries alone, without going back to the scene objects. ReleaseForceFields has to
 * follow once the entries are no longer needed, to give the references back.
 */
#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_set>
#include "Modules/ParticleSystem/Modules/ExternalForcesKernels.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemUtilities.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/Math/BoundsOverlap.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/WindZones.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Has to pass before FieldLayerBit or AddForceField is called, since both use the owning object
// without testing it for null.
bool FieldActs(const ParticleForceFieldSource& field)
{
    const Component& component = field.GetForceFieldComponent();
    const GameObject* owner = component.GetGameObjectPtr();
    return owner && owner->IsActive() && component.GetEnabled();
}

uint32_t FieldLayerBit(const ParticleForceFieldSource& field)
{
    // The mask keeps the shift below 32, where it is defined.
    return 1u << (field.GetForceFieldComponent().GetGameObjectPtr()->GetLayer() & 31u);
}

// The voxels of the field's texture, read once per texture reference. When
// the pixels cannot be read the cache is left empty with a size of 0, which
// turns the field's vector-field force off.
void RefreshVectorFieldCache(ForceFieldParameters& block)
{
    // Recorded before any of the early returns, so a texture that cannot be read is not tried
    // again at each gather, only when the reference changes.
    block.cachedTextureInstanceID = block.vectorFieldInstanceID;
    block.texels.clear();
    block.cacheWidth = block.cacheHeight = block.cacheDepth = 0;
    Object* object = ResolvePPtrInstanceID(block.vectorFieldInstanceID);
    Texture3D* texture = object && object->Is<Texture3D>() ? static_cast<Texture3D*>(object) : nullptr;
    if (!texture)
        return;
    // Widened to 64 bits so that the voxel count can be compared with the 32-bit limit instead of
    // wrapping before the test.
    const int64_t width = texture->GetDataWidth(), height = texture->GetDataHeight(), depth = texture->GetDepth();
    if (width <= 0 || height <= 0 || depth <= 0)
        return;
    // The kernels index voxels in 32 bits.
    const int64_t count = width * height * depth;
    if (count > int64_t(INT32_MAX))
        return;
    // The pixels go to temporary memory first; if reading them fails, texels is still empty.
    dynamic_array<ColorRGBAf> pixels(kMemTempAlloc);
    pixels.resize_uninitialized(size_t(count));
    if (!texture->GetPixels(pixels.data(), 0))
        return;
    block.texels.resize_uninitialized(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        block.texels[size_t(i)] = Vector4f(pixels[size_t(i)].r, pixels[size_t(i)].g, pixels[size_t(i)].b, pixels[size_t(i)].a);
    // Set only once the texels are filled, so a size above 0 means there is data for it.
    block.cacheWidth = int32_t(width);
    block.cacheHeight = int32_t(height);
    block.cacheDepth = int32_t(depth);
}

Vector3f Translation(const Matrix4x4f& m)
{
    return Vector3f(m.Get(0, 3), m.Get(1, 3), m.Get(2, 3));
}
} // namespace

ExternalForcesModule::ExternalForcesModule(MemLabelId label)
    : ParticleSystemModule(false), multiplierCurve(label), influenceFilter(kInfluenceLayerMask), influenceList(label)
{
    Reset();
}

void ExternalForcesModule::Reset()
{
    // The defaults are a disabled module with a constant multiplier of 1 and a filter by layer
    // that lets every layer through.
    SetEnabled(false);
    multiplierCurve.Reset(kMinMaxCurveScalar, 1.0f);
    multiplierCurve.SetMinScalar(1.0f);
    influenceFilter = kInfluenceLayerMask;
    influenceMask.m_Bits = 0xFFFFFFFFu;
    influenceList.clear();
}

// Three cosines of different pace are added and scaled by 0.333, so the pulse stays between about
// -1 and 1 and takes long to repeat. At time 0 each cosine is 1: a main of 2 and a magnitude of
// 0.5 give 2 * (1 + 0.999 * 0.5), about 3.
float ExternalForcesModule::WindStrength(float windTime, float main, float pulseMagnitude, float pulseFrequency)
{
    const float a = (windTime * 3.1415927f) * pulseFrequency;
    return main * (1.0f + ((std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f) * pulseMagnitude);
}

// Appends to data.forceFields without clearing it. Wind zones come first, then fields taken by
// layer, then listed ones, and UpdateEntries applies them in that order.
void ExternalForcesModule::GatherForces(ParticleSystemUpdateData& data) const
{
    const IWind* wind = GetWindManager();
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the time is 0, and the wind pulses stand still.
    data.forceFieldTime = time ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    if (data.forceFields.capacity() < influenceList.size())
        data.forceFields.reserve(influenceList.size());

    const uint32_t mask = influenceMask.m_Bits;
    // Wind zones are reached only through the layer mask, so a filter set to the list alone takes
    // none.
    if (influenceFilter != kInfluenceList && mask != 0)
    {
        // Gives the loop an empty list to walk when there is no wind manager.
        static const WindZoneList kNoZones;
        for (const WindZoneQueries& zone : wind ? wind->GetWindZones() : kNoZones)
        {
            if ((zone.GetLayerBit() & mask) == 0 || !zone.IsActiveAndEnabled())
                continue;
            ParticleForceFieldEntry& entry = data.forceFields.emplace_back();
            entry.localToWorld = zone.GetLocalToWorldMatrix();
            // -1 marks a wind zone; for a force field kind holds the shape. UpdateEntries and
            // ReleaseForceFields both branch on it.
            entry.kind = -1;
            entry.windMode = zone.GetMode();
            entry.windRadius = zone.GetRadius();
            // The pulse is worked out once here, so each particle updated from this entry sees the
            // same strength.
            entry.windStrength = WindStrength(data.forceFieldTime, zone.GetWindMain(), zone.GetWindPulseMagnitude(), zone.GetWindPulseFrequency());
        }
        if (const dynamic_array<void*>* fields = GetForceFieldList())
            for (void* registered : *fields)
            {
                ParticleForceFieldSource& field = *static_cast<ParticleForceFieldSource*>(registered);
                if (FieldActs(field) && (FieldLayerBit(field) & mask) != 0)
                    AddForceField(field, data);
            }
    }
    if (influenceFilter == kInfluenceLayerMask)
        return;

    // Listed fields, each once; under mask-and-list those the mask took are
    // not taken again.
    std::unordered_set<ParticleForceFieldSource*> listed;
    // The set only detects repeats, as its own order is unspecified. This array keeps the order of
    // the list, which matters because each field acts on the velocity left by the one before.
    dynamic_array<ParticleForceFieldSource*> order(kMemTempAlloc);
    for (const ParticleForceFieldReference& reference : influenceList)
    {
        // A reference that resolves to nothing, or to an object of another kind, comes out of the
        // cast as null and is skipped.
        Object* object = ResolvePPtrInstanceID(reference.instanceID);
        ParticleForceFieldSource* field = dynamic_cast<ParticleForceFieldSource*>(object);
        if (!field || !FieldActs(*field))
            continue;
        if (influenceFilter == kInfluenceLayerMaskAndList && (FieldLayerBit(*field) & mask) != 0)
            continue;
        // insert reports false for a field seen before, so a list of A, B, A adds A and B.
        if (listed.insert(field).second)
            order.push_back(field);
    }
    for (ParticleForceFieldSource* field : order)
        AddForceField(*field, data);
}

void ExternalForcesModule::AddForceField(ParticleForceFieldSource& field, ParticleSystemUpdateData& data) const
{
    // A reference to the field's own pointer, so that a block replaced below is also the one the
    // field keeps.
    ForceFieldParameters*& held = field.GetForceFieldParameters();
    if (!held)
        return;
    if (held->cachedTextureInstanceID != held->vectorFieldInstanceID)
    {
        // Entries gathered earlier may still refer to this block, so the field gets one of its own
        // before the cache is rewritten.
        held = ForceFieldParameters::MakeUnique(held);
        RefreshVectorFieldCache(*held);
    }
    ParticleForceFieldEntry& entry = data.forceFields.emplace_back();
    const GameObject& owner = *field.GetForceFieldComponent().GetGameObjectPtr();
    Transform* transform = static_cast<Transform*>(owner.QueryComponentByType(Transform::GetClassType()));
    if (transform)
        entry.localToWorld = transform->GetLocalToWorldMatrix();
    else
        entry.localToWorld.SetIdentity();
    entry.kind = int16_t(held->shape);
    entry.parameters = held;
    // The entry's own reference, given back in ReleaseForceFields. Relaxed order is enough for the
    // increment, because the field already holds the block.
    held->refCount.fetch_add(1, std::memory_order_relaxed);
}

// Entry positions are in world space and are tested against bounds, so bounds must be in world
// space too. The kernels get everything in simulation space.
void ExternalForcesModule::UpdateEntries(const dynamic_array<ParticleForceFieldEntry>& entries, const ParticleSystemReadOnlyState& settings,
                                         const ParticleSystemState& state, const AABB& bounds, ParticleSystemParticles& particles,
                                         size_t first, size_t end, const float dt[4]) const
{
    // A multiplier scalar of 0 or less turns the whole module off, wind included.
    if (multiplierCurve.GetScalar() <= 0.0f || entries.empty() || first >= end)
        return;
    // Particles simulated in world space need no conversion, so both matrices stay the identity
    // and the code below serves both cases.
    const bool world = settings.moveWithTransform == kParticleSimulationWorld;
    Matrix4x4f worldToLocal, localToWorld;
    worldToLocal.SetIdentity();
    localToWorld.SetIdentity();
    if (!world)
    {
        worldToLocal = state.worldToLocal;
        localToWorld = state.localToWorld;
    }
    // The linear part alone, for directions, which must not pick up a translation.
    Matrix3x3f worldToLocal3;
    worldToLocal3.FromMatrix4x4(worldToLocal);

    for (const ParticleForceFieldEntry& entry : entries)
    {
        const Vector3f position = Translation(entry.localToWorld);
        if (entry.kind == -1)
        {
            // dt is folded into the strength here because the wind kernels do not take it.
            const float strength[4] = {dt[0] * entry.windStrength, dt[1] * entry.windStrength, dt[2] * entry.windStrength,
                                       dt[3] * entry.windStrength};
            // The third column of the matrix is the zone's z axis in world space, the way a
            // directional wind blows.
            const Vector3f axisZ(entry.localToWorld.Get(0, 2), entry.localToWorld.Get(1, 2), entry.localToWorld.Get(2, 2));
            if (entry.windMode == 0)
                ApplyWindZoneDirectional(particles, first, end, worldToLocal3.MultiplyVector3(axisZ), strength, multiplierCurve);
            else if (entry.windMode == 1 && SphereOverlapsAABB(Sphere(position, entry.windRadius), bounds))
                ApplyWindZoneSpherical(particles, first, end, worldToLocal.MultiplyPoint3(position), strength, multiplierCurve,
                                       entry.windRadius);
            continue;
        }
        // kind indexes the kernel table below, so a value outside 0 to 3 must not get past this
        // point.
        if (entry.kind < 0 || entry.kind > 3 || !entry.parameters)
            continue;
        Matrix4x4f fieldFromWorld;
        // A matrix without an inverse, such as one with a scale of 0, is replaced by zeros, which
        // puts each particle at the field's centre.
        if (!InvertAffineMatrix(entry.localToWorld, fieldFromWorld))
            for (float& value : fieldFromWorld.m_Data)
                value = 0.0f;
        Matrix4x4f simulationToField = fieldFromWorld, fieldToLocal = worldToLocal;
        // The product is written to the first argument. Read from right to left, a position goes
        // from simulation space to world and then to the field; the second product goes the other
        // way.
        MultiplyMatrices4x4(simulationToField, localToWorld);
        MultiplyMatrices4x4(fieldToLocal, entry.localToWorld);
        Matrix3x3f fieldToSimulation;
        fieldToSimulation.FromMatrix4x4(fieldToLocal);
        const Vector3f scale = entry.localToWorld.GetLossyScale();
        // The range is in field space, so it is scaled by the largest axis: a range of 5 under a
        // scale of (1, -3, 2) gives 15. A field whose sphere misses the bounds is skipped.
        const float radius = entry.parameters->endRange * std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
        if (!SphereOverlapsAABB(Sphere(position, radius), bounds))
            continue;
        using Kernel = void (*)(ParticleSystemParticles&, size_t, size_t, const Matrix4x4f&, const Matrix3x3f&, const ForceFieldParameters&,
                                const float*, const MinMaxCurve&);
        // The order has to match the shape values that AddForceField stores in kind.
        static const Kernel kernels[4] = {ApplyForceFieldSphere, ApplyForceFieldHemisphere, ApplyForceFieldCylinder, ApplyForceFieldBox};
        kernels[entry.kind](particles, first, end, simulationToField, fieldToSimulation, *entry.parameters, dt, multiplierCurve);
    }
}

// Wind entries hold no reference and are passed over. Emptying the list afterwards leaves no entry
// pointing at a released block, and a second call finds nothing to release.
void ExternalForcesModule::ReleaseForceFields(dynamic_array<ParticleForceFieldEntry>& fields)
{
    for (ParticleForceFieldEntry& entry : fields)
        if (entry.kind != -1 && entry.parameters)
            entry.parameters->Release();
    fields.clear_dealloc();
}
