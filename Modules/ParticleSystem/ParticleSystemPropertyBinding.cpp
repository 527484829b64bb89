/*
 * Serves animation reads and writes of particle properties through a sorted table of hashed names.
 * The constructor gathers the entries from the module objects, sorts them by key and builds a
 * bucket index, and Find depends on all three steps. A name becomes a key in GenerateBinding,
 * BindValue stores that key in the curve target, and the float accessors look it up again on each
 * call before passing the work to the entry's owner. Registration and shutdown manage the one
 * global binding pointer.
 */
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"

namespace
{
// The top byte of a key, ordered as the signed keys are.
uint32_t KeyBucket(int32_t key)
{
    // Flipping the top bit puts negative keys first: the lowest int32 gives bucket 0, key -1 gives
    // 0xFF ^ 0x80 = 127 and key 0 gives 128.
    return (uint32_t(key) >> 24) ^ 0x80u;
}

const char kPropertyBindingSource[] = "Modules/ParticleSystem/ParticleSystemPropertyBinding";
ParticleSystemPropertyBinding* gParticleSystemPropertyBinding = nullptr;

// The animated system; null for another object. The module objects wait for
// its pending update before they write; reads do not wait.
ParticleSystem* AnimatedSystem(const BoundCurveTarget& bind)
{
    // The type test must come before the static_cast, which checks nothing by itself.
    Object* target = bind.m_TargetObject;
    if (!target || !target->Is<ParticleSystem>())
        return nullptr;
    return static_cast<ParticleSystem*>(target);
}
} // namespace

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding() : m_Table(kMemParticles), m_Keys(kMemParticles)
{
    const IParticleSystemModulePropertyBindings* const* modules = GetParticleModulePropertyBindings();
    for (int32_t i = 0; i < kParticleModulePropertyBindingCount; ++i)
        modules[i]->AddBindings(m_Table);
    // The sort must precede the copy into m_Keys, because Find uses a position in m_Keys as the
    // index into m_Table.
    std::sort(m_Table.begin(), m_Table.end(),
              [](const ParticleSystemPropertyEntry& a, const ParticleSystemPropertyEntry& b) { return a.key < b.key; });
    m_Keys.reserve(m_Table.size());
    for (const ParticleSystemPropertyEntry& entry : m_Table)
        m_Keys.push_back(entry.key);
    // Bucket b starts at the first key whose top byte, in signed order, is b or more.
    size_t next = 0;
    // The loop runs one past the last bucket. No key reaches bucket 256, so that slot holds the
    // key count and Find can read bucket + 1 even for bucket 255. An empty bucket starts where the
    // next one does.
    for (uint32_t bucket = 0; bucket <= kKeyBuckets; ++bucket)
    {
        while (next < m_Keys.size() && KeyBucket(m_Keys[next]) < bucket)
            ++next;
        // The 16-bit starts hold positions up to 65535, which bounds the size of the table.
        m_BucketStart[bucket] = uint16_t(next);
    }
}

ParticleSystemPropertyBinding::~ParticleSystemPropertyBinding() = default;

const ParticleSystemPropertyEntry* ParticleSystemPropertyBinding::Find(int32_t key) const
{
    // The binary search runs over the keys of the key's top byte only, found
    // in one step, and halves without branches.
    const uint32_t bucket = KeyBucket(key);
    const int32_t* keys = m_Keys.data();
    const int32_t* first = keys + m_BucketStart[bucket];
    size_t length = size_t(m_BucketStart[bucket + 1] - m_BucketStart[bucket]);
    if (length == 0)
        return nullptr;
    while (length > 1)
    {
        const size_t half = length / 2;
        // For keys 10, 20, 30 and a search for 30, half is 1 twice: 10 < 30 moves to 20, 20 < 30
        // moves to 30, and length is 1. It never reaches 0, so first stays inside the bucket.
        first += size_t(first[half - 1] < key) * half;
        length -= half;
    }
    // The search always ends on some candidate, so a missing key shows only in this comparison.
    return *first == key ? &m_Table[size_t(first - keys)] : nullptr;
}

float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurveTarget& bind) const
{
    const ParticleSystemPropertyEntry* entry = Find(int32_t(bind.GetTargetIndex()));
    ParticleSystem* system = entry ? AnimatedSystem(bind) : nullptr;
    return system ? entry->owner->GetValue(*system, entry->index) : 0.0f;
}

void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurveTarget& bind, float value) const
{
    const ParticleSystemPropertyEntry* entry = Find(int32_t(bind.GetTargetIndex()));
    if (ParticleSystem* system = entry ? AnimatedSystem(bind) : nullptr)
        entry->owner->SetValue(*system, entry->index, value);
}

void ParticleSystemPropertyBinding::SetPPtrValue(const BoundCurveTarget&, int32_t) const
{
}

int32_t ParticleSystemPropertyBinding::GetPPtrValue(const BoundCurveTarget&) const
{
    return 0;
}

bool ParticleSystemPropertyBinding::GenerateBinding(const core::string& attribute, bool isPPtrCurve, GenericBinding& out) const
{
    const uint32_t key = ComputeAnimationPathHash(attribute);
    // No particle property is an object reference.
    if (isPPtrCurve || !Find(int32_t(key)))
        return false;
    out.attribute = key;
    return true;
}

const Type* ParticleSystemPropertyBinding::BindValue(Object&, const GenericBinding& binding, BoundCurveTarget& out) const
{
    const ParticleSystemPropertyEntry* entry = binding.isPPtrCurve ? nullptr : Find(int32_t(binding.attribute));
    if (!entry)
        return nullptr;
    // The target keeps the key, not a table position, which is why the accessors call Find again.
    out.SetTargetIndex(binding.attribute);
    return GetMessageParameterType(entry->valueType == kAnimationBindBool ? kMessageParameterBool : kMessageParameterFloat);
}

core::string ParticleSystemPropertyBinding::GetPropertyPathName(const GenericBinding&) const
{
    return core::string(kMemString);
}

core::string ParticleSystemPropertyBinding::GetCurveAttributeName(const GenericBinding&) const
{
    return core::string(kMemString);
}

void ParticleSystemPropertyBinding::CollectNames(dynamic_array<core::string>& names) const
{
    // These names follow module order, so their positions do not match the key-sorted m_Table.
    const IParticleSystemModulePropertyBindings* const* modules = GetParticleModulePropertyBindings();
    for (int32_t i = 0; i < kParticleModulePropertyBindingCount; ++i)
        modules[i]->AppendNames(names);
}

void RegisterParticleSystemAnimationBinding()
{
    // The function passes its own address, and shutdown cancels the wait with the same address, so
    // the two must stay matched.
    RegisterClassAnimationBinding(&RegisterParticleSystemAnimationBinding, gParticleSystemPropertyBinding, ParticleSystem::GetClassType(), kParticleSystemBindingKind,
                                  kPropertyBindingSource, __LINE__, [](ParticleSystemPropertyBinding&) {});
}

void DestroyParticleSystemAnimationBinding()
{
    CancelAnimationModuleWait(&RegisterParticleSystemAnimationBinding);
    DeleteAnimationBinding(gParticleSystemPropertyBinding);
}

ParticleSystemPropertyBinding* GetParticleSystemAnimationBinding()
{
    return gParticleSystemPropertyBinding;
}
