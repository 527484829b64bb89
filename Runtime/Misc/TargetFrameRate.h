#pragma once
// The application's target frame rate, which scripts set.
#include <cstdint>

// -1 (the platform's default) until a script sets one; nothing sets it yet.
int32_t GetTargetFrameRate();
