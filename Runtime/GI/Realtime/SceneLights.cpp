/*
 * Keeps one conversion record per light, keyed by instance ID, and serves the set sorted by
 * content hash. The listener calls convert nothing: they mark the light's transform in the change
 * dispatch, and Update later collects the marked transforms, converts their lights in one batch
 * and merges the records through TakeRecord. Whatever alters the map raises m_Dirty, and GetLights
 * rebuilds the sorted array and its hash only then. Listener calls and Update go through
 * ChangeSystem first, because the dispatch can be replaced and the old id then means nothing.
 */
#include "Runtime/GI/Realtime/SceneLights.h"
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformMath.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace SceneLightsSteps
{
// Position, rotation, scale and the light's own change.
constexpr uint32_t kSceneLightsChangeKinds = 0x107;
const Hash128 kAllOnes(~uint64_t(0), ~uint64_t(0));

Transform* TransformOf(const Light& light)
{
    GameObject* owner = light.GetGameObjectPtr();
    return owner ? owner->GetTransformPtr() : nullptr;
}
} // namespace SceneLightsSteps

SceneLights::SceneLights(const char* instanceName, bool keepMode)
    : m_SystemName(core::string(instanceName) + ".m_TCSHandle"), m_Lights(kMemGI), m_Sorted(kMemGI), m_KeepMode(keepMode),
      m_Request(&RequestLightsFromScripts)
{
    ChangeSystem();
}

SceneLights::~SceneLights()
{
    // The id is handed back only to the dispatch that issued it; in a different one the same
    // number could belong to another system.
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch && dispatch == m_SystemDispatch && m_TCSHandle >= 0)
        dispatch->UnregisterSystem(m_TCSHandle);
}

int32_t SceneLights::ChangeSystem()
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (!dispatch)
        return -1;
    // A new dispatch knows nothing of the old id, even where it was built in the old one's place.
    if (dispatch != m_SystemDispatch || m_TCSHandle < 0 || std::strcmp(dispatch->GetSystemName(m_TCSHandle), m_SystemName.c_str()) != 0)
    {
        m_TCSHandle = dispatch->RegisterSystem(m_SystemName.c_str(), SceneLightsSteps::kSceneLightsChangeKinds);
        m_SystemDispatch = dispatch;
    }
    return m_TCSHandle;
}

void SceneLights::SetTransformInterest(Light& light, bool interested)
{
    Transform* transform = SceneLightsSteps::TransformOf(light);
    const int32_t system = ChangeSystem();
    if (!transform || system < 0 || !transform->GetHierarchyUnchecked())
        return;
    const TransformAccess access = transform->GetTransformAccess();
    GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, system, interested);
}

void SceneLights::OnLightAdded(Light& light)
{
    // Interest comes first: OnLightChanged returns early for a transform this system is not
    // interested in, so in the other order a new light would not be queued.
    SetTransformInterest(light, true);
    OnLightChanged(light);
}

void SceneLights::OnLightRemoved(Light& light)
{
    SetTransformInterest(light, false);
    if (m_Lights.erase(light.GetInstanceID()) != 0)
        m_Dirty = true;
}

void SceneLights::OnLightChanged(Light& light)
{
    GameObject* owner = light.GetGameObjectPtr();
    Transform* transform = SceneLightsSteps::TransformOf(light);
    const int32_t system = ChangeSystem();
    if (!owner || !owner->IsActive() || !transform || !transform->GetHierarchyUnchecked() || system < 0)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const TransformAccess access = transform->GetTransformAccess();
    if (!dispatch.IsSystemInterested(*access.hierarchy, access.index, system))
        return;
    const uint64_t systems = dispatch.GetSystemsForChangeKinds(1u << kTransformChangeLight);
    MarkSubtree(*access.hierarchy, int32_t(access.index), systems, 0);
    dispatch.QueueHierarchy(*access.hierarchy);
}

bool SceneLights::IsModeKept(uint8_t mode) const
{
    // With the flag, mode 0 stays and 1 and 2 go; without it, 1 and 2 stay and 0 goes. Mode 3 goes
    // either way, and values above 3 stay either way.
    if (m_KeepMode)
        return mode != 1 && mode != 2 && mode != 3;
    return mode != 0 && mode != 3;
}

void SceneLights::TakeRecord(const LightDataGI& record)
{
    if (!IsModeKept(record.mode))
    {
        if (m_Lights.erase(record.instanceID) != 0)
            m_Dirty = true;
        return;
    }
    auto found = m_Lights.find(record.instanceID);
    if (found == m_Lights.end())
    {
        m_Lights.insert(record.instanceID, record);
        m_Dirty = true;
        return;
    }
    // Equal content leaves m_Dirty alone, so a light that was marked but converts to the same
    // record forces no new sort or hash.
    if (HashLightDataGI(found->second) == HashLightDataGI(record))
        return;
    found->second = record;
    m_Dirty = true;
}

void SceneLights::Update()
{
    const int32_t system = ChangeSystem();
    if (system < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    GetTransformChangeDispatch().GetChangedTransforms(system, changed);
    if (changed.empty())
        return;
    dynamic_array<Light*> lights(kMemTempAlloc);
    lights.reserve(changed.size());
    for (const TransformAccess& access : changed)
    {
        Transform* transform = access.hierarchy->transforms[access.index];
        GameObject* owner = transform ? transform->GetGameObjectPtr() : nullptr;
        if (Component* light = owner ? owner->QueryComponentByType(Light::GetClassType()) : nullptr)
            lights.push_back(static_cast<Light*>(light));
    }
    if (lights.empty())
        return;
    dynamic_array<LightDataGI> records(kMemTempAlloc);
    records.resize_zeroed(lights.size());
    if (!m_Request(lights.data(), int32_t(lights.size()), records.data()))
    {
        // No record is taken from a failed batch. Marking the lights again offers them to a later
        // Update, and their records already in the map stay as they are meanwhile.
        for (Light* light : lights)
            OnLightChanged(*light);
        return;
    }
    for (const LightDataGI& record : records)
        TakeRecord(record);
}

SceneLightList SceneLights::GetLights(bool include, Hash128& hash)
{
    if (!include)
    {
        // Neither the cache nor m_Dirty is touched here, so a later call with the flag still sees
        // the pending changes.
        hash = Hash128();
        return SceneLightList();
    }
    if (m_Dirty)
    {
        m_Sorted.Clear();
        // Sorting by hash makes the result independent of the map's iteration order, so the same
        // records give the same set hash.
        for (const auto& [instanceID, record] : m_Lights)
            m_Sorted.PushBack(SceneLightEntry{HashLightDataGI(record), record});
        // The content hash sorts and drops records equal to the one before.
        m_Hash = m_Sorted.GetHash();
        // An empty array hashes to zero, the value returned for an excluded set; all ones keeps
        // the two apart.
        if (!m_Hash.IsValid())
            m_Hash = SceneLightsSteps::kAllOnes;
        m_Dirty = false;
    }
    hash = m_Hash;
    // The pointer refers to m_Sorted's own storage, so the list holds only until a later GetLights
    // rebuilds it after a change.
    return SceneLightList{m_Sorted.begin(), m_Sorted.size()};
}

bool RequestLightsFromScripts(Light* const* lights, int32_t count, LightDataGI* records)
{
    const CoreScriptingClasses* core = GetScriptingManager() ? GetCoreScriptingClasses() : nullptr;
    if (!core || !core->Lightmapping_RequestLights)
        return false;
    ScriptingClassPtr lightClass = CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "Light");
    ScriptingArrayPtr array = lightClass ? Scripting::NativeObjectsToNewManagedArray(lightClass, lights, size_t(count)) : nullptr;
    if (!array)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    // The scripts receive the address of the native records as an integer and fill them in place,
    // so the buffer must have room for count records.
    CoreScriptingInvokers::Lightmapping_RequestLights(array, ScriptingPointerValue{reinterpret_cast<intptr_t>(records)}, count, &exception);
    if (!exception)
        return true;
    Scripting::LogException(exception, 0);
    return false;
}
