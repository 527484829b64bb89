/*
 * Builds, frees and hands out the GameCenter module's scripting class record.
 */
#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(GameCenter, QUARN_GAME_CENTER_SCRIPTING_CLASSES)
