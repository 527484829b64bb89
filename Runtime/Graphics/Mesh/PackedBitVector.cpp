/*
 * Packs arrays of floats, integers and quaternions into tight bit streams and expands them again.
 * All three forms move their values through AppendPackedBits and ReadPackedBits at a running bit
 * position, with no padding between items. Floats become steps across their own range, integers
 * take the width of the largest value, and quaternions take 32 bits with one component left out.
 * Unpacking relies on the count, bit size and data still agreeing, which IsConsistent tests for
 * floats and integers.
 */
#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

namespace
{
// Writes the lowest bits first and fills at most the rest of one byte per pass. The bits are ORed
// in, so the target bytes must start as zero. Writing 5 (binary 101) in 3 bits at position 6 puts
// 01 in the top two bits of byte 0 and the last 1 in the lowest bit of byte 1.
void AppendPackedBits(uint8_t* data, uint64_t& bitPosition, uint32_t value, uint32_t bits)
{
    for (uint32_t done = 0; done < bits;)
    {
        const uint64_t byte = bitPosition >> 3;
        const uint32_t shift = uint32_t(bitPosition & 7);
        const uint32_t take = std::min(bits - done, 8 - shift);
        data[byte] = uint8_t(data[byte] | (((value >> done) & ((1u << take) - 1)) << shift));
        done += take;
        bitPosition += take;
    }
}

// Mirrors AppendPackedBits. The caller must keep bits at 32 or less and the position inside the
// data. With 0 bits no byte is read and the result is 0, so vectors of bit size 0 can do without
// data.
uint32_t ReadPackedBits(const uint8_t* data, uint64_t& bitPosition, uint32_t bits)
{
    uint32_t value = 0;
    for (uint32_t done = 0; done < bits;)
    {
        const uint64_t byte = bitPosition >> 3;
        const uint32_t shift = uint32_t(bitPosition & 7);
        const uint32_t take = std::min(bits - done, 8 - shift);
        value |= uint32_t((data[byte] >> shift) & ((1u << take) - 1)) << done;
        done += take;
        bitPosition += take;
    }
    return value;
}

uint64_t PackedByteCount(uint64_t items, uint32_t bits)
{
    // Rounds up to whole bytes: 3 items of 5 bits are 15 bits, so 2 bytes.
    return (items * bits + 7) / 8;
}

uint32_t BitLength(uint32_t value)
{
    uint32_t bits = 0;
    while (value)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

template <class Value>
void PackIntValues(PackedIntVector& vector, const Value* values, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max<uint32_t>(largest, values[i]);
    vector.m_NumItems = count;
    // A largest value of 5 gives 3 bits per item. If there are no values, or all are 0, the width
    // is 0 and no data is stored.
    vector.m_BitSize = uint8_t(BitLength(largest));
    vector.m_Data.clear();
    vector.m_Data.resize_filled(size_t(PackedByteCount(count, vector.m_BitSize)), 0);
    uint64_t bit = 0;
    for (uint32_t i = 0; i < count; ++i)
        AppendPackedBits(vector.m_Data.data(), bit, values[i], vector.m_BitSize);
}

template <class Value>
void UnpackIntValues(const PackedIntVector& vector, Value* out, uint32_t count)
{
    uint64_t bit = 0;
    const uint32_t bits = vector.m_BitSize;
    // Shifting a 32-bit value by 32 is undefined, so the full width gets its mask directly.
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    count = std::min(count, vector.m_NumItems);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = Value(ReadPackedBits(vector.m_Data.data(), bit, bits) & mask);
}
} // namespace

void PackedFloatVector::PackFloats(const float* data, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t chunkCount, int32_t bits, bool widen)
{
    float lo = INFINITY, hi = -INFINITY;
    auto item = [&](uint32_t chunk, uint32_t k) {
        float value;
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(data) + size_t(chunk) * chunkStride + size_t(k) * sizeof(float), sizeof(float));
        return value;
    };
    for (uint32_t c = 0; c < chunkCount; ++c)
        for (uint32_t k = 0; k < itemsPerChunk; ++k)
        {
            const float v = item(c, k);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    m_NumItems = itemsPerChunk * chunkCount;
    if (m_NumItems == 0)
        lo = hi = 0;
    m_Range = hi - lo;
    m_Start = lo;
    // Adds bits for ranges above 1 so that the step does not grow with the range: a range of 5 has
    // a log2 of about 2.32 and adds 3 bits.
    if (widen && m_Range > 0)
    {
        const int32_t extra = int32_t(std::ceil(std::log2(m_Range)));
        if (extra > 0)
            bits += extra;
    }
    // Equal values need no codes, since m_Start alone restores them. The cap of 24 bits keeps
    // maxCode exact as a float.
    m_BitSize = lo == hi ? 0 : uint8_t(std::clamp(bits, 0, 24));
    m_Data.clear();
    m_Data.resize_filled(size_t(PackedByteCount(m_NumItems, m_BitSize)), 0);
    if (lo == hi || m_BitSize == 0)
        return;
    const float scale = m_Range > 0 ? 1.0f / m_Range : 0.0f;
    const uint32_t maxCode = (1u << m_BitSize) - 1;
    uint64_t bit = 0;
    for (uint32_t c = 0; c < chunkCount; ++c)
        for (uint32_t k = 0; k < itemsPerChunk; ++k)
        {
            // An item the range cannot place (not a number, or an infinite
            // range) packs as the range's start.
            const float offset = (item(c, k) - m_Start) * scale;
            const float t = offset > 0.0f ? std::min(offset, 1.0f) : 0.0f;
            // Rounds to the nearest step: for a range of -1 to 1 in 8 bits, 0 gives t = 0.5 and
            // code 128, which unpacks to about 0.004. The outer min matters at 24 bits, where
            // 16777215 + 0.5 rounds to 16777216 in float, one past the largest code.
            const uint32_t q = std::min(uint32_t(t * float(maxCode) + 0.5f), maxCode);
            AppendPackedBits(m_Data.data(), bit, q, m_BitSize);
        }
}

void PackedFloatVector::UnpackFloats(float* out, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t first, int32_t chunkCount) const
{
    if (itemsPerChunk == 0)
        return;
    // A negative chunkCount means all whole chunks from item first on: 10 items, first 4 and 3 per
    // chunk give 2. Any other count is taken as given, so the caller must keep it within the
    // stored items.
    const uint32_t chunks = chunkCount < 0 ? (m_NumItems - std::min(first, m_NumItems)) / itemsPerChunk : uint32_t(chunkCount);
    // Bit size 0 would make the divisor 0; its codes are all 0, so each value comes out as
    // m_Start.
    const double scale = m_BitSize == 0 ? double(m_Range) : double(m_Range) / double((uint64_t(1) << m_BitSize) - 1);
    uint64_t bit = uint64_t(first) * m_BitSize;
    for (uint32_t c = 0; c < chunks; ++c)
    {
        uint8_t* const chunk = reinterpret_cast<uint8_t*>(out) + size_t(c) * chunkStride;
        for (uint32_t k = 0; k < itemsPerChunk; ++k)
        {
            const uint32_t q = ReadPackedBits(m_Data.data(), bit, m_BitSize);
            const float value = float(double(m_Start) + double(q) * scale);
            std::memcpy(chunk + size_t(k) * sizeof(float), &value, sizeof(float));
        }
    }
}

bool PackedFloatVector::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

void PackedIntVector::PackInts(const uint32_t* values, uint32_t count)
{
    PackIntValues(*this, values, count);
}

void PackedIntVector::PackInts(const uint16_t* values, uint32_t count)
{
    PackIntValues(*this, values, count);
}

void PackedIntVector::UnpackInts(uint32_t* out) const
{
    UnpackIntValues(*this, out, m_NumItems);
}

void PackedIntVector::UnpackInts(uint16_t* out) const
{
    UnpackIntValues(*this, out, m_NumItems);
}

void PackedIntVector::UnpackInts(uint32_t* out, uint32_t count) const
{
    UnpackIntValues(*this, out, count);
}

bool PackedIntVector::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.size() >= PackedByteCount(m_NumItems, m_BitSize);
}

void PackedQuatVector::PackQuats(const float* quaternions, uint32_t count)
{
    m_NumItems = count;
    m_Data.clear();
    m_Data.resize_filled(size_t(count) * 4, 0);
    uint64_t bit = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* const q = quaternions + size_t(i) * 4;
        int dropped = 0;
        for (int k = 1; k < 4; ++k)
            if (std::fabs(q[k]) > std::fabs(q[dropped]))
                dropped = k;
        // The low two bits name the dropped component, the one of largest magnitude, and the third
        // holds its sign: (0, 0, 0, -1) gives 3 + 4 = 7.
        AppendPackedBits(m_Data.data(), bit, uint32_t(dropped) + (q[dropped] < 0 ? 4u : 0u), 3);
        for (int k = 0; k < 4; ++k)
        {
            if (k == dropped)
                continue;
            // The component after the dropped one, wrapping from 3 to 0, gets 9 bits and the other
            // two get 10, so an item is 3 + 9 + 10 + 10 = 32 bits. UnpackQuats must follow the
            // same rule.
            const uint32_t bits = k == ((dropped + 1) & 3) ? 9 : 10;
            const float t = std::clamp((q[k] + 1.0f) * 0.5f, 0.0f, 1.0f);
            AppendPackedBits(m_Data.data(), bit, uint32_t(t * float((1u << bits) - 1)), bits);
        }
    }
}

void PackedQuatVector::UnpackQuats(float* out) const
{
    // Too little data leaves out untouched.
    if (m_Data.size() < size_t(m_NumItems) * 4)
        return;
    uint64_t bit = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        float* const q = out + size_t(i) * 4;
        const uint32_t header = ReadPackedBits(m_Data.data(), bit, 3);
        const int dropped = int(header & 3);
        float sum = 0;
        for (int k = 0; k < 4; ++k)
        {
            if (k == dropped)
                continue;
            const uint32_t bits = k == ((dropped + 1) & 3) ? 9 : 10;
            const float half = float((1u << bits) - 1) * 0.5f;
            q[k] = float(ReadPackedBits(m_Data.data(), bit, bits)) / half - 1.0f;
            sum += q[k] * q[k];
        }
        // Rebuilds the dropped component from unit length, so the packed quaternions must be
        // normalised. Rounding can push the sum above 1; the max then avoids the root of a
        // negative number.
        const float rest = std::sqrt(std::max(0.0f, 1.0f - sum));
        q[dropped] = (header & 4) ? -rest : rest;
    }
}

template <class TransferFunction>
void PackedFloatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template <class TransferFunction>
void PackedIntVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

// The quaternion form has a fixed 32 bits per item: it stores no bit size.
template <class TransferFunction>
void PackedQuatVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Align();
}

#define INSTANTIATE_PACKED_TRANSFER(Type)                      \
    template void Type::Transfer(BinaryWriteTransfer&);         \
    template void Type::Transfer(BinaryReadTransfer&);          \
    template void Type::Transfer(PPtrRemapTransfer&);           \
    template void Type::Transfer(TypeTreeBuildTransfer&);       \
    template void Type::Transfer(SafeBinaryRead&);
// The Transfer bodies exist only in this unit, so a transfer type used elsewhere has to be in the
// macro's list or linking fails.
INSTANTIATE_PACKED_TRANSFER(PackedFloatVector)
INSTANTIATE_PACKED_TRANSFER(PackedIntVector)
INSTANTIATE_PACKED_TRANSFER(PackedQuatVector)
#undef INSTANTIATE_PACKED_TRANSFER
