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
struct KavexCustomAttrInfo;
struct KavexLivenessState;

using ScriptingClassPtr = KavexClass*;
using ScriptingMethodPtr = KavexMethod*;
using ScriptingFieldPtr = KavexField*;
using ScriptingTypePtr = const KavexType*;
using ScriptingImagePtr = KavexImage*;
using ScriptingDomainPtr = KavexDomain*;
using ScriptingThreadPtr = KavexThread*;
using ScriptingCustomAttrInfoPtr = KavexCustomAttrInfo*;
using ScriptingLivenessState = KavexLivenessState;
// ScriptingObjectPtr, ScriptingStringPtr, ScriptingArrayPtr and
// ScriptingExceptionPtr come from Runtime/Core/ScriptingTypes.h.

