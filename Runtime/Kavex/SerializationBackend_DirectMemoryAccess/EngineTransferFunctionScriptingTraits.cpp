// The traits tables of the engine's own transfers. Each kind brings the
// routines every list needs (callbacks, arrays and lists, nested objects); the
// routines of the built-in types, engine object references and objects held
// by reference come with each kind's reader, writer, describer and remapper,
// so until then those fields get no commands in that kind.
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
} // namespace

void RegisterEngineTransferFunctionScriptingTraits(ScriptingClassPtr styleClass)
{
    CreateTransferFunctionScriptingTraits(kTransferKindBinaryRead, SharedRoutines<BinaryReadTransfer>(), styleClass);
    CreateTransferFunctionScriptingTraits(kTransferKindBinaryWrite, SharedRoutines<BinaryWriteTransfer>(), styleClass);
    CreateTransferFunctionScriptingTraits(kTransferKindTypeTreeBuild, SharedRoutines<TypeTreeBuildTransfer>(), styleClass);
    // Both remap lists share the table at index 7.
    CreateTransferFunctionScriptingTraits(kTransferKindRemapAllFields, SharedRoutines<PPtrRemapTransfer>(), styleClass);
    CreateTransferFunctionScriptingTraits(kTransferKindSafeBinaryRead, SharedRoutines<SafeBinaryRead>(), styleClass);
}
