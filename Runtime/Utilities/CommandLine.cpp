#include "Runtime/Utilities/CommandLine.h"

bool HasCommandLineArgument(const char* /*name*/) { return false; }

const char* GetFirstValueForCommandLineArgument(const char* /*name*/) { return ""; }
