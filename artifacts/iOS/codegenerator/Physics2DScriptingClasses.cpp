/*
 * Builds, frees and hands out the 2D physics scripting class record.
 */
#include "artifacts/iOS/codegenerator/Physics2DScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(Physics2D, QUARN_PHYSICS2_D_SCRIPTING_CLASSES)
