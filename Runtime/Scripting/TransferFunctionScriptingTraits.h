#pragma once
// Stores the traits tables of the engine's transfers when the scripting
// domain is set up, before the domain-ready callbacks run (modules add their
// own tables there).
void InitializeTransferFunctionScriptingTraitsCaches();
