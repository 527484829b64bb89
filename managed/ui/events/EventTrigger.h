#pragma once
// QuarnEngine.EventSystems.EventTrigger: wires any UI event of its object to
// persistent callbacks stored with the scene, entry by entry.
#include "managed/CoreModule/CoreEventTypes.h"
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
// EventTriggerType: one value per handler interface, in the handler order.
// Scenes store these values: they never change.
enum EventTriggerType : int32_t
{
    kTriggerPointerEnter = 0,
    kTriggerPointerExit = 1,
    kTriggerPointerDown = 2,
    kTriggerPointerUp = 3,
    kTriggerPointerClick = 4,
    kTriggerInitializePotentialDrag = 5,
    kTriggerBeginDrag = 6,
    kTriggerDrag = 7,
    kTriggerEndDrag = 8,
    kTriggerDrop = 9,
    kTriggerScroll = 10,
    kTriggerUpdateSelected = 11,
    kTriggerSelect = 12,
    kTriggerDeselect = 13,
    kTriggerMove = 14,
    kTriggerSubmit = 15,
    kTriggerCancel = 16,
};

// The persistent event of an entry: its listeners receive the event's record.
struct TriggerEvent : Events::QuarnEventOf<BaseEventData*>
{
    void ctor();
};

// One configured event type and its callback.
struct EventTriggerEntry : KavexObject
{
    int32_t eventID;
    TriggerEvent* callback;

    void ctor();
};
using EventTriggerEntryList = System::Collections::Generic::List<EventTriggerEntry*>;

struct EventTrigger : KavexBehaviour
{
    EventTriggerEntryList* m_Delegates;

    void ctor() {}
    // The entry list, made empty when there is none yet.
    EventTriggerEntryList* get_triggers();
    void set_triggers(EventTriggerEntryList* value);
    // The former name of the list's property.
    EventTriggerEntryList* get_delegates() { return get_triggers(); }
    void set_delegates(EventTriggerEntryList* value) { set_triggers(value); }

    void OnPointerEnter(PointerEventData* eventData) { Execute(kTriggerPointerEnter, eventData); }
    void OnPointerExit(PointerEventData* eventData) { Execute(kTriggerPointerExit, eventData); }
    void OnPointerDown(PointerEventData* eventData) { Execute(kTriggerPointerDown, eventData); }
    void OnPointerUp(PointerEventData* eventData) { Execute(kTriggerPointerUp, eventData); }
    void OnPointerClick(PointerEventData* eventData) { Execute(kTriggerPointerClick, eventData); }
    void OnInitializePotentialDrag(PointerEventData* eventData) { Execute(kTriggerInitializePotentialDrag, eventData); }
    void OnBeginDrag(PointerEventData* eventData) { Execute(kTriggerBeginDrag, eventData); }
    void OnDrag(PointerEventData* eventData) { Execute(kTriggerDrag, eventData); }
    void OnEndDrag(PointerEventData* eventData) { Execute(kTriggerEndDrag, eventData); }
    void OnDrop(PointerEventData* eventData) { Execute(kTriggerDrop, eventData); }
    void OnScroll(PointerEventData* eventData) { Execute(kTriggerScroll, eventData); }
    void OnUpdateSelected(BaseEventData* eventData) { Execute(kTriggerUpdateSelected, eventData); }
    void OnSelect(BaseEventData* eventData) { Execute(kTriggerSelect, eventData); }
    void OnDeselect(BaseEventData* eventData) { Execute(kTriggerDeselect, eventData); }
    void OnMove(AxisEventData* eventData) { Execute(kTriggerMove, eventData); }
    void OnSubmit(BaseEventData* eventData) { Execute(kTriggerSubmit, eventData); }
    void OnCancel(BaseEventData* eventData) { Execute(kTriggerCancel, eventData); }

private:
    // Runs the callbacks of the entries of the type in list order. What a
    // callback raises is left to the caller's delivery, which logs it; a
    // callback that shortens the list ends the walk with an index error.
    void Execute(int32_t id, BaseEventData* eventData);
};
} // namespace QuarnEngine::UI
