#include "Runtime/Scripting/TransferFunctionScriptingTraits.h"

void InitializeTransferFunctionScriptingTraitsCaches()
{
}
