#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Graphics/AnimationBindingStorage.h"

namespace
{
const char kPropertyBindingSource[] = "Modules/ParticleSystem/ParticleSystemPropertyBinding";
ParticleSystemPropertyBinding* gParticleSystemPropertyBinding = nullptr;

// The animated system, its pending update completed first; null for another object.
ParticleSystem* AnimatedSystem(const BoundCurve& bind)
{
    Object* target = bind.targetObject;
    if (!target || !target->Is<ParticleSystem>())
        return nullptr;
    ParticleSystem* system = static_cast<ParticleSystem*>(target);
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(*system, false);
    return system;
}
} // namespace

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding() : m_Table(kMemParticles)
{
    const IParticleSystemModulePropertyBindings* const* modules = GetParticleModulePropertyBindings();
    for (int32_t i = 0; i < kParticleModulePropertyBindingCount; ++i)
        modules[i]->AddBindings(m_Table);
    std::sort(m_Table.begin(), m_Table.end(),
              [](const ParticleSystemPropertyEntry& a, const ParticleSystemPropertyEntry& b) { return a.key < b.key; });
}

ParticleSystemPropertyBinding::~ParticleSystemPropertyBinding() = default;

const ParticleSystemPropertyEntry* ParticleSystemPropertyBinding::Find(int32_t key) const
{
    // Branch-free halving: the same few steps for every key of the table.
    const ParticleSystemPropertyEntry* first = m_Table.data();
    size_t length = m_Table.size();
    if (length == 0)
        return nullptr;
    while (length > 1)
    {
        const size_t half = length / 2;
        first = first[half - 1].key < key ? first + half : first;
        length -= half;
    }
    return first->key == key ? first : nullptr;
}

float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    const ParticleSystemPropertyEntry* entry = Find(int32_t(bind.bindIndex));
    ParticleSystem* system = entry ? AnimatedSystem(bind) : nullptr;
    return system ? entry->owner->GetValue(*system, entry->index) : 0.0f;
}

void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    const ParticleSystemPropertyEntry* entry = Find(int32_t(bind.bindIndex));
    if (ParticleSystem* system = entry ? AnimatedSystem(bind) : nullptr)
        entry->owner->SetValue(*system, entry->index, value);
}

void ParticleSystemPropertyBinding::SetObjectReferenceValue(const BoundCurve&, int32_t) const
{
}

int32_t ParticleSystemPropertyBinding::GetObjectReferenceValue(const BoundCurve&) const
{
    return 0;
}

bool ParticleSystemPropertyBinding::GenerateBinding(const char* path, bool isObjectReference, GenericBinding& outBinding) const
{
    if (!path)
        return false;
    const uint32_t key = ComputeAnimationPathHash(path);
    outBinding.pathHash = key;
    outBinding.bindIndex = key;
    outBinding.flags = 0;
    // No particle property is an object reference.
    return !isObjectReference && Find(int32_t(key)) != nullptr;
}

int32_t ParticleSystemPropertyBinding::GetBindingValueType(const GenericBinding& binding) const
{
    const ParticleSystemPropertyEntry* entry = Find(int32_t(binding.bindIndex));
    return entry ? entry->valueType : kAnimationBindFloat;
}

core::string ParticleSystemPropertyBinding::CurveAttributeToPropertyPath(const GenericBinding&) const
{
    return core::string(kMemString);
}

core::string ParticleSystemPropertyBinding::PropertyPathToCurveAttribute(const char*) const
{
    return core::string(kMemString);
}

void ParticleSystemPropertyBinding::CollectNames(dynamic_array<core::string>& names) const
{
    const IParticleSystemModulePropertyBindings* const* modules = GetParticleModulePropertyBindings();
    for (int32_t i = 0; i < kParticleModulePropertyBindingCount; ++i)
        modules[i]->AppendNames(names);
}

void RegisterParticleSystemAnimationBinding()
{
    RegisterClassAnimationBinding(gParticleSystemPropertyBinding, ParticleSystem::GetClassType(), kParticleSystemBindingKind,
                                  kPropertyBindingSource, __LINE__, [](ParticleSystemPropertyBinding&) {});
}

void DestroyParticleSystemAnimationBinding()
{
    DeleteAnimationBinding(gParticleSystemPropertyBinding);
}

ParticleSystemPropertyBinding* GetParticleSystemAnimationBinding()
{
    return gParticleSystemPropertyBinding;
}
