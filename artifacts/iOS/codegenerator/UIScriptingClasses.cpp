/*
 * Defines the UI module's class table from its header's slot list.
 */
#include "artifacts/iOS/codegenerator/UIScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(UI, QUARN_UI_SCRIPTING_CLASSES)
