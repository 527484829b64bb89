/*
 * Builds the IMGUI class record and defines the invokers that call managed GUI methods through its
 * slots, fetching the record afresh on every call.
 */
#include "artifacts/iOS/codegenerator/IMGUIScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(IMGUI, QUARN_IMGUI_SCRIPTING_CLASSES)

#define QUARN_DEFINE_IMGUI_INVOKER(slot, target, result, parameters, arguments) \
    QUARN_DEFINE_SCRIPTING_INVOKER(IMGUI, slot, target, result, parameters, arguments)
QUARN_IMGUI_SCRIPTING_INVOKERS(QUARN_DEFINE_IMGUI_INVOKER)
