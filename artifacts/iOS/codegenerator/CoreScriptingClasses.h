#pragma once
// The core class table's declaration is Runtime/Scripting/CoreScriptingClasses.h; this path
// stays only for the includes that cmake/LayerAllowList.txt still names.
#include "Runtime/Scripting/CoreScriptingClasses.h"
