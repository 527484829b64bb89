#pragma once
// The platform's scripting start: the root domain from the "Managed" folder
// inside the Data folder. When the runtime does not start it prints
// "KAVEX initialization failed" and ends the process with exit code 1
// (through ExitProcess, whose hook tests install); false then.
bool StartScriptingRuntime(const char* dataFolder);
