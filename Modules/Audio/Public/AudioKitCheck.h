#pragma once
// The kit-call check of calls whose failure the code tolerates: a failing
// call logs "file(line) : Error executing <call> (<kit error text>)" and the
// caller goes on.
#include <cstdint>
#include "Platform/Audio/KitTypes.h"

void AudioKitCallCheck(KitResult result, const char* file, int32_t line, const char* callText);

#define AUDIO_KIT_CHECK(call) AudioKitCallCheck((call), __FILE__, __LINE__, #call)
