#include "Runtime/Scripting/TransferFunctionScriptingTraits.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferFunctionScriptingTraits.h"
#include "Runtime/Modules/IMGUIModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"

void InitializeTransferFunctionScriptingTraitsCaches()
{
    // Without the immediate-mode GUI module the tables have no style row.
    IMGUIModule* module = GetIMGUIModule();
    RegisterEngineTransferFunctionScriptingTraits(module ? module->GetGUIStyleClass() : nullptr);
}
