#pragma once
// The internal calls of QuarnEngine.Event: the native event behind a script
// event (its first field), read and written field by field, with its type
// filtered against the state of the event's own display.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Math/Vector2.h"

namespace EventBindings
{
int32_t get_rawType(ScriptingObjectPtr self);
int32_t get_type(ScriptingObjectPtr self);
void set_type(ScriptingObjectPtr self, int32_t type);
int32_t GetTypeForControl(ScriptingObjectPtr self, int32_t controlID);
void Internal_Use(ScriptingObjectPtr self);
void get_mousePosition_Injected(ScriptingObjectPtr self, Vector2f& position);
void get_delta_Injected(ScriptingObjectPtr self, Vector2f& delta);
int32_t get_modifiers(ScriptingObjectPtr self);
void set_modifiers(ScriptingObjectPtr self, int32_t modifiers);
int32_t get_clickCount(ScriptingObjectPtr self);
uint16_t get_character(ScriptingObjectPtr self);
void set_character(ScriptingObjectPtr self, uint16_t character);
uint16_t get_keyCode(ScriptingObjectPtr self);
void set_keyCode(ScriptingObjectPtr self, uint16_t keyCode);
// An index outside the displays raises an argument exception and keeps the old one.
void set_displayIndex(ScriptingObjectPtr self, int32_t displayIndex);
ScriptingStringPtr get_commandName(ScriptingObjectPtr self);
void* Internal_Create(int32_t displayIndex);
void Internal_Destroy(void* event);
bool PopEvent(ScriptingObjectPtr event);
void Internal_SetNativeEvent(void* event);
} // namespace EventBindings
