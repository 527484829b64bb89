#include "Runtime/Scripting/ManagedReference/ManagedReferencesRegistry.h"

ManagedReferencesRegistry::ManagedReferencesRegistry()
    : m_Objects(kMemSerialization),
      m_Pending(LabelledAllocator<std::pair<const int32_t, dynamic_array<ManagedReferenceAssignment>>>(kMemSerialization)),
      m_Ids(LabelledAllocator<std::pair<const ScriptingObjectPtr, int32_t>>(kMemSerialization))
{
}

int32_t ManagedReferencesRegistry::GetOrAddId(ScriptingObjectPtr object)
{
    const auto found = m_Ids.find(object);
    if (found != m_Ids.end())
        return found->second;
    const int32_t id = static_cast<int32_t>(m_Objects.size());
    m_Objects.push_back(object);
    m_Ids.emplace(object, id);
    return id;
}

void ManagedReferencesRegistry::AddPendingReference(int32_t id, const ManagedReferenceAssignment& target)
{
    if (id >= static_cast<int32_t>(m_Objects.size()))
        m_Objects.push_back(nullptr);
    auto found = m_Pending.find(id);
    if (found == m_Pending.end())
        found = m_Pending.emplace(id, dynamic_array<ManagedReferenceAssignment>(kMemSerialization)).first;
    found->second.push_back(target);
}

ScriptingObjectPtr ManagedReferencesRegistry::GetObject(int32_t id) const
{
    return id >= 0 && id < static_cast<int32_t>(m_Objects.size()) ? m_Objects[static_cast<size_t>(id)] : nullptr;
}

void ManagedReferencesRegistry::SetObject(int32_t id, ScriptingObjectPtr object)
{
    if (id >= 0 && id < static_cast<int32_t>(m_Objects.size()))
        m_Objects[static_cast<size_t>(id)] = object;
}

const dynamic_array<ManagedReferenceAssignment>* ManagedReferencesRegistry::FindPendingReferences(int32_t id) const
{
    const auto found = m_Pending.find(id);
    return found == m_Pending.end() ? nullptr : &found->second;
}
