/*
 * Keeps the active lights in a circular doubly linked list threaded through the lights' own nodes,
 * and tells registered listeners when a light comes, goes or changes. Adding a light links it,
 * marks its transform as watched by the manager's system in the transform change dispatch, and
 * refreshes its transform data. UpdateChangedLights later asks that dispatch which transforms
 * changed and refreshes the lights on them. The system id is fetched through GetTransformSystem at
 * each use, because it is only valid for the dispatch that issued it.
 */
#include "Runtime/Camera/LightManager.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Position, rotation and scale.
constexpr uint32_t kLightTransformChangeKinds = 7;
LightManager* gLightManager = nullptr;

Transform* GetLightTransform(const Light& light)
{
    GameObject* const gameObject = light.GetGameObjectPtr();
    return gameObject ? gameObject->GetTransformPtr() : nullptr;
}

void CreateLightManager(void*)
{
    // GetLightManager calls this as well, so the manager may already exist when the start-up entry
    // runs. A second instance would strand the lights linked to the first.
    if (!gLightManager)
        gLightManager = new LightManager();
}

void DestroyLightManager(void*)
{
    delete gLightManager;
    gLightManager = nullptr;
}
} // namespace

LightManager::LightManager()
{
    // The head is a sentinel: an empty list points at itself, so linking and unlinking need no
    // special case at the ends.
    m_Head.next = &m_Head;
    m_Head.prev = &m_Head;
}

LightManager::~LightManager()
{
    // Lights still linked here would keep pointers to a dead head. Once cleared, a later Unlink of
    // their nodes does nothing.
    while (m_Head.next != &m_Head)
        Unlink(*m_Head.next);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch && dispatch == m_SystemDispatch)
        dispatch->UnregisterSystem(m_SystemTRS);
}

void LightManager::Unlink(LightListNode& node)
{
    // A null next marks a node that is in no list; IsLightTransformCurrent relies on the same
    // mark.
    if (!node.next)
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.next = nullptr;
    node.prev = nullptr;
}

int32_t LightManager::GetTransformSystem()
{
    TransformChangeDispatch* const dispatch = GetTransformChangeDispatchPtr();
    if (!dispatch)
        return -1;
    // A new dispatch (start-up after a shut-down, tests) knows nothing of the old id,
    // even when it was built where the old one lay.
    if (dispatch != m_SystemDispatch || std::strcmp(dispatch->GetSystemName(m_SystemTRS), kSystemTRS) != 0)
    {
        // The first call gets here through the null m_SystemDispatch, before the name of id -1
        // could be asked for.
        m_SystemTRS = dispatch->RegisterSystem(kSystemTRS, kLightTransformChangeKinds);
        m_SystemDispatch = dispatch;
    }
    return m_SystemTRS;
}

void LightManager::SetTransformInterest(Light& light, bool interested)
{
    Transform* const transform = GetLightTransform(light);
    const int32_t system = GetTransformSystem();
    if (!transform || system < 0)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy)
        GetTransformChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, system, interested);
}

void LightManager::AddLight(Light& light)
{
    LightListNode& node = light.GetListNode();
    // Adding a light that is already linked moves it to the newest end instead of corrupting the
    // list.
    Unlink(node);
    node.light = &light;
    node.next = m_Head.next;
    node.prev = &m_Head;
    m_Head.next->prev = &node;
    m_Head.next = &node;
    SetTransformInterest(light, true);
    light.UpdateTransformData();
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->OnLightAdded(light);
}

void LightManager::RemoveLight(Light& light)
{
    // Unlinking comes first, so a listener that walks or counts the lights during the callback no
    // longer meets this one.
    Unlink(light.GetListNode());
    SetTransformInterest(light, false);
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->OnLightRemoved(light);
}

void LightManager::NotifyLightChanged(Light& light)
{
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->OnLightChanged(light);
}

void LightManager::AddListener(LightListener& listener)
{
    if (std::find(m_Listeners.begin(), m_Listeners.end(), &listener) != m_Listeners.end())
        return;
    m_Listeners.push_back(&listener);
    // A late listener is told of the existing lights, so its view starts complete; RemoveListener
    // mirrors this with removals.
    ForEachLight([&](Light& light) { listener.OnLightAdded(light); });
}

void LightManager::RemoveListener(LightListener& listener)
{
    LightListener** const found = std::find(m_Listeners.begin(), m_Listeners.end(), &listener);
    if (found == m_Listeners.end())
        return;
    ForEachLight([&](Light& light) { listener.OnLightRemoved(light); });
    m_Listeners.erase(found);
}

uint32_t LightManager::GetLightCount() const
{
    uint32_t count = 0;
    ForEachLight([&](Light&) { ++count; });
    return count;
}

bool LightManager::IsLightTransformCurrent(const Light& light)
{
    if (!light.GetListNode().next)
        return false;
    Transform* const transform = GetLightTransform(light);
    const int32_t system = GetTransformSystem();
    if (!transform || system < 0)
        return true;
    const TransformAccess access = transform->GetTransformAccess();
    // Each system owns one bit of the transform's mask: system 3 tests 1 << 3 = 8. A set bit means
    // a change is still waiting.
    return !access.hierarchy || (access.hierarchy->systemChanged[access.index] & (1ull << system)) == 0;
}

void LightManager::UpdateChangedLights()
{
    const int32_t system = GetTransformSystem();
    if (system < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    GetTransformChangeDispatch().GetChangedTransforms(system, changed);
    for (const TransformAccess& access : changed)
    {
        Transform* const transform = access.hierarchy->transforms[access.index];
        GameObject* const gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
        Component* const component = gameObject ? gameObject->QueryComponentByType(Light::GetClassType()) : nullptr;
        if (component)
            static_cast<Light*>(component)->UpdateTransformData();
    }
}

LightManager& GetLightManager()
{
    CreateLightManager(nullptr);
    return *gLightManager;
}

static StaticInitCleanupEntry gLightManagerStaticInit(&CreateLightManager, &DestroyLightManager, -1);
