/*
 * Recognizes the base class library's generic list and dictionary by class name and image, finds
 * the list's storage field by its offset, and words the error for enum fields of an unsupported
 * underlying type.
 */
#include "Runtime/Scripting/ScriptingCollections.h"
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// Right after the object header.
constexpr int32_t kListItemsOffset = 16;

// The image comparison keeps out a class of the same name from another assembly; the namespace is
// not compared.
bool IsCorlibClassNamed(ScriptingClassPtr klass, const char* name)
{
    if (!klass)
        return false;
    const char* className = Scripting::GetClassName(klass);
    return className && strcmp(className, name) == 0 && Scripting::GetClassImage(klass) == Scripting::GetCorlibImage();
}

const char* NameTextOrEmpty(const char* name)
{
    return name ? name : "";
}
} // namespace

bool Scripting::IsGenericListClass(ScriptingClassPtr klass)
{
    return IsCorlibClassNamed(klass, "List`1");
}

ScriptingFieldPtr Scripting::GetListItemsField(ScriptingClassPtr klass)
{
    if (!IsGenericListClass(klass))
        return nullptr;
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    Scripting::GetClassFields(klass, fields);
    // Matched by offset, not by field name; null when no field sits at 16.
    for (ScriptingFieldPtr field : fields)
    {
        if (Scripting::GetFieldOffset(field) == kListItemsOffset)
            return field;
    }
    return nullptr;
}

bool Scripting::IsGenericDictionaryClass(ScriptingClassPtr klass)
{
    return IsCorlibClassNamed(klass, "Dictionary`2");
}

core::string Scripting::FormatUnsupportedEnumTypeMessage(ScriptingFieldPtr field, ScriptingClassPtr enumClass)
{
    if (!field)
        return core::string();
    if (!enumClass)
        enumClass = Scripting::ClassFromTypeOrElement(Scripting::GetFieldType(field));
    // A class that is not an enum, or is null, leaves the base type null, and the message then
    // shows '' for it. For an enum over long the name is 'Int64'.
    ScriptingTypePtr baseType = enumClass && Scripting::ClassIsEnum(enumClass) ? Scripting::GetEnumBaseType(enumClass) : nullptr;
    ScriptingClassPtr baseClass = baseType ? Scripting::ClassFromType(baseType) : nullptr;
    const char* baseName = baseClass ? Scripting::GetClassName(baseClass) : nullptr;
    const char* declaring = Scripting::GetClassName(Scripting::GetFieldParentClass(field));
    // Each name passes through NameTextOrEmpty because a null must not reach %s.
    return Format("Unsupported enum type '%s' used for field '%s' in class '%s'", NameTextOrEmpty(baseName),
                  NameTextOrEmpty(Scripting::GetFieldName(field)), NameTextOrEmpty(declaring));
}
