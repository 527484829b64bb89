#pragma once
// The immediate-mode GUI's externs that answer before the GUI dispatches events.
#include <cstdint>

namespace GUIUtilityBindings
{
// No control holds the pointer until the GUI runs its controls.
int32_t Internal_GetHotControl();
} // namespace GUIUtilityBindings
