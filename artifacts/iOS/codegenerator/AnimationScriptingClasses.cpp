/*
 * Builds, frees and hands out the animation module's scripting class record.
 */
#include "artifacts/iOS/codegenerator/AnimationScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(Animation, QUARN_ANIMATION_SCRIPTING_CLASSES)
