/*
 * Hashes the 16 id bytes, so ids equal under memcmp hash equally.
 */
#include "Modules/XR/Subsystems/XRTrackableId.h"
#include <xxhash.h>

uint32_t XRTrackableIdHash::operator()(const XRTrackableId& id) const
{
    return XXH32(&id, sizeof(id), kXRTrackableIdSeed);
}
