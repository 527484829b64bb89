#pragma once
// The key of a sprite's packed render data in an atlas: the sprite's asset
// GUID and its local id, stored as a "pair" of "GUID" and "SInt64". Maps of
// keys hash its 24 bytes with SpookyHash V2 (both seeds 0).
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/GUID.h"

struct SpriteRenderDataKey
{
    GUID guid;
    int64_t localID = 0;

    bool operator==(const SpriteRenderDataKey&) const = default;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The key's 24 bytes through SpookyHash V2, the 128 bits folded to 32.
uint32_t HashSpriteRenderDataKey(const SpriteRenderDataKey& key);

struct SpriteRenderDataKeyHash
{
    size_t operator()(const SpriteRenderDataKey& key) const { return HashSpriteRenderDataKey(key); }
};

// The GUID's four words as a "GUID" record.
struct StoredSpriteGUID
{
    GUID* guid;

    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(guid->data[0], "data[0]");
        transfer.Transfer(guid->data[1], "data[1]");
        transfer.Transfer(guid->data[2], "data[2]");
        transfer.Transfer(guid->data[3], "data[3]");
    }
};

template <class TransferFunction>
void SpriteRenderDataKey::Transfer(TransferFunction& transfer)
{
    StoredSpriteGUID stored{&guid};
    transfer.Transfer(stored, "first");
    transfer.Transfer(localID, "second");
}
