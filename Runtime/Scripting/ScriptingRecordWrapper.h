#pragma once
// A native record that is no engine object, seen by scripts through one
// managed object whose first instance field (m_Ptr) points back at the
// record. The wrapper is made on first request and kept alive by a strong
// handle the record holds; when the record goes, the wrapper's pointer is
// cleared, so scripts that still hold it find nothing behind it.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace Scripting
{
// The record's wrapper of that class; null when the class is null or no
// object can be made.
ScriptingObjectPtr GetOrCreateRecordWrapper(ScriptingGCHandle& handle, ScriptingClassPtr klass, void* record);
// Clears the wrapper's pointer and releases the handle; nothing without one.
void ReleaseRecordWrapper(ScriptingGCHandle& handle);
} // namespace Scripting
