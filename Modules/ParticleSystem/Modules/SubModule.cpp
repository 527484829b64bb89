#include "Modules/ParticleSystem/Modules/SubModule.h"
#include "Modules/ParticleSystem/ParticleSystem.h"

namespace
{
ParticleSystem* SubEmitterSystem(const SubEmitterEntry& entry)
{
    Object* object = Object::IDToPointer(entry.systemInstanceID);
    return object && object->GetType() == ParticleSystem::GetClassType() ? static_cast<ParticleSystem*>(object) : nullptr;
}
} // namespace

SubModule::SubModule(MemLabelId label) : ParticleSystemModule(false), m_Entries(label)
{
}

void SubModule::Reset()
{
    SetEnabled(false);
    m_Entries.clear();
}

void SubModule::AddSubEmitter(const ParticleSystem& system, int32_t trigger, int32_t inheritFlags, float probability)
{
    m_Entries.push_back(SubEmitterEntry{system.GetInstanceID(), trigger, inheritFlags, probability});
}

int32_t SubModule::GetSubEmitterSystems(dynamic_array<ParticleSystem*>& out) const
{
    int32_t count = 0;
    for (const SubEmitterEntry& entry : m_Entries)
    {
        if (ParticleSystem* system = SubEmitterSystem(entry))
        {
            out.push_back(system);
            ++count;
        }
    }
    return count;
}

void SubModule::GatherSubEmitters(ParticleSystemUpdateData& data) const
{
    for (int32_t type = kSubEmitterBirth; type <= kSubEmitterManual; ++type)
    {
        for (const SubEmitterEntry& entry : m_Entries)
        {
            ParticleSystem* system = entry.trigger == type ? SubEmitterSystem(entry) : nullptr;
            if (!system)
                continue;
            data.subEmitters.push_back(ParticleSubEmitterJobEntry{type, system, nullptr, entry.inheritFlags, entry.probability});
            ++data.triggerEntryCounts[type];
        }
    }
}
