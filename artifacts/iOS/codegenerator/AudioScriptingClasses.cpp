/*
 * Builds, frees and hands out the audio module's scripting class record.
 */
#include "artifacts/iOS/codegenerator/AudioScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(Audio, QUARN_AUDIO_SCRIPTING_CLASSES)
