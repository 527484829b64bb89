// QuarnEngine.UI.EventSystem: the list of enabled event systems, whose first
// entry is the current one, and the raycast over all active raycasters.
#include <algorithm>
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/ui/events/UIEventTypes.h"
#include "managed/ui/events/UIObjectLists.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
UIObjectList* gEventSystems = nullptr;

// Greater first: negative when lhs is the greater.
template <class T>
int32_t GreaterFirst(T lhs, T rhs)
{
    return lhs > rhs ? -1 : (lhs < rhs ? 1 : 0);
}
} // namespace

void EventSystem::ctor()
{
    UIBehaviour::ctor();
}

void EventSystem::OnEnable()
{
    // The engine pairs every enable with a disable, so no duplicate check.
    UIObjectListIn(&gEventSystems)->Add(this);
}

void EventSystem::OnDisable()
{
    UIObjectListRemove(UIObjectListIn(&gEventSystems), this);
}

EventSystem* EventSystem::get_current()
{
    const UIObjectList* list = UIObjectListIn(&gEventSystems);
    return list->m_Size > 0 ? static_cast<EventSystem*>((*list->m_Items)[0]) : nullptr;
}

void EventSystem::set_current(EventSystem* value)
{
    UIObjectList* list = UIObjectListIn(&gEventSystems);
    if (UIObjectListRemove(list, value))
        UIObjectListInsertFront(list, value);
}

void EventSystem::RaycastAll(PointerEventData* eventData, RaycastResultList* results)
{
    results->Clear();
    const UIObjectList* raycasters = RaycasterRegistry::GetRaycasters();
    // The count is read on each pass: a raycaster may enable or disable others.
    for (int32_t i = 0; i < raycasters->m_Size; ++i)
    {
        auto* raycaster = static_cast<BaseRaycaster*>((*raycasters->m_Items)[i]);
        if (!raycaster || !raycaster->IsActive())
            continue;
        raycaster->Raycast(eventData, results);
    }
    if (results->m_Size > 1)
    {
        RaycastResult* begin = &(*results->m_Items)[0];
        std::sort(begin, begin + results->m_Size,
                  [](const RaycastResult& lhs, const RaycastResult& rhs) { return RaycastComparer(lhs, rhs) < 0; });
    }
}

int32_t EventSystem::RaycastComparer(RaycastResult lhs, RaycastResult rhs)
{
    if (lhs.sortingLayer != rhs.sortingLayer)
    {
        const int32_t order = GreaterFirst(SortingLayer::GetLayerValueFromID(lhs.sortingLayer),
                                           SortingLayer::GetLayerValueFromID(rhs.sortingLayer));
        if (order != 0)
            return order;
    }
    if (lhs.sortingOrder != rhs.sortingOrder)
        return GreaterFirst(lhs.sortingOrder, rhs.sortingOrder);
    // Depths of one raycaster's hits compare; those of different raycasters do not.
    if (lhs.depth != rhs.depth && lhs.module == rhs.module)
        return GreaterFirst(lhs.depth, rhs.depth);
    if (lhs.distance != rhs.distance)
        return lhs.distance < rhs.distance ? -1 : 1;
    if (lhs.index != rhs.index)
        return lhs.index < rhs.index ? -1 : 1;
    return 0;
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "EventSystem", EventSystem, UIBehaviour)
    kx.Flags(kKavexClassPublic);
    kx.StaticField("s_EventSystems", &gEventSystems, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::OnEnable>("OnEnable", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kKavexMethodPublic | kKavexMethodVirtual);
    KX_STATIC(get_current)
    KX_STATIC(set_current)
    KX_METHOD(RaycastAll)
    KX_STATIC(RaycastComparer)
KX_END()
