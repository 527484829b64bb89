#pragma once
// Console lines of the code under fuzzing are dropped, so that warnings for
// malformed input do not flood the fuzzer's output. Use in a target's
// LLVMFuzzerTestOneInput: `if (!SilenceConsole()) return 0;` (the first call
// installs the hook).
#include <cstdarg>
#include <cstdint>
#include "Runtime/Utilities/LogAssert.h"

inline bool SilenceConsole()
{
    static const bool installed = [] {
        SetConsolePrintHook([](int32_t, const char*, va_list) { return 0; });
        return true;
    }();
    return installed;
}
