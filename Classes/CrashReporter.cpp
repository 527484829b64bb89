#include "Classes/CrashReporter.h"

void InstallCrashReporter() {}
