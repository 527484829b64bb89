#pragma once
// What the GUI's controls ask of every call: the current event (a control
// called without one raises NullReferenceException, as a null style or
// skin does), and whether an engine object is missing or destroyed.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/imgui/Event.h"

namespace QuarnEngine
{
inline Event* CurrentGUIEvent()
{
    Event* current = Event::get_current();
    if (!current)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    return current;
}

template <class T>
T* RequireGUIObject(T* object)
{
    if (!object)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    return object;
}

inline bool IsGUIObjectAlive(Object* object)
{
    return object && object->m_CachedPtr;
}
} // namespace QuarnEngine
