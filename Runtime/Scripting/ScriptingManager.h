#pragma once
// Access to the scripting manager. Scripting has not started in this build, so
// there is none: no managed wrapper is ever created for an engine object.
class ScriptingManager;

ScriptingManager* GetScriptingManagerPtr();
