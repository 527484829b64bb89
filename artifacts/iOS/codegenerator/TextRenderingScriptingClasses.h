#pragma once
// The managed classes and methods that the engine code of the text rendering module calls, one slot
// each in this order, resolved in "QuarnEngine.TextRenderingModule.dll" once per scripting domain.
// Read slots through GetTextRenderingScriptingClasses every time: a domain set-up replaces the
// record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_TEXT_RENDERING_SCRIPTING_CLASSES(X) \
    X(CharacterInfo, QuietClass, "QuarnEngine", "CharacterInfo", "") \
    X(Font_InvokeTextureRebuilt_Internal, Method, "QuarnEngine", "Font", "InvokeTextureRebuilt_Internal") \
    X(TextGenerator, QuietClass, "QuarnEngine", "TextGenerator", "") \
    X(UICharInfo, QuietClass, "QuarnEngine", "UICharInfo", "") \
    X(UILineInfo, QuietClass, "QuarnEngine", "UILineInfo", "") \
    X(UIVertex, QuietClass, "QuarnEngine", "UIVertex", "")

struct TextRenderingScriptingClasses
{
    QUARN_TEXT_RENDERING_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(TextRendering)
