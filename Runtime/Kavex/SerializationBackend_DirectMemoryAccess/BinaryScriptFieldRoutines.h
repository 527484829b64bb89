#pragma once
// The routines of transfer kinds 1 (BinaryReadTransfer) and 3
// (BinaryWriteTransfer): every built-in type as a field, as the elements of
// an array or list and as a fixed buffer, the class-backed values, nested
// arrays, engine object references and fields held by reference. Both kinds
// produce and consume the same bytes.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"

void BuildBinaryReadTraits(TransferKindRoutines& routines);
void BuildBinaryWriteTraits(TransferKindRoutines& routines);
