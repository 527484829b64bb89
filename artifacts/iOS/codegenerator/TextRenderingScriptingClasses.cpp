/*
 * Defines the text rendering module's class table from its header's slot list.
 */
#include "artifacts/iOS/codegenerator/TextRenderingScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(TextRendering, QUARN_TEXT_RENDERING_SCRIPTING_CLASSES)
