/*
 * Builds the Input module's class record and defines one invoker for each row of that module's
 * invoker list.
 */
#include "Modules/Input/InputScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(Input, QUARN_INPUT_SCRIPTING_CLASSES)

#define QUARN_DEFINE_INPUT_INVOKER(slot, target, result, parameters, arguments) \
    QUARN_DEFINE_SCRIPTING_INVOKER(Input, slot, target, result, parameters, arguments)
QUARN_INPUT_SCRIPTING_INVOKERS(QUARN_DEFINE_INPUT_INVOKER)
