#include "PlatformDependent/iPhonePlayer/CopyBufferBindings.h"
#include "PlatformDependent/iPhonePlayer/Pasteboard.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace CopyBufferBindings
{
ScriptingStringPtr get_systemCopyBuffer()
{
    const core::string text = GetPasteboardString();
    return Scripting::NewStringFromUTF8(text.c_str(), text.size());
}

void set_systemCopyBuffer(ScriptingStringPtr text)
{
    SetPasteboardString(text ? Scripting::ScriptingStringToCoreString(text) : core::string());
}
} // namespace CopyBufferBindings
