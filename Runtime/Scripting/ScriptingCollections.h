#pragma once
// What the serialization of script fields asks about managed classes: the
// base class library's generic list and dictionary, and the text for enum
// fields whose underlying type it cannot store.
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace core { class string; }

namespace Scripting
{
// Whether the class is the base class library's "List`1" (any instance of it).
bool IsGenericListClass(ScriptingClassPtr klass);
// The storage array of a "List`1" class (its field at byte offset 16); null for other classes.
ScriptingFieldPtr GetListItemsField(ScriptingClassPtr klass);
// Whether the class is the base class library's "Dictionary`2".
bool IsGenericDictionaryClass(ScriptingClassPtr klass);
// "Unsupported enum type '<underlying type>' used for field '<field>' in class
// '<declaring class>'". The enum is the field's type, or its element class for
// an array field, unless the caller names it.
core::string FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field, ScriptingClassPtr enumClass = nullptr);
} // namespace Scripting
