/*
 * Connects the managed keyboard class to KeyboardOnScreen. The constructor helper converts the
 * strings and returns a raw pointer to a new record, which TouchScreenKeyboard_Destroy must later
 * take back. Instance calls first resolve the managed object to its record, then mostly use static
 * keyboard functions, so two live objects read and change the same platform text.
 */
#include "Runtime/Input/ScriptBindings/TouchScreenKeyboardBindings.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/KeyboardOnScreen.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
const char kKeyboardBindingsSourceFile[] = "Runtime/Input/ScriptBindings/TouchScreenKeyboardBindings";

// Raises the managed exception when the object has no native record, so callers use it as a check
// even where they drop the result.
KeyboardOnScreen& SelfKeyboard(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<KeyboardOnScreen>(self);
}
} // namespace

void* TouchScreenKeyboardBindings::TouchScreenKeyboard_InternalConstructorHelper(InternalConstructorHelperArguments& arguments,
                                                                               ScriptingStringPtr text, ScriptingStringPtr placeholder)
{
    // These locals own the UTF-8 bytes and live until the constructor returns, which covers the
    // pointers passed to it.
    const core::string textUTF8 = Scripting::ScriptingStringToCoreString(text);
    const core::string placeholderUTF8 = Scripting::ScriptingStringToCoreString(placeholder);
    // Allocation and construction are separate steps, so the record must be released through
    // TouchScreenKeyboard_Destroy and not with delete.
    void* memory = AllocateMemory(sizeof(KeyboardOnScreen), alignof(KeyboardOnScreen), kMemDefault, 0, kKeyboardBindingsSourceFile, __LINE__);
    return new (memory) KeyboardOnScreen(textUTF8.c_str(), static_cast<int32_t>(arguments.keyboardType), arguments.autocorrection != 0,
                                         arguments.multiline != 0, arguments.secure != 0, arguments.alert != 0, placeholderUTF8.c_str(),
                                         static_cast<int32_t>(arguments.characterLimit));
}

void TouchScreenKeyboardBindings::TouchScreenKeyboard_Destroy(void* keyboard)
{
    if (!keyboard)
        return;
    // The destructor runs first because it releases the placeholder string; the block then goes
    // back under the label it was allocated with.
    static_cast<KeyboardOnScreen*>(keyboard)->~KeyboardOnScreen();
    FreeMemory(keyboard, kMemDefault);
}

ScriptingStringPtr TouchScreenKeyboardBindings::get_text(ScriptingObjectPtr self)
{
    // Called only for its null check; the text itself comes from the platform.
    SelfKeyboard(self);
    const core::string text = KeyboardOnScreen::GetText();
    return Scripting::NewStringWithLength(text.c_str(), text.size());
}

void TouchScreenKeyboardBindings::set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    SelfKeyboard(self);
    // The converted temporary lives until the end of this statement, so its pointer is valid
    // throughout SetText.
    KeyboardOnScreen::SetText(Scripting::ScriptingStringToCoreString(text).c_str());
}

void TouchScreenKeyboardBindings::set_hideInput(bool hidden)
{
    KeyboardOnScreen::SetInputHidden(hidden);
}

bool TouchScreenKeyboardBindings::get_active(ScriptingObjectPtr self)
{
    SelfKeyboard(self);
    return KeyboardOnScreen::IsActive();
}

void TouchScreenKeyboardBindings::set_active(ScriptingObjectPtr self, bool active)
{
    SelfKeyboard(self);
    KeyboardOnScreen::SetActive(active);
}

int32_t TouchScreenKeyboardBindings::get_status(ScriptingObjectPtr self)
{
    SelfKeyboard(self);
    return KeyboardOnScreen::GetStatus();
}

void TouchScreenKeyboardBindings::set_characterLimit(ScriptingObjectPtr self, int32_t limit)
{
    // Needs the record itself, since the limit is stored there as well as sent to the shell.
    SelfKeyboard(self).SetCharacterLimit(limit);
}

void TouchScreenKeyboardBindings::GetSelection(int32_t& start, int32_t& length)
{
    KeyboardOnScreen::GetSelection(start, length);
}

void TouchScreenKeyboardBindings::SetSelection(int32_t start, int32_t length)
{
    KeyboardOnScreen::SetSelection(start, length);
}
