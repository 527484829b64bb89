#pragma once
// How a kind takes a plug-in's provider struct (a void* user data, then
// function pointers) into its instance's copy, whose functions start as the
// kind's defaults. Both structs are read as words: the user data, then
// functionCount functions.
#include <cstdint>

enum class XRProviderRule
{
    // The user data is copied and each non-null function replaces the current one.
    kCopy,
    // Every function must be given; otherwise the user data is cleared, every
    // function goes back to its default and the call fails with 2.
    kAllOrNothing,
    // One function: given, both are copied; null, the user data is cleared, the default stays, 2.
    kSingle,
};

// 2 for a null provider (and, but for the copy rule, a null handle), else the rule's result.
int32_t ApplyXRProviderRule(XRProviderRule rule, const void* handle, const void* provider, void* copy, const void* const* defaults,
                            uint32_t functionCount);
