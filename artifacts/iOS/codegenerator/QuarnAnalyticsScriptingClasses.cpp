/*
 * Builds the analytics class record and defines its invokers; only methods with a row in the
 * invoker list get one, not every method slot.
 */
#include "artifacts/iOS/codegenerator/QuarnAnalyticsScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"

QUARN_DEFINE_SCRIPTING_CLASSES_TABLE(QuarnAnalytics, QUARN_QUARN_ANALYTICS_SCRIPTING_CLASSES)

#define QUARN_DEFINE_QUARN_ANALYTICS_INVOKER(slot, target, result, parameters, arguments) \
    QUARN_DEFINE_SCRIPTING_INVOKER(QuarnAnalytics, slot, target, result, parameters, arguments)
QUARN_QUARN_ANALYTICS_SCRIPTING_INVOKERS(QUARN_DEFINE_QUARN_ANALYTICS_INVOKER)
