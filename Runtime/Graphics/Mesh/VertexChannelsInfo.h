#pragma once
// The vertex channels of a layout: 14 descriptors of four bytes; an all-zero
// descriptor is an absent channel. Compared and hashed as its 56 raw bytes.
#include <cstdint>
#include <cstring>

constexpr int kVertexChannelCount = 14;

struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    // Low 4 bits the component count.
    uint8_t dimension = 0;

    bool IsValid() const { return (dimension & 0xF) != 0; }
};

struct VertexChannelsInfo
{
    ChannelInfo channels[kVertexChannelCount];

    bool operator==(const VertexChannelsInfo& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }
};
static_assert(sizeof(VertexChannelsInfo) == 56);
