#pragma once
// The module's error entries: no context object, the given source and line.
#include <cstdint>

void LogJSONError(const char* message, const char* sourceFile, int32_t line);
