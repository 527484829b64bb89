#pragma once
// The caches of managed-field serialization traits, created when the
// scripting domain is set up. The serialization of script fields fills them;
// until then creating them does nothing.
void InitializeTransferFunctionScriptingTraitsCaches();
