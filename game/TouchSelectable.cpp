/*
 * Keeps the selected state of one pickable object and the class-wide list of enabled ones. Select
 * and Deselect change the flag and raise the events, while the finger outlives Deselect until the
 * next Update drops it. Enabling adds the object to the list; disabling removes it and ends a
 * running selection.
 */
#include "game/GameController.h"
#include "game/RelayEvents.h"
#include "game/TouchHub.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
TouchObjectList* gSelectables = nullptr;
} // namespace

int32_t IndexInList(TouchObjectList* list, KavexObject* item)
{
    // Testing the list inside the condition makes a missing list end in -1. Items are compared by
    // identity.
    for (int32_t i = 0; list && i < list->m_Size; ++i)
    {
        if ((*list->m_Items)[i] == item)
            return i;
    }
    return -1;
}

bool RemoveFromList(TouchObjectList* list, KavexObject* item)
{
    const int32_t index = IndexInList(list, item);
    if (index < 0)
        return false;
    list->RemoveAt(index);
    return true;
}

TouchObjectList* TouchSelectable::Instances()
{
    if (!gSelectables) [[unlikely]]
        KavexGCWriteBarrier(&gSelectables, NewTouchObjectList(8));
    return gSelectables;
}

void TouchSelectable::ctor()
{
    KavexGCWriteBarrier(&OnSelect, NewRelayEvent<FingerRelayEvent>());
    KavexGCWriteBarrier(&OnSelectUp, NewRelayEvent<FingerRelayEvent>());
    KavexGCWriteBarrier(&OnDeselect, NewRelayEvent<SignalRelayEvent>());
}

bool TouchSelectable::IsSelected()
{
    // With HideWhileHeld set, a selected object reports false while its finger is recorded, and
    // true once ForgetReleasedFinger has cleared that finger.
    return static_cast<bool>(IsSelectedRaw) && !(static_cast<bool>(HideWhileHeld) && SelectingFinger);
}

void TouchSelectable::Select(Finger* finger)
{
    // Flag and finger are stored before the event, so OnSelect handlers already see the new state.
    IsSelectedRaw = KavexBoolean::From(true);
    KavexGCWriteBarrier(&SelectingFinger, finger);
    InvokeRelayEvent(OnSelect, finger);
}

void TouchSelectable::Deselect()
{
    if (!static_cast<bool>(IsSelectedRaw))
        return;
    // Cleared before the events are raised, so a handler that calls Deselect again returns at the
    // check above instead of recursing.
    IsSelectedRaw = KavexBoolean::From(false);
    // The finger is kept: the per-frame step forgets it.
    if (SelectingFinger)
        InvokeRelayEvent(OnSelectUp, SelectingFinger);
    InvokeRelayEvent(OnDeselect);
}

void TouchSelectable::Register()
{
    Instances()->Add(this);
}

void TouchSelectable::Unregister()
{
    // Leaves the list first, so handlers of the deselect events no longer find this object there.
    RemoveFromList(Instances(), this);
    if (static_cast<bool>(IsSelectedRaw))
        Deselect();
}

void TouchSelectable::ForgetReleasedFinger()
{
    // Drops the finger once it is lifted, or while still down if the object was deselected.
    // Fingers are pooled, so a kept pointer could later stand for another touch.
    if (SelectingFinger && (!static_cast<bool>(SelectingFinger->Set) || !static_cast<bool>(IsSelectedRaw)))
        SelectingFinger = nullptr;
}
} // namespace Game

using namespace Game;

KX_CLASS(kGameImage, "Game", "TouchSelectable", TouchSelectable, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(HideWhileHeld)
    KX_FIELD(SelectingFinger)
    KX_FIELD(OnSelect)
    KX_FIELD(OnSelectUp)
    KX_FIELD(OnDeselect)
    KX_FIELD(IsSelectedRaw)
    kx.StaticField("Instances", &gSelectables);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Register>("OnEnable");
    kx.Method<&Self::Unregister>("OnDisable");
    kx.Method<&Self::ForgetReleasedFinger>("Update");
    KX_METHOD(IsSelected)
    kx.Method<static_cast<void (Self::*)()>(&Self::Select)>("Select");
    // The cast picks one overload; both are registered under the same name.
    kx.Method<static_cast<void (Self::*)(Finger*)>(&Self::Select)>("Select");
    KX_METHOD(Deselect)
KX_END()
