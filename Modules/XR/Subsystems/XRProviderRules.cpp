/*
 * Copies a plug-in's provider struct into an instance's own as pointer-sized words, so one routine
 * serves structs with different numbers of functions. Word 0 is the user data and word 1 + i is
 * function i, which is also entry i of the defaults.
 */
#include "Modules/XR/Subsystems/XRProviderRules.h"
#include <cstring>
#include "Modules/XR/XRSubsystem.h"

namespace
{
void* Word(const void* words, uint32_t index)
{
    void* word;
    // Copying the bytes lets unrelated struct types be read as words without breaking the aliasing
    // rules.
    std::memcpy(&word, static_cast<const char*>(words) + index * sizeof(void*), sizeof(void*));
    return word;
}

void SetWord(void* words, uint32_t index, void* value)
{
    std::memcpy(static_cast<char*>(words) + index * sizeof(void*), &value, sizeof(void*));
}

void ResetToDefaults(void* copy, const void* const* defaults, uint32_t functionCount)
{
    SetWord(copy, 0, nullptr);
    for (uint32_t i = 0; i < functionCount; ++i)
        SetWord(copy, 1 + i, const_cast<void*>(defaults[i]));
}
} // namespace

int32_t ApplyXRProviderRule(XRProviderRule rule, const void* handle, const void* provider, void* copy, const void* const* defaults,
                            uint32_t functionCount)
{
    if (!provider || !copy || (rule != XRProviderRule::kCopy && !handle))
        return kXRInvalidArguments;
    if (rule == XRProviderRule::kCopy)
    {
        SetWord(copy, 0, Word(provider, 0));
        for (uint32_t i = 0; i < functionCount; ++i)
        {
            if (void* function = Word(provider, 1 + i))
                SetWord(copy, 1 + i, function);
        }
        return kXRSuccess;
    }
    // All functions are checked before one is written, so a refused provider never leaves part of
    // itself in the copy.
    for (uint32_t i = 0; i < functionCount; ++i)
    {
        if (!Word(provider, 1 + i))
        {
            ResetToDefaults(copy, defaults, functionCount);
            return kXRInvalidArguments;
        }
    }
    // The bound is inclusive because of the user data word: 3 functions mean words 0 to 3.
    for (uint32_t i = 0; i <= functionCount; ++i)
        SetWord(copy, i, Word(provider, i));
    return kXRSuccess;
}
