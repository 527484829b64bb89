#include "Runtime/Scripting/TransferFunctionScriptingTraits.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"

void InitializeTransferFunctionScriptingTraitsCaches()
{
    // The style row waits for the immediate-mode GUI module's style class;
    // without that module the tables have no style row.
    RegisterEngineTransferFunctionScriptingTraits(nullptr);
}
