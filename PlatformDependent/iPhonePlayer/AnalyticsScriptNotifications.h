#pragma once
// The analytics module's class table for its script notices: built on first
// use once the domain has the managed analytics module (a game whose
// scripting manager lists "QuarnEngine.QuarnAnalyticsModule.dll"), null
// while it has not, so that such a game logs no missing classes.
#include "artifacts/iOS/codegenerator/QuarnAnalyticsScriptingClasses.h"

QuarnAnalyticsScriptingClasses* GetLoadedQuarnAnalyticsScriptingClasses();
