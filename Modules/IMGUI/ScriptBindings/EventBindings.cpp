#include "Modules/IMGUI/ScriptBindings/EventBindings.h"
#include <cstring>
#include <new>
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace EventBindings
{
namespace
{
const char kEventBindingsSourceFile[] = "Modules/IMGUI/ScriptBindings/EventBindings";

InputEvent& EventOf(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<InputEvent>(self);
}

// The state of the event's own display, else the current one.
IMGUI::GUIState& StateOfEvent(const InputEvent& event)
{
    IMGUI::GUIState* state = IMGUI::GetGUIStateForDisplay(event.displayIndex);
    return state ? *state : IMGUI::GetGUIState();
}
} // namespace

int32_t get_rawType(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(EventOf(self).type);
}

int32_t get_type(ScriptingObjectPtr self)
{
    const InputEvent& event = EventOf(self);
    return static_cast<int32_t>(IMGUI::GetGUIEventType(StateOfEvent(event), event));
}

void set_type(ScriptingObjectPtr self, int32_t type)
{
    EventOf(self).type = type;
}

int32_t GetTypeForControl(ScriptingObjectPtr self, int32_t controlID)
{
    const InputEvent& event = EventOf(self);
    return static_cast<int32_t>(IMGUI::GetGUIEventTypeForControl(StateOfEvent(event), event, controlID));
}

void Internal_Use(ScriptingObjectPtr self)
{
    EventOf(self).type = IMGUI::kEventUsed;
}

void get_mousePosition_Injected(ScriptingObjectPtr self, Vector2f& position)
{
    position = EventOf(self).mousePosition;
}

void get_delta_Injected(ScriptingObjectPtr self, Vector2f& delta)
{
    delta = EventOf(self).delta;
}

int32_t get_modifiers(ScriptingObjectPtr self)
{
    return EventOf(self).modifiers;
}

void set_modifiers(ScriptingObjectPtr self, int32_t modifiers)
{
    EventOf(self).modifiers = modifiers;
}

int32_t get_clickCount(ScriptingObjectPtr self)
{
    return EventOf(self).clickCount;
}

uint16_t get_character(ScriptingObjectPtr self)
{
    return EventOf(self).character;
}

void set_character(ScriptingObjectPtr self, uint16_t character)
{
    EventOf(self).character = character;
}

uint16_t get_keyCode(ScriptingObjectPtr self)
{
    return EventOf(self).keyCode;
}

void set_keyCode(ScriptingObjectPtr self, uint16_t keyCode)
{
    EventOf(self).keyCode = keyCode;
}

void set_displayIndex(ScriptingObjectPtr self, int32_t displayIndex)
{
    InputEvent& event = EventOf(self);
    if (displayIndex < 0 || displayIndex >= IMGUI::kGUIDisplayCount)
        Scripting::RaiseArgumentException("Display index %d is outside 0 to %d", displayIndex, IMGUI::kGUIDisplayCount - 1);
    event.displayIndex = displayIndex;
}

ScriptingStringPtr get_commandName(ScriptingObjectPtr self)
{
    const char* name = EventOf(self).GetCommandName();
    return Scripting::NewStringFromUTF8(name, std::strlen(name));
}

void* Internal_Create(int32_t displayIndex)
{
    void* memory = AllocateMemory(sizeof(InputEvent), alignof(InputEvent), kMemEditorGui, 0, kEventBindingsSourceFile, __LINE__);
    return new (memory) InputEvent(displayIndex);
}

void Internal_Destroy(void* event)
{
    if (!event)
        return;
    static_cast<InputEvent*>(event)->~InputEvent();
    FreeMemory(event, kMemEditorGui);
}

bool PopEvent(ScriptingObjectPtr event)
{
    return GetGUIEventManager().PopEvent(EventOf(event));
}

void Internal_SetNativeEvent(void* event)
{
    if (!event)
        Scripting::RaiseArgumentNullException("ptr");
    InputEvent* native = static_cast<InputEvent*>(event);
    IMGUI::GUIState* state = IMGUI::GetGUIStateForDisplay(native->displayIndex);
    (state ? *state : IMGUI::GetGUIState()).SetCurrentEvent(native);
}
} // namespace EventBindings
