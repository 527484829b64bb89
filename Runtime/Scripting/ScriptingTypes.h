#pragma once
// Opaque handles of the scripting runtime's objects, methods and classes.
#include <cstdint>

struct KavexObject;
struct KavexMethod;

using ScriptingObjectPtr = KavexObject*;
using ScriptingMethodPtr = KavexMethod*;
using ScriptingExceptionPtr = KavexObject*;
