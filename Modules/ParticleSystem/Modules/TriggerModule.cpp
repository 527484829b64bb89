/*
 * Decides whether particles are inside the listed colliders and kills or reports them accordingly.
 * PrepareColliders turns the shape references into collider pointers on the main thread; Update
 * later reads them from the update record, asks the 3D and 2D physics and applies the four
 * actions. Entering and leaving are found by comparing this step's result with the inside bits
 * stored with the particles, so those bits are rewritten only after both were handled.
 * ReportParticle fills the lists and starts the trigger sub-emitters for the tested particles.
 */
#include "Modules/ParticleSystem/Modules/TriggerModule.h"
#include <algorithm>
#include <bit>
#include <cassert>
#include "Modules/ParticleSystem/Modules/ParticlePhysicsBlocks.h"
#include "Modules/ParticleSystem/Modules/ParticleScratchArray.h"
#include "Modules/ParticleSystem/ParticleSubEmitters.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Modules/ParticleSystem/Modules/SubModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticlePhysics2D.h"
#include "Runtime/Modules/PhysicsRaycast.h"
#include "Runtime/Threads/CurrentThread.h"

namespace TriggerModuleDetail
{
// Above 100, so the particle is gone at the next step and never drawn again.
const float kTriggerDeadAge = std::bit_cast<float>(0x42C80001u);

// A collider class, known to this module by name only (the physics modules
// register them).
class ColliderClass
{
public:
    explicit ColliderClass(const char* name) : m_Name(name) {}
    const Type* Get()
    {
        // The lookup by name is repeated only when the type generation changes. A null result is
        // kept the same way, so an unregistered class costs one search per generation.
        if (m_Generation != GetTypeGeneration())
        {
            m_Type = FindTypeByNameGlobal(m_Name);
            m_Generation = GetTypeGeneration();
        }
        return m_Type;
    }

private:
    // Not copied: the string must outlive the object, as the literals below do.
    const char* m_Name;
    uint32_t m_Generation = ~0u;
    const Type* m_Type = nullptr;
};
// Shared by all trigger modules, and Get writes to them without a lock, so calls belong on the
// main thread.
ColliderClass gCollider3D("Collider");
ColliderClass gCollider2D("Collider2D");

bool TestBit(const ParticleSystemParticles::BitArray& bits, size_t i)
{
    // Particle 37 is bit 5 of word 1. A particle beyond the array counts as not having been
    // inside.
    return i / 32 < bits.size() && (bits[i / 32] & (1u << (i % 32))) != 0;
}

void SetBit(ParticleSystemParticles::BitArray& bits, size_t i, bool on)
{
    if (i / 32 >= bits.size())
        return;
    if (on)
        bits[i / 32] |= 1u << (i % 32);
    else
        bits[i / 32] &= ~(1u << (i % 32));
}

// Passed for killed particles, which start sub-emitters but enter no list.
constexpr int32_t kNoTriggerList = -1;

// Lists the particle when a list is given, then starts the trigger
// sub-emitters at its normalized age (1 once killed).
void ReportParticle(ParticleStepContext& context, int32_t list, size_t i)
{
    ParticleSystemParticles& p = context.particles;
    if (list != kNoTriggerList)
        p.triggerLists[list].push_back(int32_t(i));
    const ParticleSystemUpdateData* data = context.update;
    if (!data || !context.time)
        return;
    const int32_t count = data->triggerEntryCounts[kSubEmitterTrigger];
    if (count <= 0)
        return;
    // A killed particle's age lies just above 100, so the clamp brings it to exactly 1.
    const float a = std::clamp(p.agePercent[i] * 0.01f, 0.0f, 1.0f);
    for (int32_t s = 0; s < count; ++s)
    {
        ParticleEmissionState state;
        SeedParticleRandom(state.random, context.state.emissionState.random.x + p.randomSeed[i]);
        // Previous and current age are the same, as this is a single event rather than a span. At
        // age 50 with a start lifetime of 4 s, a is 0.5 and the time 2 s.
        TriggerSubEmitter(state, *data, p, kSubEmitterTrigger, size_t(s), i, 0.0f, a / p.invStartLifetime[i], a, a, 0.0f, *context.time);
    }
}

// Describes each particle as a sweep from where it was one step ago to where it is, with a radius.
// The blocks start uninitialized and their result fields are not set here; the caller zeroes them
// before the query.
template <class Block>
void FillTriggerBlocks(const ParticleStepContext& context, size_t from, size_t to, const float (&stepTimes)[4], float radiusFactor,
                       dynamic_array<Block>& blocks)
{
    const ParticleSystemParticles& p = context.particles;
    blocks.resize_uninitialized(ParticleBlockCount(from, to));
    FillParticleLaneBlocks(blocks.data(), from, to, ParticleSimulationToWorld(context), [&](size_t i, size_t lane) {
        const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
        return ParticleLaneValues{position - ParticleMotion(p, i) * stepTimes[lane], position, ParticleCollisionSize(p, i) * radiusFactor};
    });
}
} // namespace TriggerModuleDetail

using namespace TriggerModuleDetail;

TriggerModule::TriggerModule(MemLabelId) : ParticleSystemModule(false)
{
    Reset();
}

void TriggerModule::Reset()
{
    SetEnabled(false);
    inside = kParticleTriggerKill;
    outside = kParticleTriggerIgnore;
    enter = kParticleTriggerIgnore;
    exit = kParticleTriggerIgnore;
    radiusScale = 1.0f;
}

void TriggerModule::PrepareColliders(ParticleSystemUpdateData& data) const
{
    // The object map is the main thread's.
    assert(GetMainThreadID() == ThreadId() || IsMainThread());
    ParticleTriggerColliders& found = data.triggerColliders;
    // Starts from an empty record, so colliders found by an earlier call do not linger.
    found = ParticleTriggerColliders();
    found.raycast = GetPhysicsRaycast();
    found.physics2D = GetIPhysics2D();
    const Type* collider3D = gCollider3D.Get();
    const Type* collider2D = gCollider2D.Get();
    for (const ShapeObjectReference<kTriggerShapeReference>& shape : m_CollisionShapes)
    {
        Object* object = shape.instanceID != 0 ? Object::IDToPointer(shape.instanceID) : nullptr;
        // A reference may name any component; its game object is what gets searched.
        const GameObject* gameObject = object && object->Is<Component>() ? static_cast<Component*>(object)->GetGameObjectPtr() : nullptr;
        if (!gameObject)
            continue;
        // The first collider of either kind on the game object, whatever follows it.
        for (int32_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Component& component = gameObject->GetComponentAtIndex(c);
            // The class pointer is null while no such class is registered, and that kind is then
            // passed over.
            if (collider3D && component.IsDerivedFrom(collider3D))
            {
                // The 3D collider class derives from Component alone, first in line.
                found.colliders3D[found.count3D++] = reinterpret_cast<Collider*>(&component);
                break;
            }
            if (collider2D && component.IsDerivedFrom(collider2D))
            {
                found.colliders2D[found.count2D++] = &component;
                break;
            }
        }
    }
}

void TriggerModule::Update(ParticleStepContext& context, size_t from, size_t to, const float (&stepTimes)[4]) const
{
    ParticleSystemParticles& p = context.particles;
    // Cleared ahead of the early return, so a step with no work leaves no old entries in these two
    // lists.
    p.triggerLists[kParticleTriggerInside].clear();
    p.triggerLists[kParticleTriggerOutside].clear();
    to = std::min(to, size_t(std::max(p.count, 0)));
    if (from >= to || (inside == kParticleTriggerIgnore && outside == kParticleTriggerIgnore && enter == kParticleTriggerIgnore &&
                       exit == kParticleTriggerIgnore))
        return;
    // Only these actions compare with the previous step. Killing on enter needs no bits, since it
    // applies to each particle inside now.
    const bool keepsBits = enter == kParticleTriggerCallback || exit == kParticleTriggerKill || exit == kParticleTriggerCallback;
    p.SetUsesInsideBits(keepsBits);
    static const ParticleTriggerColliders kNoColliders;
    const ParticleTriggerColliders& colliders = context.update ? context.update->triggerColliders : kNoColliders;

    if (colliders.count3D == 0 && colliders.count2D == 0)
    {
        // Nothing to be inside of: every particle that was inside has left.
        for (size_t k = 0; k < to && keepsBits; ++k)
        {
            if (!TestBit(p.insideBits, k))
                continue;
            if (exit == kParticleTriggerKill)
                p.agePercent[k] = kTriggerDeadAge;
            else if (exit == kParticleTriggerCallback)
                p.triggerLists[kParticleTriggerExit].push_back(int32_t(k));
        }
        // Clearing the bits makes a particle leave only once; the next step finds none set.
        std::fill(p.insideBits.begin(), p.insideBits.end(), 0u);
        return;
    }

    const size_t n = to - from;
    // Halves the size, which is a diameter: size 2 at scale 1 gives radius 1.
    const float radiusFactor = radiusScale * 0.5f;
    ParticleScratchArray<uint8_t> insideNow(n);
    // If colliders exist but their physics interface is null, the zeros stay and the particles
    // count as outside.
    std::fill(insideNow.data(), insideNow.data() + n, uint8_t(0));
    if (colliders.count3D > 0 && colliders.raycast)
    {
        dynamic_array<ParticleTriggerLaneGroup> groups(kMemTempAlloc);
        FillTriggerBlocks(context, from, to, stepTimes, radiusFactor, groups);
        for (ParticleTriggerLaneGroup& group : groups)
            std::fill(group.touches, group.touches + 4, 0);
        colliders.raycast->TestParticleTriggers(ParticleLaneGroups<ParticleTriggerLaneGroup>{groups.data(), groups.size()}, colliders.colliders3D,
                                                colliders.count3D);
        // k is relative to from, as the groups are: k = 6 is lane 2 of group 1. Results are or-ed,
        // so touching a collider of either kind is enough.
        for (size_t k = 0; k < n; ++k)
            insideNow[k] |= groups[k / 4].touches[k % 4] != 0 ? 1 : 0;
    }
    if (colliders.count2D > 0 && colliders.physics2D)
    {
        dynamic_array<ParticleTriggerBlock2D> blocks(kMemTempAlloc);
        FillTriggerBlocks(context, from, to, stepTimes, radiusFactor, blocks);
        for (ParticleTriggerBlock2D& block : blocks)
            std::fill(block.inside, block.inside + 4, 0u);
        colliders.physics2D->FindParticlesInside(blocks.data(), blocks.size(), colliders.colliders2D, int32_t(colliders.count2D));
        for (size_t k = 0; k < n; ++k)
            insideNow[k] |= blocks[k / 4].inside[k % 4] != 0 ? 1 : 0;
    }

    // The callbacks, each one pass in particle order.
    const auto isInside = [&](size_t i) { return insideNow[i - from] != 0; };
    if (inside == kParticleTriggerCallback)
        for (size_t i = from; i < to; ++i)
            if (isInside(i))
                ReportParticle(context, kParticleTriggerInside, i);
    if (outside == kParticleTriggerCallback)
        for (size_t i = from; i < to; ++i)
            if (!isInside(i))
                ReportParticle(context, kParticleTriggerOutside, i);
    // The bits still hold the previous step here: inside now with a clear bit means the particle
    // has just entered.
    if (enter == kParticleTriggerCallback)
        for (size_t i = from; i < to; ++i)
            if (isInside(i) && !TestBit(p.insideBits, i))
                ReportParticle(context, kParticleTriggerEnter, i);
    if (exit == kParticleTriggerCallback || exit == kParticleTriggerKill)
    {
        for (size_t i = from; i < to; ++i)
        {
            if (isInside(i) || !TestBit(p.insideBits, i))
                continue;
            if (exit == kParticleTriggerCallback)
            {
                ReportParticle(context, kParticleTriggerExit, i);
                continue;
            }
            // The age is set before the report so that the sub-emitters see a normalized age of 1.
            p.agePercent[i] = kTriggerDeadAge;
            ReportParticle(context, kNoTriggerList, i);
        }
    }
    // Has to come after the enter and exit passes, which would otherwise compare this step with
    // itself.
    if (keepsBits)
        for (size_t i = from; i < to; ++i)
            SetBit(p.insideBits, i, isInside(i));

    // "enter" kills as "inside" does: every particle inside now.
    const bool killInside = inside == kParticleTriggerKill || enter == kParticleTriggerKill;
    const bool killOutside = outside == kParticleTriggerKill;
    if (!killInside && !killOutside)
        return;
    // The first pass takes the particles inside, the second those outside, so no particle is
    // handled by both.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool kills = pass == 0 ? killInside : killOutside;
        for (size_t i = from; i < to && kills; ++i)
        {
            if (isInside(i) != (pass == 0))
                continue;
            p.agePercent[i] = kTriggerDeadAge;
            ReportParticle(context, kNoTriggerList, i);
        }
    }
}
