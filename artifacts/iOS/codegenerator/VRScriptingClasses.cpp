/*
 * Defines the VR module's class table from its header's slot list.
 */
#include "artifacts/iOS/codegenerator/VRScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(VR, QUARN_VR_SCRIPTING_CLASSES)
