/*
 * Hashes and compares value types as runs of floats, with a table row giving each type's component
 * order and grouping. HashOfFloats hashes the components, combines them within each group, then
 * combines the group results. UnboxedAs supplies the payload for comparisons with boxed objects.
 */
#include "managed/CoreModule/CoreValueHashing.h"
#include <bit>
#include <cmath>

namespace QuarnEngine::ValueHashing
{
int32_t HashOfFloat(float value)
{
    return value == 0.0f ? 0 : std::bit_cast<int32_t>(value);
}

int32_t CombineHashes(const int32_t* hashes, int32_t count)
{
    // C++20 shifts: the left shift wraps, the right shift fills with the sign.
    int32_t result = hashes[0];
    if (count > 1)
        result ^= static_cast<int32_t>(static_cast<uint32_t>(hashes[1]) << 2);
    if (count > 2)
        result ^= hashes[2] >> 2;
    if (count > 3)
        result ^= hashes[3] >> 1;
    return result;
}

int32_t HashOfFloats(const float* components, const ValueTableRow& row)
{
    // Four slots suffice because rows have at most four groups of at most four parts. Bounds gives
    // 6 / 3 = 2 groups.
    int32_t groupHashes[4] = {};
    const int32_t groupCount = row.componentCount / row.groupSize;
    for (int32_t group = 0; group < groupCount; ++group)
    {
        int32_t partHashes[4] = {};
        for (int32_t part = 0; part < row.groupSize; ++part)
            partHashes[part] = HashOfFloat(components[row.hashOrder[group * row.groupSize + part]]);
        groupHashes[group] = CombineHashes(partHashes, row.groupSize);
    }
    return CombineHashes(groupHashes, groupCount);
}

bool ExactlyEqual(const float* a, const float* b, const ValueTableRow& row)
{
    for (int32_t i = 0; i < row.componentCount; ++i)
    {
        if (a[i] == b[i])
            continue;
        // Reached only when == failed, so +0 and -0 have already matched.
        if (row.exact == ExactComparison::kSameValue && std::isnan(a[i]) && std::isnan(b[i]))
            continue;
        return false;
    }
    return true;
}

const void* UnboxedAs(KavexObject* boxed, KavexClass* klass)
{
    if (!boxed || !klass || KavexObjectGetClass(boxed) != klass)
        return nullptr;
    return KavexObjectUnbox(boxed);
}
} // namespace QuarnEngine::ValueHashing
