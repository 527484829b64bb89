#include "Runtime/Scripting/ScriptingManager.h"

ScriptingManager* GetScriptingManagerPtr()
{
    return nullptr;
}
