#pragma once
// Script objects to JSON text and back, for the script calls of
// QuarnEngine.JsonUtility. All on the thread that runs scripts; every text
// and transfer lives for the call only (temporary label).
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class JSONRead;

namespace JsonUtility
{
// The object's fields as one JSON object (indented by 4 spaces when pretty);
// the empty text for null.
core::string ToJson(ScriptingObjectPtr object, bool pretty);
// Fills objectToOverwrite (its own class), or a new instance of klass; on
// failure null, with the exception to raise set.
ScriptingObjectPtr FromJson(const core::string& text, ScriptingObjectPtr objectToOverwrite, ScriptingClassPtr klass,
                            ScriptingExceptionPtr& exception);
// False with the error text when the text is refused; the object is then untouched.
bool FromJsonOverwrite(core::string& text, ScriptingObjectPtr object, core::string& error);
// A new instance (constructor run) filled from the text; null with the error
// text when the text is refused.
ScriptingObjectPtr FromJsonNew(core::string& text, ScriptingClassPtr klass, core::string& error);
} // namespace JsonUtility

// The text parsed in place into a reader standing on the root object; null
// with the error text when it does not parse or its root is not an object.
// The reader is freed with DestroyJSONParse.
JSONRead* JSONParse(core::string& text, core::string& error, uint32_t flags);
void DestroyJSONParse(JSONRead* reader);
