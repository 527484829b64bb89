/*
 * Keeps one process-wide flag that registering sets and clearing resets, while the resource count
 * stays zero in either state.
 */
#include "Runtime/Misc/BuiltinResources.h"

namespace
{
bool gBuiltinResourcesRegistered = false;
}

void RegisterBuiltinResources()
{
    gBuiltinResourcesRegistered = true;
}

void ClearBuiltinResources()
{
    gBuiltinResourcesRegistered = false;
}

bool AreBuiltinResourcesRegistered()
{
    return gBuiltinResourcesRegistered;
}

uint64_t GetBuiltinResourceCount()
{
    return 0;
}
