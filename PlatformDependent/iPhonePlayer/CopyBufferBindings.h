#pragma once
// QuarnEngine.GUIUtility's system copy buffer: the pasteboard's text.
#include "Runtime/Core/ScriptingTypes.h"

namespace CopyBufferBindings
{
ScriptingStringPtr get_systemCopyBuffer();
// Null empties the pasteboard.
void set_systemCopyBuffer(ScriptingStringPtr text);
} // namespace CopyBufferBindings
