/*
 * Defines the XR module's class table and the bodies of its invokers, both expanded from the lists
 * in its header.
 */
#include "artifacts/iOS/codegenerator/XRScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(XR, QUARN_XR_SCRIPTING_CLASSES)

#define QUARN_DEFINE_XR_INVOKER(slot, target, result, parameters, arguments) \
    QUARN_DEFINE_SCRIPTING_INVOKER(XR, slot, target, result, parameters, arguments)
QUARN_XR_SCRIPTING_INVOKERS(QUARN_DEFINE_XR_INVOKER)
