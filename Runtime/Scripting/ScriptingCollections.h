#pragma once
// What the serialization of script fields asks about managed classes: the
// base class library's generic list and dictionary, and the text for enum
// fields whose underlying type it cannot store.
#include "Runtime/ScriptingBackend/Kavex/ScriptingTypes.h"

namespace core { class string; }

namespace Scripting
{
// Whether the class is the base class library's "List`1" (any instance of it).
bool IsGenericListClass(ScriptingClassPtr klass);
// The storage array of a "List`1" class (its field at byte offset 16); null for other classes.
ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass);
// Whether the class is the base class library's "Dictionary`2".
bool IsGenericDictionaryClass(ScriptingClassPtr klass);
// "Unsupported enum type '<enum>' used for field '<field>' in class '<declaring class>'".
core::string FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field);
} // namespace Scripting
