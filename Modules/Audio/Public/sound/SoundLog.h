#pragma once
// The sound layer's log lines carry the clip's instance id.
#include <cstdint>

void SoundLog(const char* message, int32_t mode, int32_t clipInstanceId, int32_t line);
