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

void SubModule::AddSubEmitter(const ParticleSystem& system, int32_t trigger)
{
    m_Entries.push_back(SubEmitterEntry{system.GetInstanceID(), trigger, 0, 1.0f});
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
    for (const SubEmitterEntry& entry : m_Entries)
    {
        if (ParticleSystem* system = SubEmitterSystem(entry))
            data.subEmitters.push_back(ParticleSubEmitterJobEntry{entry.trigger, system, nullptr});
    }
}
