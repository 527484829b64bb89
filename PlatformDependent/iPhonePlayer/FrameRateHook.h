#pragma once
// Where the engine's frame-rate changes reach the application controller. No
// receiver is installed until the controller installs its frame-rate callback;
// until then a change reaches nobody.
#include <cstdint>

using FrameRateChangeReceiver = void (*)(int32_t frameRate);
// Null removes the receiver.
void SetFrameRateChangeReceiver(FrameRateChangeReceiver receiver);
FrameRateChangeReceiver GetFrameRateChangeReceiver();
