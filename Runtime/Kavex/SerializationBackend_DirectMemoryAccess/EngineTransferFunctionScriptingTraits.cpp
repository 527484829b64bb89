// The traits tables of the engine's own transfers. Each kind brings the
// routines every list needs (callbacks, arrays and lists, nested objects); the
// binary reader and writer, the type-tree builder, the tolerant reader and
// the remapper bring the routines of every field family.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/RemapScriptFieldRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SafeBinaryReadScriptFields.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TypeTreeScriptFields.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

namespace
{
template <class Transfer>
TransferKindRoutines SharedRoutines()
{
    TransferKindRoutines routines;
    routines.invokeCallback = &InvokeSerializationCallback<Transfer>;
    routines.transferArrayOrList = &TransferArrayOrList<Transfer>;
    routines.nestedObject.transferValue = &TransferNestedObjectField;
    return routines;
}

TransferKindRoutines KindRoutines(void (*build)(TransferKindRoutines&))
{
    TransferKindRoutines routines;
    build(routines);
    return routines;
}
} // namespace

void RegisterEngineTransferFunctionScriptingTraits(ScriptingClassPtr styleClass)
{
    CreateTransferFunctionScriptingTraits(kTransferKindBinaryRead, KindRoutines(&BuildBinaryReadTraits), styleClass);
    CreateTransferFunctionScriptingTraits(kTransferKindBinaryWrite, KindRoutines(&BuildBinaryWriteTraits), styleClass);
    CreateTransferFunctionScriptingTraits(kTransferKindTypeTreeBuild, KindRoutines(&BuildTypeTreeBuildTraits), styleClass);
    // Both remap lists share the table at index 7.
    CreateTransferFunctionScriptingTraits(kTransferKindRemapAllFields, KindRoutines(&BuildRemapTraits), styleClass);
    CreateTransferFunctionScriptingTraits(kTransferKindSafeBinaryRead, KindRoutines(&BuildSafeBinaryReadTraits), styleClass);
}
