#pragma once
// The JSON module's two transfer kinds of script fields: kind 9 fills a
// managed object's fields from a JSONRead, kind 8 writes them into a
// JSONWrite. These fill the kinds' routine tables; the module registers them
// (JSONSerializeModule.cpp).
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"

void BuildJSONReadTraits(TransferKindRoutines& routines);
void BuildJSONWriteTraits(TransferKindRoutines& routines);

// The tables of kinds 9 and 8, in this order, with the style row of the
// immediate-mode GUI module when it is present.
void CreateJSONTransferFunctionScriptingTraits();
