#pragma once
// The runtime's descriptors as the engine names them. All are opaque and
// pointer-sized; null means none.
#include "Runtime/Scripting/ScriptingGCHandle.h"

struct KavexClass;
struct KavexMethod;
struct KavexField;
struct KavexType;
struct KavexImage;
struct KavexDomain;
struct KavexThread;
struct KavexString;
struct KavexArray;

using ScriptingClassPtr = KavexClass*;
using ScriptingMethodPtr = KavexMethod*;
using ScriptingFieldPtr = KavexField*;
using ScriptingTypePtr = const KavexType*;
using ScriptingImagePtr = KavexImage*;
using ScriptingDomainPtr = KavexDomain*;
using ScriptingThreadPtr = KavexThread*;
using ScriptingArrayPtr = KavexArray*;
using ScriptingExceptionPtr = ScriptingObjectPtr;
// A managed string object. (ScriptingStringPtr is still the {chars, length}
// view of the text utilities.)
using ScriptingStringObjectPtr = KavexString*;
