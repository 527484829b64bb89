#pragma once
// The native bodies of QuarnEngine.TouchScreenKeyboard. Instance calls raise
// ArgumentNullException for "_quarn_self" when m_NativePtr is zero.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace TouchScreenKeyboardBindings
{
// The constructor's options, six u32 as the managed record lays them out.
struct InternalConstructorHelperArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
    uint32_t characterLimit;
};

// A new keyboard record (memory label 10) that configures the platform keyboard.
void* TouchScreenKeyboard_InternalConstructorHelper(InternalConstructorHelperArguments& arguments, ScriptingStringPtr text,
                                                    ScriptingStringPtr placeholder);
// Frees the record; zero frees nothing.
void TouchScreenKeyboard_Destroy(void* keyboard);
ScriptingStringPtr get_text(ScriptingObjectPtr self);
void set_text(ScriptingObjectPtr self, ScriptingStringPtr text);
void set_hideInput(bool hidden);
bool get_active(ScriptingObjectPtr self);
void set_active(ScriptingObjectPtr self, bool active);
int32_t get_status(ScriptingObjectPtr self);
void set_characterLimit(ScriptingObjectPtr self, int32_t limit);
void GetSelection(int32_t& start, int32_t& length);
void SetSelection(int32_t start, int32_t length);
} // namespace TouchScreenKeyboardBindings
