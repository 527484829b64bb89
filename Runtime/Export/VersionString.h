#pragma once
// The engine's version text as scripts read it (Application.quarnVersion).
#include "Runtime/Core/ScriptingTypes.h"

// A new managed string of GetQuarnVersionText() ("2026.1.0f1").
ScriptingStringPtr NewQuarnVersionString();
