// The JSONSerialize module's entry. Its start-up puts the creation of the
// JSON kinds' tables (9, then 8) on the list the scripting manager fires once
// the domain and the engine's own tables exist, and adds the builder of the
// kinds' command lists to every class record built from then on; shutdown
// removes both (the tables stay in the cache).
#include "Modules/JSONSerialize/Public/JSONScriptFields.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Modules/IMGUIModuleInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gJSONSerializeModuleFlag;
ModuleDescriptor gJSONSerializeDescriptor;

TransferKindRoutines MakeRoutines(void (*build)(TransferKindRoutines&))
{
    TransferKindRoutines routines;
    build(routines);
    return routines;
}

void BuildJSONCommandLists(ScriptingClassPtr klass, ClassSerializationCommands& commands, bool& depthWarningLogged)
{
    BuildSerializationCommandListForKind(kTransferKindJSONRead, klass, commands, depthWarningLogged);
    BuildSerializationCommandListForKind(kTransferKindJSONWrite, klass, commands, depthWarningLogged);
}
} // namespace

void CreateJSONTransferFunctionScriptingTraits()
{
    IMGUIModule* module = GetIMGUIModule();
    ScriptingClassPtr styleClass = module ? module->GetGUIStyleClass() : nullptr;
    CreateTransferFunctionScriptingTraits(kTransferKindJSONRead, MakeRoutines(&BuildJSONReadTraits), styleClass);
    CreateTransferFunctionScriptingTraits(kTransferKindJSONWrite, MakeRoutines(&BuildJSONWriteTraits), styleClass);
}

const ModuleDescriptor* GetModuleDescriptor_JSONSerialize()
{
    gJSONSerializeDescriptor = {nullptr, 0};
    return &gJSONSerializeDescriptor;
}

void JSONSerializeModuleStartup()
{
    if (!gJSONSerializeModuleFlag.BeginStartup())
        return;
    GlobalCallbacks::Get().scriptingManagerReady.Register(&CreateJSONTransferFunctionScriptingTraits);
    RegisterSerializationCommandsBuilder(&BuildJSONCommandLists);
}

void JSONSerializeModuleShutdown()
{
    if (!gJSONSerializeModuleFlag.BeginShutdown())
        return;
    GlobalCallbacks::Get().scriptingManagerReady.Unregister(&CreateJSONTransferFunctionScriptingTraits);
    UnregisterSerializationCommandsBuilder(&BuildJSONCommandLists);
}
