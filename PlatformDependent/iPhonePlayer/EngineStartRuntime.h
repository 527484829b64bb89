#pragma once
// The platform's engine entry: build banner, settings defaults, boot
// configuration, command line, then the runtime services.

// The Data folder is `dataFolder` when given, else "Data" beside the
// executable. Its "boot.config" is read with the arguments after the program
// name; without it the arguments alone make the boot configuration.
void EngineStartRuntime(int argumentCount, const char* const* arguments, const char* dataFolder = nullptr);

// The Data folder chosen by the last EngineStartRuntime; empty before.
const char* GetDataFolderPath();
void ResetDataFolderPathForTests();
