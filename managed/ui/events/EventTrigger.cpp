// QuarnEngine.EventSystems.EventTrigger: the entries, their persistent event
// over the event record, and the walk that runs the entries of one type.
#include "managed/ui/events/EventTrigger.h"
#include "managed/CoreModule/CoreEventClasses.h"
#include "managed/corlib/CorlibListDescription.h"
#include "managed/ui/events/UIFormerName.h"

namespace QuarnEngine::UI
{
namespace
{
constexpr char kTriggerFormerDelegates[] = "delegates";
} // namespace

void TriggerEvent::ctor()
{
    static KavexMethod* base = CoreFindDeclaredMethod(gKavexClassSlot<Events::QuarnEventOf<BaseEventData*>>, ".ctor", 0);
    CoreInvokeOrRaise(base, this, nullptr);
}

void EventTriggerEntry::ctor()
{
    eventID = kTriggerPointerClick;
    auto* event = static_cast<TriggerEvent*>(KavexObjectNew(gKavexClassSlot<TriggerEvent>));
    event->ctor();
    KavexGCWriteBarrier(&callback, event);
}

EventTriggerEntryList* EventTrigger::get_triggers()
{
    if (!m_Delegates)
        KavexGCWriteBarrier(&m_Delegates, static_cast<EventTriggerEntryList*>(KavexObjectNew(gKavexClassSlot<EventTriggerEntryList>)));
    return m_Delegates;
}

void EventTrigger::set_triggers(EventTriggerEntryList* value)
{
    KavexGCWriteBarrier(&m_Delegates, value);
}

void EventTrigger::Execute(int32_t id, BaseEventData* eventData)
{
    EventTriggerEntryList* entries = get_triggers();
    const int32_t count = entries->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        EventTriggerEntry* entry = entries->get_Item(i);
        if (entry && entry->eventID == id && entry->callback)
            entry->callback->Invoke(eventData);
    }
}
} // namespace QuarnEngine::UI

// The generic event classes closed over the record: the event itself, the
// delegate its runtime and stored listeners call, and that listener.
namespace QuarnEngine::Events
{
template struct QuarnEventOf<UI::BaseEventData*>;
} // namespace QuarnEngine::Events

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;
using QuarnEngine::Events::DelegateListenerOf;
using QuarnEngine::Events::QuarnActionOf;
using QuarnEngine::Events::QuarnEventBase;
using QuarnEngine::Events::QuarnEventOf;
using System::Collections::Generic::GenericParameter;

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnEvent`1", QuarnEventOf<BaseEventData*>, QuarnEventBase)
    QuarnEngine::Events::DescribeEvent<BaseEventData*>(kx);
    kx.InflatedFrom<QuarnEventOf<GenericParameter*>>();
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnAction`1", QuarnActionOf<BaseEventData*>, System::MulticastDelegate)
    QuarnEngine::Events::DescribeAction<BaseEventData*>(kx);
    kx.InflatedFrom<QuarnActionOf<GenericParameter*>>();
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "DelegateListener`1", DelegateListenerOf<BaseEventData*>,
         QuarnEngine::Events::BoundListener)
    QuarnEngine::Events::DescribeDelegateListener<BaseEventData*>(kx);
    kx.InflatedFrom<DelegateListenerOf<GenericParameter*>>();
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "EventTrigger", EventTrigger, QuarnEngine::KavexBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<IPointerEnterHandler>();
    kx.Implements<IPointerExitHandler>();
    kx.Implements<IPointerDownHandler>();
    kx.Implements<IPointerUpHandler>();
    kx.Implements<IPointerClickHandler>();
    kx.Implements<IInitializePotentialDragHandler>();
    kx.Implements<IBeginDragHandler>();
    kx.Implements<IDragHandler>();
    kx.Implements<IEndDragHandler>();
    kx.Implements<IDropHandler>();
    kx.Implements<IScrollHandler>();
    kx.Implements<IUpdateSelectedHandler>();
    kx.Implements<ISelectHandler>();
    kx.Implements<IDeselectHandler>();
    kx.Implements<IMoveHandler>();
    kx.Implements<ISubmitHandler>();
    kx.Implements<ICancelHandler>();
    kx.Field("m_Delegates", &Self::m_Delegates, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kTriggerFormerDelegates>);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_triggers)
    KX_METHOD(set_triggers)
    KX_METHOD(get_delegates)
    KX_METHOD(set_delegates)
    kx.Method<&Self::OnPointerEnter>("OnPointerEnter", kVirtual);
    kx.Method<&Self::OnPointerExit>("OnPointerExit", kVirtual);
    kx.Method<&Self::OnPointerDown>("OnPointerDown", kVirtual);
    kx.Method<&Self::OnPointerUp>("OnPointerUp", kVirtual);
    kx.Method<&Self::OnPointerClick>("OnPointerClick", kVirtual);
    kx.Method<&Self::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual);
    kx.Method<&Self::OnBeginDrag>("OnBeginDrag", kVirtual);
    kx.Method<&Self::OnDrag>("OnDrag", kVirtual);
    kx.Method<&Self::OnEndDrag>("OnEndDrag", kVirtual);
    kx.Method<&Self::OnDrop>("OnDrop", kVirtual);
    kx.Method<&Self::OnScroll>("OnScroll", kVirtual);
    kx.Method<&Self::OnUpdateSelected>("OnUpdateSelected", kVirtual);
    kx.Method<&Self::OnSelect>("OnSelect", kVirtual);
    kx.Method<&Self::OnDeselect>("OnDeselect", kVirtual);
    kx.Method<&Self::OnMove>("OnMove", kVirtual);
    kx.Method<&Self::OnSubmit>("OnSubmit", kVirtual);
    kx.Method<&Self::OnCancel>("OnCancel", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "EventTriggerType", EventTriggerType, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "TriggerEvent", TriggerEvent, QuarnEventOf<BaseEventData*>)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<EventTrigger>();
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "Entry", EventTriggerEntry, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.NestedIn<EventTrigger>();
    KX_FIELD(eventID)
    KX_FIELD(callback)
    kx.Method<&Self::ctor>(".ctor");
KX_END()

KX_CLASS(kCorlibImage, "System.Collections.Generic", "List`1", EventTriggerEntryList, KavexObject)
    System::Collections::Generic::DescribeList(kx);
    kx.InflatedFrom<System::Collections::Generic::ListOpenDefinition>();
KX_END()
