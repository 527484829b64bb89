#pragma once
// The 16-byte ids of the XR kinds' trackables (planes, reference points,
// meshes): compared as raw bytes and hashed with XXH32 of the 16 bytes, as
// every id-keyed map of the kinds is.
#include <cstdint>
#include <cstring>

struct XRTrackableId
{
    uint64_t first;
    uint64_t second;

    bool operator==(const XRTrackableId& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }
};
static_assert(sizeof(XRTrackableId) == 16);

constexpr uint32_t kXRTrackableIdSeed = 0x8F37154B;

struct XRTrackableIdHash
{
    uint32_t operator()(const XRTrackableId& id) const;
};
