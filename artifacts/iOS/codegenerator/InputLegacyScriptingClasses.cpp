/*
 * Builds the InputLegacy class record and defines its invokers, which the GUI's script calls also
 * use to report mouse movement.
 */
#include "Runtime/Input/InputLegacyScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(InputLegacy, QUARN_INPUT_LEGACY_SCRIPTING_CLASSES)

#define QUARN_DEFINE_INPUT_LEGACY_INVOKER(slot, target, result, parameters, arguments) \
    QUARN_DEFINE_SCRIPTING_INVOKER(InputLegacy, slot, target, result, parameters, arguments)
QUARN_INPUT_LEGACY_SCRIPTING_INVOKERS(QUARN_DEFINE_INPUT_LEGACY_INVOKER)
