/*
 * Makes one script asset for a test class: the object is registered, given its class, namespace
 * and image by Init, awoken, and last put in the script list of the given manager.
 */
#include "tests/Runtime/Kavex/KavexTestScript.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"

KavexScript* MakeKavexTestScript(KavexManager& manager, const char* className)
{
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string(className), core::string(*className ? "KavexTests" : ""),
                 core::string(KavexTests::kImage));
    script->AwakeFromLoad(0);
    RegisterScript(manager.GetScriptList(), script);
    return script;
}
