/*
 * Builds, frees and hands out the physics module's scripting class record.
 */
#include "artifacts/iOS/codegenerator/PhysicsScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(Physics, QUARN_PHYSICS_SCRIPTING_CLASSES)
