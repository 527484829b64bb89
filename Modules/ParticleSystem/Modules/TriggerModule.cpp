#include "Modules/ParticleSystem/Modules/TriggerModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ParticlePhysicsBlocks.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticlePhysics2D.h"

namespace
{
// The 2D collider class, known to this module by name only.
const Type* Collider2DType()
{
    static uint32_t generation = ~0u;
    static const Type* type = nullptr;
    if (generation != GetTypeGeneration())
    {
        type = FindTypeByNameGlobal("Collider2D");
        generation = GetTypeGeneration();
    }
    return type;
}

bool TestBit(const ParticleSystemParticles::BitArray& bits, size_t i)
{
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
} // namespace

TriggerModule::TriggerModule(MemLabelId) : ParticleSystemModule(false)
{
}

void TriggerModule::Reset()
{
    SetEnabled(false);
}

void TriggerModule::PrepareColliders()
{
    m_Physics2D = GetIPhysics2D();
    m_ColliderCount = 0;
    const Type* colliderType = Collider2DType();
    if (!m_Physics2D || !colliderType)
        return;
    for (int32_t id : shapeIDs)
    {
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        const GameObject* gameObject = object && object->Is<Component>() ? static_cast<Component*>(object)->GetGameObjectPtr() : nullptr;
        if (Component* collider = gameObject ? gameObject->QueryComponentByType(colliderType) : nullptr)
            m_Colliders[m_ColliderCount++] = collider;
    }
}

void TriggerModule::Update(ParticleStepContext& context, size_t from, size_t to, float step)
{
    ParticleSystemParticles& p = context.particles;
    to = std::min(to, static_cast<size_t>(p.count));
    if (!m_Physics2D || m_ColliderCount == 0 || to <= from)
        return;
    p.SetUsesInsideBits(true);
    dynamic_array<ParticleTriggerBlock2D> blocks(kMemTempAlloc);
    blocks.resize_uninitialized(ParticleBlockCount(from, to));
    BuildParticleCollisionBlocks(context, from, to, step, &blocks[0].particles, sizeof(ParticleTriggerBlock2D));
    for (ParticleTriggerBlock2D& block : blocks)
        std::fill(block.inside, block.inside + 4, 0u);
    m_Physics2D->FindParticlesInside(blocks.data(), blocks.size(), m_Colliders, m_ColliderCount);
    for (size_t i = from; i < to; ++i)
    {
        const bool inside = blocks[(i - from) / 4].inside[(i - from) % 4] != 0;
        const bool wasInside = TestBit(p.insideBits, i);
        const int32_t index = static_cast<int32_t>(i);
        p.triggerLists[inside ? kParticleTriggerInside : kParticleTriggerOutside].push_back(index);
        if (inside != wasInside)
            p.triggerLists[inside ? kParticleTriggerEnter : kParticleTriggerExit].push_back(index);
        SetBit(p.insideBits, i, inside);
    }
}
