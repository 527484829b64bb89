#pragma once
// Tightly bit-packed arrays: floats quantized over their range, unsigned
// integers at the bit length of the largest, unit quaternions in 32 bits.
// Items follow one another with the same bit count, least significant bit
// first, filling each byte from bit 0. Stored as "PackedBitVector".
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct PackedFloatVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemDynamicArray};

    // itemsPerChunk floats at the start of each of chunkCount chunks
    // chunkStride bytes apart; widen adds the bits the range needs.
    void PackFloats(const float* data, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t chunkCount, int32_t bits, bool widen);
    // From item `first` on; chunkCount -1 unpacks every remaining chunk.
    void UnpackFloats(float* out, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t first = 0, int32_t chunkCount = -1) const;
    // A bit size above 32 or too few bytes for the items (read from a file).
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PackedIntVector
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemDynamicArray};

    void PackInts(const uint32_t* values, uint32_t count);
    void PackInts(const uint16_t* values, uint32_t count);
    // m_NumItems values.
    void UnpackInts(uint32_t* out) const;
    void UnpackInts(uint16_t* out) const;
    // The first count values (at most m_NumItems).
    void UnpackInts(uint32_t* out, uint32_t count) const;
    bool IsConsistent() const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct PackedQuatVector
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data{kMemDynamicArray};

    // count quaternions of four floats x, y, z, w.
    void PackQuats(const float* quaternions, uint32_t count);
    // m_NumItems quaternions; nothing when the bytes are too few.
    void UnpackQuats(float* out) const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
