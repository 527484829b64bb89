/*
 * Hashes a sprite's key by packing GUID and local id into one contiguous byte array and keeping
 * the low 32 bits of SpookyHash's first output word.
 */
#include "Runtime/2D/Common/SpriteRenderDataKey.h"
#include <cstring>
#include "Runtime/Utilities/SpookyHashV2.h"

uint32_t HashSpriteRenderDataKey(const SpriteRenderDataKey& key)
{
    uint8_t bytes[sizeof(key.guid.data) + sizeof(key.localID)];
    memcpy(bytes, key.guid.data, sizeof(key.guid.data));
    memcpy(bytes + sizeof(key.guid.data), &key.localID, sizeof(key.localID));
    uint64_t first = 0;
    uint64_t second = 0;
    SpookyHash::Hash128(bytes, sizeof(bytes), &first, &second);
    return uint32_t(first);
}
