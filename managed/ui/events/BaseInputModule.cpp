// QuarnEngine.EventSystems.BaseInputModule: the input source, the cached
// event records and the steps the concrete modules share: the first hit,
// the move direction and hover along the hierarchy.
#include <cmath>
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui/events/BaseInput.h"
#include "managed/ui/events/EventExecution.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIEventTypes.h"
#include "managed/ui/events/UIObjectLists.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Supplies the steps that concrete input modules build on. Enabling a module finds the event
// system on the same object and has it update its modules; after that a module can take its input
// from get_input, pick the first usable raycast hit and turn a change of pointer target into exit
// and enter events. Hover state lives in the PointerEventData, so its pointerEnter and hovered
// list have to change together. The axis and base event records are created on first use and then
// reused, so a caller must not keep one beyond the next request.
GameObject* GameObjectOfTransform(Transform* transform)
{
    return GameObjectOfComponent(transform);
}

BaseInput* AddInputSource(GameObject* gameObject)
{
    static const KavexInternalCallSite<Component*(GameObject*, KavexTypeObject*)> site(&gKavexClassSlot<GameObject>,
                                                                                    "Internal_AddComponentWithType", 1);
    auto* type = reinterpret_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<BaseInput>));
    // The type object passed is BaseInput's own, which is why the new component can be cast to it.
    return static_cast<BaseInput*>(site(gameObject, type));
}
} // namespace

void BaseInputModule::ctor()
{
    UIBehaviour::ctor();
    // The barrier call is itself the assignment. A plain store would leave the garbage collector
    // unaware of the new reference.
    KavexGCWriteBarrier(&m_RaycastResultCache, KavexObjectNew(gKavexClassSlot<RaycastResultList>));
}

void BaseInputModule::OnEnable()
{
    // The search covers the module's own object, so the event system has to sit beside the module.
    // It is repeated on each enable, and the field is set before UpdateModules runs.
    KavexGCWriteBarrier(&m_EventSystem, GetComponent<EventSystem>(this));
    if (IsPresentObject(m_EventSystem))
        m_EventSystem->UpdateModules();
}

void BaseInputModule::OnDisable()
{
    // Relies on the reference that OnEnable stored; an event system destroyed in the meantime is
    // skipped.
    if (IsPresentObject(m_EventSystem))
        m_EventSystem->UpdateModules();
}

BaseInput* BaseInputModule::get_input()
{
    // A present override wins and leaves m_DefaultInput alone, so the default returns as soon as
    // the override is cleared or destroyed.
    if (IsPresentObject(m_InputOverride))
        return m_InputOverride;
    // Testing for presence rather than for null repeats the search if the cached component has
    // since been destroyed.
    if (!IsPresentObject(m_DefaultInput))
    {
        GameObject* owner = GameObjectOfComponent(this);
        ObjectList* found = static_cast<ObjectList*>(KavexObjectNew(gKavexClassSlot<ObjectList>));
        ComponentsOfGameObject(owner, gKavexClassSlot<BaseInput>, found);
        // Only a component whose class is exactly BaseInput counts as the default. A subclass on
        // the same object is passed over and has to be set through set_inputOverride; if no exact
        // match exists, a plain BaseInput is added.
        BaseInput* exact = nullptr;
        for (int32_t i = 0; i < found->m_Size && !exact; ++i)
            if (KavexObjectGetClass((*found->m_Items)[i]) == gKavexClassSlot<BaseInput>)
                exact = static_cast<BaseInput*>((*found->m_Items)[i]);
        KavexGCWriteBarrier(&m_DefaultInput, exact ? exact : AddInputSource(owner));
    }
    return m_DefaultInput;
}

void BaseInputModule::set_inputOverride(BaseInput* value)
{
    KavexGCWriteBarrier(&m_InputOverride, value);
}

RaycastResult BaseInputModule::FindFirstRaycast(RaycastResultList* candidates)
{
    // The list order decides, so the candidates must arrive already sorted by priority. With a
    // destroyed object, a button and a panel in that order, the button's entry is returned.
    for (int32_t i = 0; i < candidates->m_Size; ++i)
        if (IsPresentObject((*candidates->m_Items)[i].m_GameObject))
            return (*candidates->m_Items)[i];
    // The result is a value, so no hit is reported as an empty result rather than as null.
    return RaycastResult{};
}

int32_t BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone)
{
    // Comparing squares avoids a square root. With a dead zone of 0.6, (0.3, 0.4) gives 0.25
    // against 0.36 and no move, while (0.8, -0.1) gives 0.65 and goes on to kMoveRight.
    if (x * x + y * y < deadZone * deadZone)
        return kMoveNone;
    // Equal magnitudes go to the vertical axis.
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? kMoveRight : kMoveLeft;
    return y > 0.0f ? kMoveUp : kMoveDown;
}

// Walks up from g1, itself included, and scans the whole parent chain of g2 at each step, so the
// first match is the deepest shared ancestor. For a button and a label in the same panel it is the
// panel; if g1 is an ancestor of g2, it is g1. Separate hierarchies give null.
GameObject* BaseInputModule::FindCommonRoot(GameObject* g1, GameObject* g2)
{
    if (!IsPresentObject(g1) || !IsPresentObject(g2))
        return nullptr;
    for (Transform* t1 = TransformOfGameObject(g1); IsPresentObject(t1); t1 = ParentOfTransform(t1))
        for (Transform* t2 = TransformOfGameObject(g2); IsPresentObject(t2); t2 = ParentOfTransform(t2))
            if (t1 == t2)
                return GameObjectOfTransform(t1);
    return nullptr;
}

// Sends exits up the old branch and enters up the new one, both stopping below the common root.
// Moving from a button to a label in the same panel exits the button and enters the label; the
// panel gets neither event and stays in hovered.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData* data, GameObject* newEnterTarget)
{
    const bool targetPresent = IsPresentObject(newEnterTarget);
    // Without both an old and a new target there is no common root to stop at, so each object
    // still in hovered gets its exit.
    if (!targetPresent || !IsPresentObject(data->pointerEnter))
    {
        // Delivery may change the list: each entry is read when its turn comes.
        for (int32_t i = 0; i < data->hovered->m_Size; ++i)
            EventExecution::Execute(static_cast<GameObject*>((*data->hovered->m_Items)[i]), data, EventExecution::pointerExitHandler);
        data->hovered->Clear();
        if (!targetPresent)
        {
            // Cleared only after the exits, so their handlers still see the old target in the
            // record.
            KavexGCWriteBarrier(&data->pointerEnter, nullptr);
            return;
        }
    }
    // Equality here implies that both targets are present, so the block above was skipped and
    // hovered is still right.
    if (data->pointerEnter == newEnterTarget)
        return;

    GameObject* commonRoot = FindCommonRoot(data->pointerEnter, newEnterTarget);
    // With no common root this is null, and both walks below run to the top of their hierarchies.
    Transform* rootTransform = IsPresentObject(commonRoot) ? TransformOfGameObject(commonRoot) : nullptr;
    if (IsPresentObject(data->pointerEnter))
    {
        for (Transform* t = TransformOfGameObject(data->pointerEnter); IsPresentObject(t) && t != rootTransform; t = ParentOfTransform(t))
        {
            GameObject* exited = GameObjectOfTransform(t);
            EventExecution::Execute(exited, data, EventExecution::pointerExitHandler);
            UIObjectListRemove(data->hovered, exited);
        }
    }

    // Set between the two walks: exit handlers see the old target in pointerEnter, enter handlers
    // the new one.
    KavexGCWriteBarrier(&data->pointerEnter, newEnterTarget);
    for (Transform* t = TransformOfGameObject(newEnterTarget); IsPresentObject(t) && t != rootTransform; t = ParentOfTransform(t))
    {
        GameObject* entered = GameObjectOfTransform(t);
        EventExecution::Execute(entered, data, EventExecution::pointerEnterHandler);
        data->hovered->Add(entered);
    }
}

// The record is bound to whatever m_EventSystem held when it was first created. Later calls return
// the same object, which is why Reset comes before the new values are written.
AxisEventData* BaseInputModule::GetAxisEventData(float x, float y, float moveDeadZone)
{
    if (!m_AxisEventData)
    {
        auto* data = static_cast<AxisEventData*>(KavexObjectNew(gKavexClassSlot<AxisEventData>));
        data->ctor(m_EventSystem);
        KavexGCWriteBarrier(&m_AxisEventData, data);
    }
    m_AxisEventData->Reset();
    m_AxisEventData->moveVector = Vector2(x, y);
    m_AxisEventData->moveDir = DetermineMoveDirection(x, y, moveDeadZone);
    return m_AxisEventData;
}

BaseEventData* BaseInputModule::GetBaseEventData()
{
    if (!m_BaseEventData)
    {
        auto* data = static_cast<BaseEventData*>(KavexObjectNew(gKavexClassSlot<BaseEventData>));
        data->ctor(m_EventSystem);
        KavexGCWriteBarrier(&m_BaseEventData, data);
    }
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

bool BaseInputModule::ShouldActivateModule()
{
    // The base answer is just whether the component is active; the method is registered as
    // virtual, so a concrete module can add its own conditions.
    return IsActive();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

// The virtual steps in slot order.
KX_CLASS(kUIImage, "QuarnEngine.EventSystems", "BaseInputModule", BaseInputModule, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Field("m_RaycastResultCache", &Self::m_RaycastResultCache, kKavexFieldPrivate);
    kx.Field("m_AxisEventData", &Self::m_AxisEventData, kKavexFieldPrivate);
    kx.Field("m_EventSystem", &Self::m_EventSystem, kKavexFieldPrivate);
    kx.Field("m_BaseEventData", &Self::m_BaseEventData, kKavexFieldPrivate);
    kx.Field("m_InputOverride", &Self::m_InputOverride, kKavexFieldPrivate);
    kx.Field("m_DefaultInput", &Self::m_DefaultInput, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::Process>("Process", kVirtual);
    kx.Method<&Self::GetAxisEventData>("GetAxisEventData", kVirtual);
    kx.Method<&Self::GetBaseEventData>("GetBaseEventData", kVirtual);
    kx.Method<&Self::IsPointerOverGameObject>("IsPointerOverGameObject", kVirtual);
    kx.Method<&Self::ShouldActivateModule>("ShouldActivateModule", kVirtual);
    kx.Method<&Self::DeactivateModule>("DeactivateModule", kVirtual);
    kx.Method<&Self::ActivateModule>("ActivateModule", kVirtual);
    kx.Method<&Self::UpdateModule>("UpdateModule", kVirtual);
    kx.Method<&Self::IsModuleSupported>("IsModuleSupported", kVirtual);
    kx.Method<&Self::get_input>("get_input");
    kx.Method<&Self::get_inputOverride>("get_inputOverride");
    kx.Method<&Self::set_inputOverride>("set_inputOverride");
    kx.Method<&Self::get_eventSystem>("get_eventSystem");
    kx.StaticMethod<&Self::FindFirstRaycast>("FindFirstRaycast");
    // Two overloads share this name, so the casts choose which function each entry registers; the
    // parameter count tells them apart.
    kx.StaticMethod<static_cast<int32_t (*)(float, float, float)>(&Self::DetermineMoveDirection)>("DetermineMoveDirection");
    kx.StaticMethod<static_cast<int32_t (*)(float, float)>(&Self::DetermineMoveDirection)>("DetermineMoveDirection");
    kx.StaticMethod<&Self::FindCommonRoot>("FindCommonRoot");
    kx.Method<&Self::HandlePointerExitAndEnter>("HandlePointerExitAndEnter");
KX_END()
