#pragma once
// What the automatic output type means in this run: SDL in a window, the WAV
// sink when a path is given, else the headless output. Set by the player
// before the audio system starts.
#include <cstdint>

void SetKitAutomaticOutput(bool window, const char* wavPath);
// One of the kit's output types.
int32_t ResolveKitAutomaticOutput();
// Null when no WAV path was given.
const char* GetKitWavOutputPath();
