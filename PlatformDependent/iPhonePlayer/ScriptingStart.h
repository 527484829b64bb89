#pragma once
// The platform's scripting start: the root domain from the "Managed" folder
// inside the Data folder, with one empty command-line argument. False when
// the runtime does not start (EngineInitScripting then ends the process).
bool StartScriptingRuntime(const char* dataFolder);
