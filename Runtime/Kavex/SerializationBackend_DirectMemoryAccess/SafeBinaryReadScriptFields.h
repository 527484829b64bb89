#pragma once
// Transfer kind 5 (SafeBinaryRead): script fields read through a stored type
// tree that differs from the running one. Every field is looked up by name:
// an absent one keeps its value, a stored one the class lacks is passed over,
// a differing stored type is converted where a conversion is registered.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"

void BuildSafeBinaryReadTraits(TransferKindRoutines& routines);
