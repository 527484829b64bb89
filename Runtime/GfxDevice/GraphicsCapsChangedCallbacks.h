#pragma once
// Listeners told (with 0) after the capability record's render-path flags
// were updated. Main thread.
#include "Runtime/Core/Callbacks/CallbackArray.h"

using GraphicsCapsChangedCallbacks = CallbackArray<int32_t>;

GraphicsCapsChangedCallbacks& GetGraphicsCapsChangedCallbacks();
