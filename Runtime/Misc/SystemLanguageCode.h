#pragma once
// Short language codes of the system language values, and the fixed platform
// answers that the reporting modules put into their device information.
#include <cstdint>

namespace core { class string; }

// The ISO 639-1 code of a system language value (script subtags for the two
// Chinese variants); "" for an unknown value.
core::string SystemLanguageToCode(int32_t systemLanguage);

// Capability queries whose answer is fixed on this platform (bits 1 and 2 of
// the analytics device capability mask).
bool PlatformHasDeviceCapabilityBit1();
bool PlatformHasDeviceCapabilityBit2();
