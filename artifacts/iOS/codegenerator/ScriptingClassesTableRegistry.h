#pragma once
// The domain's lists of generated class tables: the build function of every
// table used so far, in the order of first use, and its free function.
#include <cstdint>

using ScriptingClassesTableFunction = void (*)();

// Adds each function to its list unless it is there already: a pair
// registered twice is held once.
void RegisterScriptingClassesTable(ScriptingClassesTableFunction build, ScriptingClassesTableFunction free);

// Frees every table used so far (the common-classes release).
void FreeScriptingClassesTables();
// Rebuilds every table used so far, in the order of first use.
void BuildScriptingClassesTables();

// The number of tables registered.
uint32_t GetScriptingClassesTableCount();

// Empties both lists (tests).
void ResetScriptingClassesTableRegistry();
