#pragma once
// Interned shader property names. A name keeps its id for the life of the
// process; built-in names answer their built-in id, other names take the
// next index of the global table from 0. "<noninit>" and null are no
// property (-1). Any thread: the table has its own lock.
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace FastPropertyName
{
ShaderPropertyID Init(const char* name);
// The name of an id made by Init; "<noninit>" for an id it did not make.
const char* GetName(ShaderPropertyID id);
void ResetForTests();
} // namespace FastPropertyName
