// The event records: the used flag, the record bound to an event system and
// the pointer record; the raycast result and the list raycasters fill.
#include "managed/ui/events/UIEventTypes.h"
#include "managed/corlib/CorlibListDescription.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
void BaseEventData::ctor(EventSystem* eventSystem)
{
    m_Used = false;
    KavexGCWriteBarrier(&m_EventSystem, eventSystem);
}

void PointerEventData::ctor(EventSystem* eventSystem)
{
    BaseEventData::ctor(eventSystem);
    m_PointerId = -1;
    m_Position = Vector2(0.0f, 0.0f);
    m_Delta = Vector2(0.0f, 0.0f);
    m_PressPosition = Vector2(0.0f, 0.0f);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::GameObject;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "EventData", EventData, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Field("m_Used", &Self::m_Used, kKavexFieldPrivate);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Use>("Use", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_used>("get_used", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "BaseEventData", BaseEventData, EventData)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_EventSystem", &Self::m_EventSystem, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "PointerEventData", PointerEventData, BaseEventData)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_PointerId", &Self::m_PointerId, kKavexFieldPrivate);
    kx.Field("m_Position", &Self::m_Position, kKavexFieldPrivate);
    kx.Field("m_Delta", &Self::m_Delta, kKavexFieldPrivate);
    kx.Field("m_PressPosition", &Self::m_PressPosition, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_pointerId)
    KX_METHOD(set_pointerId)
    KX_METHOD(get_position)
    KX_METHOD(set_position)
    KX_METHOD(get_delta)
    KX_METHOD(set_delta)
    KX_METHOD(get_pressPosition)
    KX_METHOD(set_pressPosition)
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "RaycastResult", RaycastResult, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_GameObject", &Self::m_GameObject, kKavexFieldPrivate);
    KX_FIELD(module)
    KX_FIELD(distance)
    KX_FIELD(index)
    KX_FIELD(depth)
    KX_FIELD(sortingLayer)
    KX_FIELD(sortingOrder)
    KX_FIELD(worldPosition)
    KX_FIELD(worldNormal)
    KX_FIELD(screenPosition)
    KX_FIELD(displayIndex)
    KX_METHOD(get_gameObject)
    KX_METHOD(set_gameObject)
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", RaycastResultList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "IEventSystemHandler", IEventSystemHandler, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
KX_END()
KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "IBeginDragHandler", IBeginDragHandler, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Implements<IEventSystemHandler>();
    kx.Abstract<void(PointerEventData*)>("OnBeginDrag");
KX_END()
KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "IDragHandler", IDragHandler, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Implements<IEventSystemHandler>();
    kx.Abstract<void(PointerEventData*)>("OnDrag");
KX_END()
KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "IEndDragHandler", IEndDragHandler, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Implements<IEventSystemHandler>();
    kx.Abstract<void(PointerEventData*)>("OnEndDrag");
KX_END()
