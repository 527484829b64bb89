#pragma once
// QuarnEngine.EventSystems.EventExecution: delivers an event to every active
// handler of its interface on a game object, or to the first object up the
// parent chain that has one. Handler errors are logged per handler and never
// leave the delivery.
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine::UI
{
// One event: the handler interface, its operation and the record type the
// operation takes (a record of another type is refused with an argument error).
struct EventFunction
{
    KavexClass* const* interfaceSlot;
    const char* operation;
    KavexClass* const* recordSlot;
};

namespace EventExecution
{
extern const EventFunction pointerEnterHandler;
extern const EventFunction pointerExitHandler;
extern const EventFunction pointerDownHandler;
extern const EventFunction pointerUpHandler;
extern const EventFunction pointerClickHandler;
extern const EventFunction initializePotentialDrag;
extern const EventFunction beginDragHandler;
extern const EventFunction dragHandler;
extern const EventFunction endDragHandler;
extern const EventFunction dropHandler;
extern const EventFunction scrollHandler;
extern const EventFunction updateSelectedHandler;
extern const EventFunction selectHandler;
extern const EventFunction deselectHandler;
extern const EventFunction moveHandler;
extern const EventFunction submitHandler;
extern const EventFunction cancelHandler;

// Delivers to every handler on the target; true when there was at least one.
bool Execute(GameObject* target, BaseEventData* eventData, const EventFunction& function);
// Delivers to the first object from the root upwards that has a handler; that object, or none.
GameObject* ExecuteHierarchy(GameObject* root, BaseEventData* eventData, const EventFunction& function);
// The first object from the root upwards with a handler of the interface; none when there is none.
GameObject* GetEventHandler(GameObject* root, KavexClass* interfaceClass);
bool CanHandleEvent(GameObject* target, KavexClass* interfaceClass);
// Appends the object's handlers of the interface, in component order.
void GetEventList(GameObject* target, KavexClass* interfaceClass, ObjectList* results);
bool ShouldSendToComponent(Component* component, KavexClass* interfaceClass);
// The root's transform and all its ancestors.
void GetEventChain(GameObject* root, ObjectList* chain);
} // namespace EventExecution
} // namespace QuarnEngine::UI
