#pragma once
// The native bodies of QuarnEngine.Object's internal calls: names, hide flags,
// text form, cloning, keeping across scene loads and lookup by instance id.
// Guarded bodies raise NullReferenceException (empty message) for a null or
// destroyed object.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

struct Quaternionf;
struct Vector3f;

namespace ObjectExport
{
int32_t GetOffsetOfInstanceIDInCPlusPlusObject();
ScriptingStringPtr GetName(ScriptingObjectPtr object);
// A null name sets the empty name.
void SetName(ScriptingObjectPtr object, ScriptingStringPtr name);
int32_t get_hideFlags(ScriptingObjectPtr self);
void set_hideFlags(ScriptingObjectPtr self, int32_t flags);
// "null" for a null or destroyed object.
ScriptingStringPtr ToString(ScriptingObjectPtr object);
void DontDestroyOnLoad(ScriptingObjectPtr object);
// The live object of that id in the instance-id map; never loads.
ScriptingObjectPtr FindObjectFromInstanceID(int32_t instanceID);
// The clone's wrapper; null when the clone is gone after waking.
ScriptingObjectPtr Internal_CloneSingle(ScriptingObjectPtr source);
ScriptingObjectPtr Internal_InstantiateSingle_Injected(ScriptingObjectPtr source, const Vector3f& position,
                                                       const Quaternionf& rotation);
} // namespace ObjectExport
