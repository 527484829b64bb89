/*
 * Turns an event descriptor and an event record into calls on the matching components of a game
 * object. Delivery first gathers the eligible components into a pooled list, then resolves the
 * interface operation once and invokes it on each handler, checking the record before each call.
 * The hierarchy functions repeat this, or only the gathering, from a starting object through its
 * parents until one has a handler. Lists taken from the pool go back before the function that took
 * them returns.
 */
#include "managed/ui/events/EventExecution.h"
#include <string>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/UIPools.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace EventExecution
{
// Each entry keeps the addresses of its class slots, not the classes, so a slot is read only when
// an event is delivered.
const EventFunction pointerEnterHandler{&gKavexClassSlot<IPointerEnterHandler>, "OnPointerEnter", &gKavexClassSlot<PointerEventData>};
const EventFunction pointerExitHandler{&gKavexClassSlot<IPointerExitHandler>, "OnPointerExit", &gKavexClassSlot<PointerEventData>};
const EventFunction pointerDownHandler{&gKavexClassSlot<IPointerDownHandler>, "OnPointerDown", &gKavexClassSlot<PointerEventData>};
const EventFunction pointerUpHandler{&gKavexClassSlot<IPointerUpHandler>, "OnPointerUp", &gKavexClassSlot<PointerEventData>};
const EventFunction pointerClickHandler{&gKavexClassSlot<IPointerClickHandler>, "OnPointerClick", &gKavexClassSlot<PointerEventData>};
const EventFunction initializePotentialDrag{&gKavexClassSlot<IInitializePotentialDragHandler>, "OnInitializePotentialDrag",
                                            &gKavexClassSlot<PointerEventData>};
const EventFunction beginDragHandler{&gKavexClassSlot<IBeginDragHandler>, "OnBeginDrag", &gKavexClassSlot<PointerEventData>};
const EventFunction dragHandler{&gKavexClassSlot<IDragHandler>, "OnDrag", &gKavexClassSlot<PointerEventData>};
const EventFunction endDragHandler{&gKavexClassSlot<IEndDragHandler>, "OnEndDrag", &gKavexClassSlot<PointerEventData>};
const EventFunction dropHandler{&gKavexClassSlot<IDropHandler>, "OnDrop", &gKavexClassSlot<PointerEventData>};
const EventFunction scrollHandler{&gKavexClassSlot<IScrollHandler>, "OnScroll", &gKavexClassSlot<PointerEventData>};
const EventFunction updateSelectedHandler{&gKavexClassSlot<IUpdateSelectedHandler>, "OnUpdateSelected", &gKavexClassSlot<BaseEventData>};
const EventFunction selectHandler{&gKavexClassSlot<ISelectHandler>, "OnSelect", &gKavexClassSlot<BaseEventData>};
const EventFunction deselectHandler{&gKavexClassSlot<IDeselectHandler>, "OnDeselect", &gKavexClassSlot<BaseEventData>};
const EventFunction moveHandler{&gKavexClassSlot<IMoveHandler>, "OnMove", &gKavexClassSlot<AxisEventData>};
const EventFunction submitHandler{&gKavexClassSlot<ISubmitHandler>, "OnSubmit", &gKavexClassSlot<BaseEventData>};
const EventFunction cancelHandler{&gKavexClassSlot<ICancelHandler>, "OnCancel", &gKavexClassSlot<BaseEventData>};

namespace
{
// Creates the exception object only to log it. Nothing is raised here, so the delivery loop goes
// on to the next handler.
void LogArgumentError(const std::string& message)
{
    KavexObject* error = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "ArgumentException", message.c_str());
    DebugLogException(reinterpret_cast<KavexException*>(error));
}

// The record as the operation takes it; null (after logging) for a record of another type.
BaseEventData* ValidateEventData(BaseEventData* eventData, KavexClass* recordClass)
{
    // A null record passes unchecked, and a record of a class derived from the expected one is
    // accepted too.
    if (!eventData || KavexClassIsSubclassOf(KavexObjectGetClass(eventData), recordClass, false))
        return eventData;
    LogArgumentError(std::string("Invalid type: ") + KavexClassGetName(KavexObjectGetClass(eventData)) + " passed to event expecting " +
                     KavexClassGetName(recordClass));
    return nullptr;
}

// Calls the operation on one handler; what it throws is logged.
void CallHandler(KavexObject* handler, BaseEventData* eventData, const EventFunction& function, KavexMethod* operation)
{
    BaseEventData* record = ValidateEventData(eventData, *function.recordSlot);
    // Null from the check has two meanings: a refused record skips the handler, while a record
    // that was null from the start is still delivered as null.
    if (eventData && !record)
        return;
    // The operation is the interface's declaration; the lookup finds the body that this handler's
    // own class supplies.
    KavexMethod* body = KavexObjectGetVirtualMethod(handler, operation);
    void* arguments[] = {record};
    KavexObject* exception = nullptr;
    KavexRuntimeInvoke(body, handler, arguments, &exception);
    if (exception)
        DebugLogException(reinterpret_cast<KavexException*>(exception));
}

KavexMethod* OperationOf(const EventFunction& function)
{
    // The 1 is the parameter count: every operation takes just the event record.
    return CoreFindDeclaredMethod(*function.interfaceSlot, function.operation, 1);
}
} // namespace

// A component that is not a Behaviour qualifies by its interface alone; a Behaviour must also be
// active and enabled.
bool ShouldSendToComponent(Component* component, KavexClass* interfaceClass)
{
    if (!component || !KavexClassIsSubclassOf(KavexObjectGetClass(component), interfaceClass, true))
        return false;
    if (!KavexClassIsSubclassOf(KavexObjectGetClass(component), gKavexClassSlot<Behaviour>, false))
        return true;
    static const KavexInternalCallSite<bool(Behaviour*)> site(&gKavexClassSlot<Behaviour>, "get_isActiveAndEnabled", 0);
    return site(static_cast<Behaviour*>(component));
}

// Appends without clearing, so entries already in the list stay. A null list raises even when the
// target is missing; a missing or inactive target adds nothing.
void GetEventList(GameObject* target, KavexClass* interfaceClass, ObjectList* results)
{
    if (!results)
        KavexRaiseException(KavexGetArgumentNullException("results"));
    if (!IsPresentObject(target) || !IsActiveInHierarchy(target))
        return;
    ObjectList* components = ListPool::Get();
    ComponentsOfGameObject(target, gKavexClassSlot<Component>, components);
    for (int32_t i = 0; i < components->m_Size; ++i)
    {
        auto* component = static_cast<Component*>((*components->m_Items)[i]);
        if (ShouldSendToComponent(component, interfaceClass))
            results->Add(component);
    }
    ListPool::Release(components);
}

// The result counts handlers found, not calls that succeeded. With two handlers and a record of
// the wrong type, two errors are logged, neither handler runs, and the result is still true.
bool Execute(GameObject* target, BaseEventData* eventData, const EventFunction& function)
{
    // The handlers are collected before the first call: handlers added or
    // removed by a handler do not change who is called this time.
    ObjectList* handlers = ListPool::Get();
    GetEventList(target, *function.interfaceSlot, handlers);
    KavexMethod* operation = handlers->m_Size > 0 ? OperationOf(function) : nullptr;
    for (int32_t i = 0; i < handlers->m_Size; ++i)
        CallHandler((*handlers->m_Items)[i], eventData, function, operation);
    // Read before the release, since the list belongs to the pool afterwards.
    const int32_t count = handlers->m_Size;
    ListPool::Release(handlers);
    return count > 0;
}

// Unlike GetEventList, this clears the list first. It stores transforms, not game objects, with
// the root's own first; a missing root leaves the list empty.
void GetEventChain(GameObject* root, ObjectList* chain)
{
    chain->Clear();
    if (!IsPresentObject(root))
        return;
    for (Transform* transform = TransformOfGameObject(root); IsPresentObject(transform); transform = ParentOfTransform(transform))
        chain->Add(transform);
}

// For a chain of label, button and panel where only the last two have handlers, the label's
// Execute returns false, the button's returns true and the button is returned; the panel is never
// asked. A handler that throws also ends the walk, because it was found.
GameObject* ExecuteHierarchy(GameObject* root, BaseEventData* eventData, const EventFunction& function)
{
    // A chain of this call's own: a handler may deliver another hierarchy event.
    ObjectList* chain = ListPool::Get();
    GetEventChain(root, chain);
    GameObject* handled = nullptr;
    for (int32_t i = 0; i < chain->m_Size && !handled; ++i)
    {
        GameObject* gameObject = GameObjectOfComponent(static_cast<Component*>((*chain->m_Items)[i]));
        if (Execute(gameObject, eventData, function))
            handled = gameObject;
    }
    ListPool::Release(chain);
    return handled;
}

// Applies the same filter as Execute but calls no handler, so disabled Behaviours and inactive
// objects do not count.
bool CanHandleEvent(GameObject* target, KavexClass* interfaceClass)
{
    ObjectList* handlers = ListPool::Get();
    GetEventList(target, interfaceClass, handlers);
    const int32_t count = handlers->m_Size;
    ListPool::Release(handlers);
    return count != 0;
}

GameObject* GetEventHandler(GameObject* root, KavexClass* interfaceClass)
{
    if (!IsPresentObject(root))
        return nullptr;
    // Follows the parents directly without a stored chain, as no handler runs during the walk. It
    // picks the object at which ExecuteHierarchy would stop for the same interface and state.
    for (Transform* transform = TransformOfGameObject(root); IsPresentObject(transform); transform = ParentOfTransform(transform))
    {
        GameObject* gameObject = GameObjectOfComponent(transform);
        if (CanHandleEvent(gameObject, interfaceClass))
            return gameObject;
    }
    return nullptr;
}
} // namespace EventExecution
} // namespace QuarnEngine::UI
