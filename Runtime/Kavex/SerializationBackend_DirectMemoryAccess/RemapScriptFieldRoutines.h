#pragma once
// The routines of transfer kind 7 (PPtrRemapTransfer, both of its lists):
// what each field family hands to the remapper's ID functor, which meta flags
// it pushes around that, and what it stores back into the managed object.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"

void BuildRemapTraits(TransferKindRoutines& routines);
