// The traits tables of the engine's own transfers. Each kind brings the
// routines every list needs (callbacks, arrays and lists, nested objects); the
// binary reader and writer and the remapper bring the routines of every field
// family. The routines of the built-in types, engine object references and
// objects held by reference of the describer and the tolerant reader come
// with those kinds, so until then those fields get no commands there.
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryScriptFieldRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/RemapScriptFieldRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SharedCommandRoutines.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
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

TransferKindRoutines BinaryRoutines(void (*build)(TransferKindRoutines&))
{
    TransferKindRoutines routines;
    build(routines);
    return routines;
}
} // namespace

void RegisterEngineTransferFunctionScriptingTraits(ScriptingClassPtr styleClass)
{
    CreateTransferFunctionScriptingTraits(kTransferKindBinaryRead, BinaryRoutines(&BuildBinaryReadTraits), styleClass);
    CreateTransferFunctionScriptingTraits(kTransferKindBinaryWrite, BinaryRoutines(&BuildBinaryWriteTraits), styleClass);
    CreateTransferFunctionScriptingTraits(kTransferKindTypeTreeBuild, SharedRoutines<TypeTreeBuildTransfer>(), styleClass);
    // Both remap lists share the table at index 7.
    CreateTransferFunctionScriptingTraits(kTransferKindRemapAllFields, BinaryRoutines(&BuildRemapTraits), styleClass);
    CreateTransferFunctionScriptingTraits(kTransferKindSafeBinaryRead, SharedRoutines<SafeBinaryRead>(), styleClass);
}
