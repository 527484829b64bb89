/*
 * Builds the core module's class record and defines one invoker for each row of the core invoker
 * list.
 */
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(Core, QUARN_CORE_SCRIPTING_CLASSES)

#define QUARN_DEFINE_CORE_INVOKER(slot, target, result, parameters, arguments) \
    QUARN_DEFINE_SCRIPTING_INVOKER(Core, slot, target, result, parameters, arguments)
QUARN_CORE_SCRIPTING_INVOKERS(QUARN_DEFINE_CORE_INVOKER)
