#pragma once
// References to the scripting runtime's objects, methods and classes: each is
// one pointer, null for none. A managed string or array is a managed object of
// its own kind; its characters and elements belong to the runtime.
#include <cstdint>

struct KavexObject;
struct KavexMethod;
struct KavexString;
struct KavexArray;

using ScriptingObjectPtr = KavexObject*;
using ScriptingMethodPtr = KavexMethod*;
using ScriptingExceptionPtr = KavexObject*;
using ScriptingStringPtr = KavexString*;
using ScriptingArrayPtr = KavexArray*;
