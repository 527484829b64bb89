#pragma once
// The managed classes and methods that the engine code of the UI module calls, one slot each in
// this order, resolved in "QuarnEngine.UIModule.dll" once per scripting domain. Read slots through
// GetUIScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_UI_SCRIPTING_CLASSES(X) \
    X(Canvas_SendWillRenderCanvases, Method, "QuarnEngine", "Canvas", "SendWillRenderCanvases")

struct UIScriptingClasses
{
    QUARN_UI_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(UI)
