#pragma once
// The class list: registers the twelve non-object types, then every engine
// class of the build with the type registry under its module name, in list
// order (Runtime/Scripting/ClassList.def). Run once during engine start-up,
// before TypeManager::InitializeAllTypes.
#include <cstdint>

struct Type;

void RegisterAllClasses();

// The list's rows (tests and tools).
struct ClassListRow
{
    const char* moduleName;
    const char* className;
    int32_t persistentTypeID;
    bool built;
};
int32_t GetClassListCount();
// Null out of range.
const ClassListRow* GetClassListRow(int32_t index);
// The static record of a class not in the build yet, by name; null for others.
// Code that needs such a class recognises its objects by this record, and a
// test may register a small stand-in class under it.
Type* FindNotBuiltClassRecord(const char* className);
