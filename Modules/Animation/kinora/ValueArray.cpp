/*
 * Allocates, copies, masks and blends sets of animation values stored as one array per type, where
 * a mask byte tells whether a value is present and a float holds its accumulated weight. A blend
 * runs in order: the accumulator's mask is cleared, inputs are accumulated with their weights, the
 * result is completed from defaults, and layers are then blended over a base. Additive layers
 * first have a reference subtracted. The whole-array, float-only and single-transform forms share
 * the same helpers, so they give the same arithmetic. Operations on several arrays stop at the
 * smallest count, so records of different sizes can be combined.
 */
#include "Modules/Animation/kinora/ValueArray.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/ValueArrayLanes.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"

namespace kinora
{
namespace
{
using namespace lanes;

// The four products are summed across the lanes, so for float3 values the fourth component counts
// too; here it is used on quaternions, where the sign of the result tells whether two of them lie
// in the same hemisphere.
inline float Dot(Lanes a, Lanes b)
{
    const Lanes p = a * b;
    return (p[0] + p[1]) + (p[2] + p[3]);
}

// The alignment must be a power of two, since its low bits serve as the mask. For 20 and 16: 20 +
// 15 = 35, and clearing the low four bits gives 32. A value already aligned is returned unchanged.
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// How many elements each typed array needs. Everything that sizes a record goes through these
// counts, so an array left at 0 takes no space and gets a null pointer.
struct TypeCounts
{
    uint32_t positions = 0, quaternions = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};

// Bools and triggers share the bool array, so both raise the same count. An entry of another type
// is skipped and gets no storage, just as CopyValue later copies nothing for it.
TypeCounts CountTypes(const ValueArrayConstant& constant)
{
    TypeCounts counts;
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        switch (constant.m_ValueArray[i].m_Type)
        {
            case kPositionType: ++counts.positions; break;
            case kQuaternionType: ++counts.quaternions; break;
            case kScaleType: ++counts.scales; break;
            case kFloatType: ++counts.floats; break;
            case kIntType: ++counts.ints; break;
            case kBoolType:
            case kTriggerType: ++counts.bools; break;
            default: break;
        }
    }
    return counts;
}

// A record and its arrays in one block: the record first, then each array
// at its alignment, in the record's order.
template <class Record>
class BlockLayout
{
public:
    // The size starts behind the record, so the first array cannot overlap it.
    explicit BlockLayout(uint64_t recordSize) : m_Size(recordSize) {}
    // Returns the offset at which the array starts and moves the end past it. With 20 bytes used,
    // Add(3, 4, 16) returns 32 and leaves the size at 44. The offset is aligned relative to the
    // block, so the block's own address must be at least as strictly aligned.
    uint64_t Add(uint32_t count, uint64_t elementSize, uint64_t alignment)
    {
        m_Size = AlignUp(m_Size, alignment);
        const uint64_t at = m_Size;
        m_Size += uint64_t(count) * elementSize;
        return at;
    }
    uint64_t Size() const { return m_Size; }

private:
    uint64_t m_Size;
};

// An empty array gets a null pointer instead of an offset that would name the start of the next
// array or the end of the block. Code that follows such a pointer must therefore check the count
// first.
template <class T>
void PlaceArray(uint8_t* block, uint64_t at, uint32_t count, uint32_t& countField, OffsetPtr<T>& pointer)
{
    countField = count;
    pointer.Set(count != 0 ? reinterpret_cast<T*>(block + at) : nullptr);
}

// The one place that decides where the arrays of a ValueArray lie. Sizing a block and filling it
// both build this from the counts, so the two agree as long as the counts are the same.
struct ValuesLayout
{
    explicit ValuesLayout(const TypeCounts& counts)
        : layout(sizeof(ValueArray)),
          positions(layout.Add(counts.positions, sizeof(float3), 16)),
          quaternions(layout.Add(counts.quaternions, sizeof(float4), 16)),
          scales(layout.Add(counts.scales, sizeof(float3), 16)),
          floats(layout.Add(counts.floats, 4, 4)),
          ints(layout.Add(counts.ints, 4, 4)),
          bools(layout.Add(counts.bools, 1, 1))
    {
    }
    // Members are initialised in the order of declaration, not of the initialiser list. The layout
    // must stay ahead of the offsets, and the offsets in this order, because each Add continues
    // from where the previous one ended.
    BlockLayout<ValueArray> layout;
    uint64_t positions, quaternions, scales, floats, ints, bools;
};

// Builds the record inside memory the caller supplies, which must hold at least the layout's size
// and be aligned to 16 or more for the vector arrays. It allocates nothing and cannot fail.
ValueArray* PlaceValues(const TypeCounts& counts, void* memory)
{
    const ValuesLayout at(counts);
    uint8_t* block = static_cast<uint8_t*>(memory);
    // Clearing the whole block gives positions, floats, ints and bools their starting value of 0;
    // it has to come before the record is constructed, or it would wipe the counts and pointers.
    std::memset(block, 0, at.layout.Size());
    ValueArray* values = new (block) ValueArray();
    PlaceArray(block, at.positions, counts.positions, values->m_PositionCount, values->m_PositionValues);
    PlaceArray(block, at.quaternions, counts.quaternions, values->m_QuaternionCount, values->m_QuaternionValues);
    PlaceArray(block, at.scales, counts.scales, values->m_ScaleCount, values->m_ScaleValues);
    PlaceArray(block, at.floats, counts.floats, values->m_FloatCount, values->m_FloatValues);
    PlaceArray(block, at.ints, counts.ints, values->m_IntCount, values->m_IntValues);
    PlaceArray(block, at.bools, counts.bools, values->m_BoolCount, values->m_BoolValues);
    // All zeros is not a rotation, so quaternions start as the identity. A value that nothing
    // writes can then still be used as a rotation.
    for (uint32_t i = 0; i < counts.quaternions; ++i)
        values->m_QuaternionValues[i] = float4{0.0f, 0.0f, 0.0f, 1.0f};
    // Scales start at 1, as zeros would collapse the object. The fourth component is padding for
    // the lane operations and stays 0.
    for (uint32_t i = 0; i < counts.scales; ++i)
        values->m_ScaleValues[i] = float3{1.0f, 1.0f, 1.0f, 0.0f};
    return values;
}

// Record and arrays come from one allocation, so one Deallocate of the returned pointer frees them
// all. A failed allocation gives null and nothing is written.
ValueArray* CreateValues(const TypeCounts& counts, RuntimeBaseAllocator& allocator)
{
    void* block = allocator.Allocate(ValuesLayout(counts).layout.Size(), 64);
    return block ? PlaceValues(counts, block) : nullptr;
}

// A mask's or weight's five arrays of one element type in one block.
template <class Record, class Element>
Record* CreateFive(const TypeCounts& counts, RuntimeBaseAllocator& allocator, bool intsBeforeFloats)
{
    // The flag must match the record type: true for ValueArrayWeight, false for ValueArrayMask.
    // The sizes are ordered by the flag but assigned by the type further down, so a mismatch would
    // give the ints the count of the floats and the reverse.
    const uint32_t fourth = intsBeforeFloats ? counts.ints : counts.floats;
    const uint32_t fifth = intsBeforeFloats ? counts.floats : counts.ints;
    const uint32_t sizes[5] = {counts.positions, counts.quaternions, counts.scales, fourth, fifth};
    BlockLayout<Record> layout(sizeof(Record));
    uint64_t at[5];
    // Bools get no array here. Masks and weights do not cover them, which is why the masked,
    // accumulating and blending operations leave bool values alone.
    for (int i = 0; i < 5; ++i)
        at[i] = layout.Add(sizes[i], sizeof(Element), alignof(Element));
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(layout.Size(), 16));
    if (!block)
        return nullptr;
    // A new mask marks nothing as present and a new weight holds only zeros.
    std::memset(block, 0, layout.Size());
    Record* record = new (block) Record();
    PlaceArray(block, at[0], sizes[0], record->m_PositionCount, record->m_PositionValues);
    PlaceArray(block, at[1], sizes[1], record->m_QuaternionCount, record->m_QuaternionValues);
    PlaceArray(block, at[2], sizes[2], record->m_ScaleCount, record->m_ScaleValues);
    // The fourth array is the ints for a weight and the floats for a mask, following the flag the
    // callers pass.
    if constexpr (std::is_same_v<Record, ValueArrayWeight>)
    {
        PlaceArray(block, at[3], sizes[3], record->m_IntCount, record->m_IntValues);
        PlaceArray(block, at[4], sizes[4], record->m_FloatCount, record->m_FloatValues);
    }
    else
    {
        PlaceArray(block, at[3], sizes[3], record->m_FloatCount, record->m_FloatValues);
        PlaceArray(block, at[4], sizes[4], record->m_IntCount, record->m_IntValues);
    }
    return record;
}

// Copies the elements both arrays have. A longer destination keeps its remaining values, and a
// longer source is cut off. The two arrays must not overlap, as memcpy requires.
template <class T>
void CopyPrefix(uint32_t sourceCount, const OffsetPtr<T>& source, uint32_t destinationCount, const OffsetPtr<T>& destination)
{
    const uint32_t count = std::min(sourceCount, destinationCount);
    // Empty arrays have null pointers, which must not reach memcpy even with a size of 0.
    if (count != 0)
        std::memcpy(static_cast<void*>(destination.Get()), source.Get(), uint64_t(count) * sizeof(T));
}

// Every entry whose mask byte is not kSkip: 0 for the masked copy, 1 for
// its complement. The pointers are read once: a value stored through one
// could otherwise be taken as a change of the offsets.
template <uint8_t kSkip, class T>
void CopyWhere(uint32_t sourceCount, const OffsetPtr<T>& source, uint32_t destinationCount, const OffsetPtr<T>& destination, uint32_t maskCount,
               const OffsetPtr<uint8_t>& mask)
{
    // The mask limits the range as well: elements past its end count as neither marked nor
    // unmarked and are left as they were by both forms.
    const uint32_t count = std::min({sourceCount, destinationCount, maskCount});
    const T* from = source.Get();
    T* to = destination.Get();
    const uint8_t* marks = mask.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        // The two forms complement each other only for mask bytes 0 and 1. A byte of 2 differs
        // from both skip values, so both the masked copy and its complement would copy that
        // element.
        if (marks[i] != kSkip)
            to[i] = from[i];
    }
}

template <class T>
void CopyMasked(uint32_t sourceCount, const OffsetPtr<T>& source, uint32_t destinationCount, const OffsetPtr<T>& destination, uint32_t maskCount,
                const OffsetPtr<uint8_t>& mask)
{
    CopyWhere<0>(sourceCount, source, destinationCount, destination, maskCount, mask);
}

// Applies one operation to the five pairs of arrays. The same mask may be passed twice, which is
// how the in-place operations (fill and not) use it.
template <class Op>
void ForEachMaskArray(ValueArrayMask& destination, const ValueArrayMask& source, const Op& op)
{
    op(destination.m_PositionCount, destination.m_PositionValues, source.m_PositionCount, source.m_PositionValues);
    op(destination.m_QuaternionCount, destination.m_QuaternionValues, source.m_QuaternionCount, source.m_QuaternionValues);
    op(destination.m_ScaleCount, destination.m_ScaleValues, source.m_ScaleCount, source.m_ScaleValues);
    op(destination.m_FloatCount, destination.m_FloatValues, source.m_FloatCount, source.m_FloatValues);
    op(destination.m_IntCount, destination.m_IntValues, source.m_IntCount, source.m_IntValues);
}

template <class Combine>
auto MaskOp(const Combine& combine)
{
    // The returned lambda refers to the combine function and does not own it. When that function
    // is a temporary, the result has to be called within the same full expression, as the callers
    // here do; storing it for later would leave a dangling reference.
    return [&combine](uint32_t count, const OffsetPtr<uint8_t>& destination, uint32_t sourceCount, const OffsetPtr<uint8_t>& source) {
        const uint32_t n = std::min(count, sourceCount);
        // Bytes past the shorter mask keep the destination's value, also for And, where one might
        // expect them to be cleared.
        for (uint32_t i = 0; i < n; ++i)
            destination[i] = combine(destination[i], source[i]);
    };
}

// The number of elements every array an operation touches has.
template <class... Counts>
uint32_t Common(uint32_t first, Counts... rest)
{
    // Results of this bound the loops and index checks below, so no array is read or written past
    // its end whatever the sizes of the records passed together.
    return std::min({first, rest...});
}

// values[i] += w × input[i] (input null: += w), four at a time.
inline void AddScaled(float* values, const float* input, uint32_t count, float w)
{
    // With 6 elements, one pass handles the first four and the tail loop the last two. A null
    // input stands for ones, which lets the running weights be raised by the same code as the
    // values.
    const Lanes wide = Splat(w);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        Lanes sum;
        // memcpy is used for loading and storing because these float arrays are aligned to 4 bytes
        // only, not to the 16 of a lane register.
        std::memcpy(&sum, values + i, 16);
        Lanes in = Splat(1.0f);
        if (input)
            std::memcpy(&in, input + i, 16);
        sum += wide * in;
        std::memcpy(values + i, &sum, 16);
    }
    for (; i < count; ++i)
        values[i] += w * (input ? input[i] : 1.0f);
}

// Any byte other than 0 counts as set. An empty range counts as all set, and it is tested first so
// that a null mask does not reach memchr.
inline bool AllSet(const uint8_t* mask, uint32_t count)
{
    return count == 0 || std::memchr(mask, 0, count) == nullptr;
}

// A value's first contribution starts it and its weight from zero.
template <class V>
void StartFirstContributions(uint32_t count, const uint8_t* inputMask, V* accumulator, uint8_t* accumulatorMask, float* weight, float start)
{
    // After the first input every value has usually been started.
    if (AllSet(accumulatorMask, count))
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Only values this input brings are started. This makes clearing the accumulator's mask
        // enough to reuse an accumulator: leftover sums and weights are overwritten at the first
        // contribution, and values that never get one stay marked as absent.
        if (inputMask[i] && !accumulatorMask[i])
        {
            // The sums start from 0. The ints pass -1, because their weight is compared and not
            // added, so that even an input of weight 0 can win when it is the first.
            weight[i] = start;
            accumulator[i] = V{};
            accumulatorMask[i] = 1;
        }
    }
}

// Positions and scales (quaternions with the hemisphere rule) by four
// lanes. With every input present, as is usual, the sums and the weights
// are two loops without branches.
template <class V, bool kQuaternion>
void AccumulateVectors(uint32_t count, const V* input, const uint8_t* inputMask, V* accumulator, uint8_t* accumulatorMask, float* weight, float w)
{
    // This must run before the sums, as they add to whatever the accumulator and the weight hold.
    StartFirstContributions(count, inputMask, accumulator, accumulatorMask, weight, 0.0f);
    const Lanes wide = Splat(w);
    auto add = [&](uint32_t i) {
        const Lanes sum = LoadLanes(accumulator[i]);
        Lanes in = LoadLanes(input[i]);
        // A quaternion and its negative are the same rotation. The input is matched to the sign of
        // the running sum, since two nearly equal rotations stored with opposite signs would
        // otherwise cancel each other out.
        if constexpr (kQuaternion)
            in = SameHemisphere(sum, in);
        StoreLanes(accumulator[i], sum + wide * in);
    };
    if (AllSet(inputMask, count))
    {
        // The weight is raised once for each value, not once for the whole input, because
        // different inputs may bring different values and each needs its own total for the
        // completion.
        AddScaled(weight, nullptr, count, w);
        for (uint32_t i = 0; i < count; ++i)
            add(i);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        // An absent value adds neither to the sum nor to the weight, so its share is later filled
        // from the default and does not count as 0.
        if (inputMask[i])
        {
            weight[i] += w;
            add(i);
        }
    }
}

// Keeps a running sum and a running weight for each float. An input of 2 at weight 0.25 and one of
// 6 at 0.5 give a sum of 0.5 + 3 = 3.5 and a weight of 0.75; the missing 0.25 is left for
// CompleteFloats.
void AccumulateFloats(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& accumulator, ValueArrayMask& accumulatorMask,
                      ValueArrayWeight& weight, float w)
{
    const uint32_t n = Common(input.m_FloatCount, inputMask.m_FloatCount, accumulator.m_FloatCount, accumulatorMask.m_FloatCount, weight.m_FloatCount);
    const float* in = input.m_FloatValues.Get();
    const uint8_t* inMask = inputMask.m_FloatValues.Get();
    float* sum = accumulator.m_FloatValues.Get();
    float* total = weight.m_FloatValues.Get();
    StartFirstContributions(n, inMask, sum, accumulatorMask.m_FloatValues.Get(), total, 0.0f);
    // Without absent values the weights and the sums can be added in two plain loops four at a
    // time, with the same result as the masked loop below.
    if (AllSet(inMask, n))
    {
        AddScaled(total, nullptr, n, w);
        AddScaled(sum, in, n, w);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        if (inMask[i])
        {
            total[i] += w;
            sum[i] += w * in[i];
        }
    }
}

template <class V>
void CompleteVectors(uint32_t count, const V* defaults, const uint8_t* mask, const float* weight, V* values)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (mask[i] && weight[i] < 1.0f)
            StoreLanes(values[i], LoadLanes(values[i]) + Splat(1.0f - weight[i]) * LoadLanes(defaults[i]));
    }
}

// With a sum of 3.5, a weight of 0.75 and a default of 4, it adds 0.25 × 4 and gives 4.5. Without
// defaults the sum keeps its value, as if the missing share were 0.
void CompleteFloats(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weight, ValueArray& accumulator)
{
    if (!defaults)
        return;
    const uint32_t n = Common(accumulator.m_FloatCount, defaults->m_FloatCount, mask.m_FloatCount, weight.m_FloatCount);
    for (uint32_t i = 0; i < n; ++i)
    {
        if (mask.m_FloatValues[i] && weight.m_FloatValues[i] < 1.0f)
            accumulator.m_FloatValues[i] += (1.0f - weight.m_FloatValues[i]) * defaults->m_FloatValues[i];
    }
}

// A summed rotation topped up from its default (when given) below weight
// 1, then normalised.
void CompleteQuaternion(float4& value, const float4* fallback, float total)
{
    // Without a default, or from weight 1 on, the sum is only normalised.
    if (fallback && total < 1.0f)
    {
        Lanes toward = LoadLanes(*fallback);
        const Lanes sum = LoadLanes(value);
        // The default is turned to the sum's hemisphere for the same reason as the inputs while
        // accumulating: opposite signs of one rotation must not cancel.
        if (Dot(sum, toward) < 0.0f)
            toward = -toward;
        StoreLanes(value, sum + Splat(1.0f - total) * toward);
    }
    // Normalising is needed in each case, as a weighted sum of unit quaternions is generally not
    // of unit length. It also makes the total weight irrelevant to the size of the result, unlike
    // with positions and floats.
    value = QuaternionNormalize(value);
}

// With 2 below, a layer of 6 and w = 0.25, an override gives 2 + 0.25 × 4 = 3 and an additive
// layer 2 + 0.25 × 6 = 3.5. An override above 1 acts like 1, while an additive weight is not
// limited.
inline Lanes BlendLanes(Lanes below, Lanes layer, float w, bool additive)
{
    if (additive)
        return below + Splat(w) * layer;
    if (w < 1.0f)
        return below + Splat(w) * (layer - below);
    return layer;
}

// Blends one layer over what lies below it and marks each value it writes. Values the layer does
// not have are skipped, so both the output and its mark stay as earlier layers left them.
template <class V>
void BlendVectors(uint32_t count, const V* base, const V* layer, const uint8_t* layerMask, bool additive, V* output, uint8_t* outputMask, float w)
{
    // A full-weight override takes the layer's values as they are.
    if (!additive && !(w < 1.0f))
    {
        // Nothing of the lower layers shows through at full weight, so neither the base nor the
        // earlier output has to be read.
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!layerMask[i])
                continue;
            StoreLanes(output[i], LoadLanes(layer[i]));
            outputMask[i] = 1;
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!layerMask[i])
            continue;
        // The first layer to touch a value blends over the base; later ones blend over the output
        // so far. The output's mark tells the two apart, so it must be 0 for values not yet
        // written, or stale output would be used.
        const Lanes below = LoadLanes(outputMask[i] ? output[i] : base[i]);
        StoreLanes(output[i], BlendLanes(below, LoadLanes(layer[i]), w, additive));
        outputMask[i] = 1;
    }
}

// Combines two rotations with the same weight rules as BlendLanes, but keeps the result of a
// partial blend a unit quaternion.
float4 BlendQuaternion(const float4& below, const float4& layer, float w, bool additive)
{
    // The layer is a delta applied on the right of the lower rotation. Scaling x, y and z but not
    // w before normalising weakens it: w = 0 gives the identity and w = 1 the whole delta. Between
    // them the tangent of the half angle is scaled, so 90 degrees at 0.5 gives about 53 degrees,
    // not 45.
    if (additive)
        return QuaternionMultiply(below, QuaternionNormalize(float4{w * layer.x, w * layer.y, w * layer.z, layer.w}));
    if (w >= 1.0f)
        return layer;
    Lanes target = LoadLanes(layer);
    const Lanes from = LoadLanes(below);
    // The target is negated when it lies in the other hemisphere, so that the blend takes the
    // shorter way between the two rotations.
    if (Dot(target, from) < 0.0f)
        target = -target;
    float4 mixed;
    // A straight line between the two quaternions, brought back to unit length afterwards. The
    // ends are exact, but the angle does not advance quite evenly with w.
    StoreLanes(mixed, from + Splat(w) * (target - from));
    return QuaternionNormalize(mixed);
}

// The scalar form of BlendVectors, with the same choice of the value below, the same three cases
// and the same marking.
void BlendFloats(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                 ValueArrayMask& outputMask, float w)
{
    const uint32_t n = Common(output.m_FloatCount, base.m_FloatCount, layer.m_FloatCount, layerMask.m_FloatCount, outputMask.m_FloatCount);
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!layerMask.m_FloatValues[i])
            continue;
        // Reading the output only when it is marked lets the caller leave unwritten output values
        // undefined between the base and the first layer.
        const float below = outputMask.m_FloatValues[i] ? output.m_FloatValues[i] : base.m_FloatValues[i];
        const float value = layer.m_FloatValues[i];
        if (additive)
            output.m_FloatValues[i] = value * w + below;
        else if (w < 1.0f)
            output.m_FloatValues[i] = value * w + (1.0f - w) * below;
        else
            output.m_FloatValues[i] = value;
        outputMask.m_FloatValues[i] = 1;
    }
}

// Turns present values into differences from the reference, the form an additive layer has to be
// in before BlendFloats adds it. Absent values keep their absolute value.
void SubtractFloats(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    const uint32_t n = Common(values.m_FloatCount, reference.m_FloatCount, mask.m_FloatCount);
    for (uint32_t i = 0; i < n; ++i)
    {
        if (mask.m_FloatValues[i])
            values.m_FloatValues[i] -= reference.m_FloatValues[i];
    }
}

// Adds the weighted change from b to a. With a = 5, b = 3 and w = 0.5 the target rises by 1; a
// negative w takes the change away again. The mask is only read, so the caller decides what it
// marks.
void AddFloatDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& target, float w)
{
    const uint32_t n = Common(target.m_FloatCount, a.m_FloatCount, b.m_FloatCount, mask.m_FloatCount);
    for (uint32_t i = 0; i < n; ++i)
    {
        if (mask.m_FloatValues[i])
            target.m_FloatValues[i] += (a.m_FloatValues[i] - b.m_FloatValues[i]) * w;
    }
}

// One value between two arrays, by the type of its constant entry.
void CopyValue(uint32_t type, const ValueArray& source, uint32_t from, ValueArray& destination, uint32_t to)
{
    // The positions are indices within the array of this type, not entry numbers of a constant.
    // Each is checked against its own record; when either is out of range, the destination keeps
    // its value.
    switch (type)
    {
        case kFloatType:
            if (from < source.m_FloatCount && to < destination.m_FloatCount)
                destination.m_FloatValues[to] = source.m_FloatValues[from];
            break;
        case kIntType:
            if (from < source.m_IntCount && to < destination.m_IntCount)
                destination.m_IntValues[to] = source.m_IntValues[from];
            break;
        case kBoolType:
        case kTriggerType:
            if (from < source.m_BoolCount && to < destination.m_BoolCount)
                destination.m_BoolValues[to] = source.m_BoolValues[from];
            break;
        case kPositionType:
            if (from < source.m_PositionCount && to < destination.m_PositionCount)
                destination.m_PositionValues[to] = source.m_PositionValues[from];
            break;
        case kQuaternionType:
            if (from < source.m_QuaternionCount && to < destination.m_QuaternionCount)
                destination.m_QuaternionValues[to] = source.m_QuaternionValues[from];
            break;
        case kScaleType:
            if (from < source.m_ScaleCount && to < destination.m_ScaleCount)
                destination.m_ScaleValues[to] = source.m_ScaleValues[from];
            break;
        default: break;
    }
}

void CopyBound(const ValueConstant& sourceEntry, const ValueArray& source, const ValueConstant& destinationEntry, ValueArray& destination)
{
    // The types have to be identical. A bool bound to a trigger is not copied, although both live
    // in the bool array. Each entry's m_Index then leads from the binding to the element in the
    // typed array.
    if (sourceEntry.m_Type == destinationEntry.m_Type)
        CopyValue(destinationEntry.m_Type, source, sourceEntry.m_Index, destination, destinationEntry.m_Index);
}
} // namespace

float4 QuaternionNormalize(const float4& q)
{
    // Components small enough for their squares to underflow, such as 1e-23, also give a length of
    // 0 here and so end up as the identity.
    const float length2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A zero quaternion (nothing accumulated) becomes the identity rotation.
    if (!(length2 > 0.0f))
        return float4{0.0f, 0.0f, 0.0f, 1.0f};
    float r = 1.0f / std::sqrt(length2);
    // Two Newton steps refine the reciprocal square root. At the exact value a step changes
    // nothing: for a squared length of 4 and r = 0.5 the factor is 1.5 - 0.5 × 4 × 0.25 = 1.
    r = r * (1.5f - 0.5f * length2 * r * r);
    r = r * (1.5f - 0.5f * length2 * r * r);
    return float4{q.x * r, q.y * r, q.z * r, q.w * r};
}

// The caller owns the result and returns it through DestroyValueArray with the same allocator.
// Null means the allocation failed.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    return CreateValues(CountTypes(constant), allocator);
}

// The number of bytes PlaceValueArray will write for the same constant. The constant must not
// change between the two calls, or the block may be too small.
uint64_t GetValueArrayBlockSize(const ValueArrayConstant& constant)
{
    return ValuesLayout(CountTypes(constant)).layout.Size();
}

// For a block that is part of a larger allocation. The caller keeps ownership of the memory and
// must supply it with the size from GetValueArrayBlockSize and an alignment of at least 16.
ValueArray* PlaceValueArray(const ValueArrayConstant& constant, void* block)
{
    return PlaceValues(CountTypes(constant), block);
}

// All counts but the floats stay 0, so the other arrays are null. Passing such a record to the
// whole-array operations is possible, as their loops then cover no elements of the other types.
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    TypeCounts floats;
    floats.floats = CountTypes(constant).floats;
    return CreateValues(floats, allocator);
}

// The arrays lie in the same block as the record, so they must not be freed on their own and
// pointers into them end with it.
void DestroyValueArray(ValueArray* values, RuntimeBaseAllocator& allocator)
{
    allocator.Deallocate(values);
}

// The result has all bytes 0, so it can serve as the mask of a fresh accumulator or output without
// being filled first.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    return CreateFive<ValueArrayMask, uint8_t>(CountTypes(constant), allocator, false);
}

// The layout is built anew from the counts instead of copying the block as bytes, so the copy is
// one self-contained allocation wherever the source was placed. The caller destroys it like any
// other value array.
ValueArray* CloneValueArray(const ValueArray& values, RuntimeBaseAllocator& allocator)
{
    TypeCounts counts;
    counts.positions = values.m_PositionCount;
    counts.quaternions = values.m_QuaternionCount;
    counts.scales = values.m_ScaleCount;
    counts.floats = values.m_FloatCount;
    counts.ints = values.m_IntCount;
    counts.bools = values.m_BoolCount;
    ValueArray* copy = CreateValues(counts, allocator);
    if (copy)
        ValueArrayCopy(values, *copy);
    return copy;
}

ValueArrayMask* CloneValueArrayMask(const ValueArrayMask& mask, RuntimeBaseAllocator& allocator)
{
    // The bool count stays 0, as a mask has no such array.
    TypeCounts counts;
    counts.positions = mask.m_PositionCount;
    counts.quaternions = mask.m_QuaternionCount;
    counts.scales = mask.m_ScaleCount;
    counts.floats = mask.m_FloatCount;
    counts.ints = mask.m_IntCount;
    ValueArrayMask* copy = CreateFive<ValueArrayMask, uint8_t>(counts, allocator, false);
    if (copy)
        ValueArrayMaskCopy(mask, *copy);
    return copy;
}

void DestroyValueArrayMask(ValueArrayMask* mask, RuntimeBaseAllocator& allocator)
{
    allocator.Deallocate(mask);
}

// The starting zeros are not relied on: StartFirstContributions sets a weight when its value gets
// its first input, so one weight record can be reused for blend after blend.
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    return CreateFive<ValueArrayWeight, float>(CountTypes(constant), allocator, true);
}

void DestroyValueArrayWeight(ValueArrayWeight* weight, RuntimeBaseAllocator& allocator)
{
    allocator.Deallocate(weight);
}

// Describes an array of a single type in which entry i stands for element i. All entries share 0
// as their first field, so they cannot be told apart by it.
ValueArrayConstant* CreateUniformValueArrayConstant(uint32_t type, uint32_t count, RuntimeBaseAllocator& allocator)
{
    ValueArrayConstant* constant = CreateValueArrayConstant(count, allocator);
    if (!constant)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        constant->m_ValueArray[i] = ValueConstant{0, type, i};
    return constant;
}

// Copies the first entries only; a count beyond the constant is cut to what it has. The entries
// are taken over unchanged, including their m_Index. The new constant belongs to the caller, and
// null means the allocation failed.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant& constant, uint32_t count, RuntimeBaseAllocator& allocator)
{
    const uint32_t n = std::min(count, constant.m_Count);
    ValueArrayConstant* copy = CreateValueArrayConstant(n, allocator);
    if (copy && n != 0)
        std::memcpy(static_cast<void*>(copy->m_ValueArray.Get()), constant.m_ValueArray.Get(), uint64_t(n) * sizeof(ValueConstant));
    return copy;
}

// The one copy between whole records that includes the bools, since it needs no mask. Elements
// beyond the shorter record stay as they are.
void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    CopyPrefix(source.m_PositionCount, source.m_PositionValues, destination.m_PositionCount, destination.m_PositionValues);
    CopyPrefix(source.m_QuaternionCount, source.m_QuaternionValues, destination.m_QuaternionCount, destination.m_QuaternionValues);
    CopyPrefix(source.m_ScaleCount, source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues);
    ValueArrayFloatCopy(source, destination);
    CopyPrefix(source.m_IntCount, source.m_IntValues, destination.m_IntCount, destination.m_IntValues);
    CopyPrefix(source.m_BoolCount, source.m_BoolValues, destination.m_BoolCount, destination.m_BoolValues);
}

// Overwrites just the marked values, so a partial pose can be laid over a complete one. Bools have
// no mask and are not copied; a caller that needs them must use ValueArrayCopy.
void ValueArrayMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMasked(source.m_PositionCount, source.m_PositionValues, destination.m_PositionCount, destination.m_PositionValues, mask.m_PositionCount,
               mask.m_PositionValues);
    CopyMasked(source.m_QuaternionCount, source.m_QuaternionValues, destination.m_QuaternionCount, destination.m_QuaternionValues,
               mask.m_QuaternionCount, mask.m_QuaternionValues);
    CopyMasked(source.m_ScaleCount, source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues, mask.m_ScaleCount, mask.m_ScaleValues);
    ValueArrayFloatMaskedCopy(source, destination, mask);
    CopyMasked(source.m_IntCount, source.m_IntValues, destination.m_IntCount, destination.m_IntValues, mask.m_IntCount, mask.m_IntValues);
}

// The counterpart of the masked copy, for filling the values a blend did not write: after it, each
// value within the common range comes either from the destination, where marked, or from the
// source.
void ValueArrayUnmaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyWhere<1>(source.m_PositionCount, source.m_PositionValues, destination.m_PositionCount, destination.m_PositionValues, mask.m_PositionCount,
                 mask.m_PositionValues);
    CopyWhere<1>(source.m_QuaternionCount, source.m_QuaternionValues, destination.m_QuaternionCount, destination.m_QuaternionValues,
                 mask.m_QuaternionCount, mask.m_QuaternionValues);
    CopyWhere<1>(source.m_ScaleCount, source.m_ScaleValues, destination.m_ScaleCount, destination.m_ScaleValues, mask.m_ScaleCount, mask.m_ScaleValues);
    CopyWhere<1>(source.m_FloatCount, source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues, mask.m_FloatCount, mask.m_FloatValues);
    CopyWhere<1>(source.m_IntCount, source.m_IntValues, destination.m_IntCount, destination.m_IntValues, mask.m_IntCount, mask.m_IntValues);
}

void ValueArrayFloatCopy(const ValueArray& source, ValueArray& destination)
{
    CopyPrefix(source.m_FloatCount, source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues);
}

void ValueArrayFloatMaskedCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyMasked(source.m_FloatCount, source.m_FloatValues, destination.m_FloatCount, destination.m_FloatValues, mask.m_FloatCount, mask.m_FloatValues);
}

// The mask is passed as its own source, which the operation ignores. The test for 0 keeps the null
// pointer of an empty array away from memset.
void ValueArrayMaskFill(ValueArrayMask& mask, uint8_t value)
{
    ForEachMaskArray(mask, mask, [value](uint32_t count, const OffsetPtr<uint8_t>& bytes, uint32_t, const OffsetPtr<uint8_t>&) {
        if (count != 0)
            std::memset(bytes.Get(), value, count);
    });
}

void ValueArrayMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForEachMaskArray(destination, source, MaskOp([](uint8_t, uint8_t s) { return s; }));
}

// Adds the source's present values to the destination's, for example to gather which values any of
// several inputs supply.
void ValueArrayMaskOr(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskArray(destination, source, MaskOp([](uint8_t d, uint8_t s) { return uint8_t(d | s); }));
}

// Works on bits, so masks should hold only 0 and 1: 1 and 2 both mean present, but their And is 0.
void ValueArrayMaskAnd(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskArray(destination, source, MaskOp([](uint8_t d, uint8_t s) { return uint8_t(d & s); }));
}

// Flips the lowest bit, which swaps 0 and 1. Other values are not inverted: 2 would become 3 and
// still count as present.
void ValueArrayMaskNot(ValueArrayMask& mask)
{
    ForEachMaskArray(mask, mask, MaskOp([](uint8_t d, uint8_t) { return uint8_t(d ^ 1); }));
}

// The float-only mask operations leave the other four arrays alone, so they also fit a full mask
// of which just the floats are to change.
void ValueArrayFloatMaskFill(ValueArrayMask& mask, uint8_t value)
{
    if (mask.m_FloatCount != 0)
        std::memset(mask.m_FloatValues.Get(), value, mask.m_FloatCount);
}

void ValueArrayFloatMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination)
{
    // The operation is built and called in one expression on purpose, as it refers to the
    // temporary combine function.
    MaskOp([](uint8_t, uint8_t s) { return s; })(destination.m_FloatCount, destination.m_FloatValues, source.m_FloatCount, source.m_FloatValues);
}

void ValueArrayFloatMaskOr(ValueArrayMask& destination, const ValueArrayMask& source)
{
    MaskOp([](uint8_t d, uint8_t s) { return uint8_t(d | s); })(destination.m_FloatCount, destination.m_FloatValues, source.m_FloatCount,
                                                               source.m_FloatValues);
}

// Called once for each input with that input's weight, starting with a cleared accumulator mask.
// The sums are not usable as they stand: ValueArrayCompleteWithDefault has to follow the last
// input, above all to normalise the rotations. Bools take no part.
void ValueArrayAccumulate(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& accumulator, ValueArrayMask& accumulatorMask,
                          ValueArrayWeight& weight, float w)
{
    AccumulateVectors<float3, false>(Common(input.m_PositionCount, inputMask.m_PositionCount, accumulator.m_PositionCount,
                                            accumulatorMask.m_PositionCount, weight.m_PositionCount),
                                     input.m_PositionValues.Get(), inputMask.m_PositionValues.Get(), accumulator.m_PositionValues.Get(),
                                     accumulatorMask.m_PositionValues.Get(), weight.m_PositionValues.Get(), w);
    // Rotations are summed component by component as well, with their signs aligned; the sum
    // becomes a rotation again only in the completion.
    AccumulateVectors<float4, true>(Common(input.m_QuaternionCount, inputMask.m_QuaternionCount, accumulator.m_QuaternionCount,
                                           accumulatorMask.m_QuaternionCount, weight.m_QuaternionCount),
                                    input.m_QuaternionValues.Get(), inputMask.m_QuaternionValues.Get(), accumulator.m_QuaternionValues.Get(),
                                    accumulatorMask.m_QuaternionValues.Get(), weight.m_QuaternionValues.Get(), w);
    AccumulateVectors<float3, false>(
        Common(input.m_ScaleCount, inputMask.m_ScaleCount, accumulator.m_ScaleCount, accumulatorMask.m_ScaleCount, weight.m_ScaleCount),
        input.m_ScaleValues.Get(), inputMask.m_ScaleValues.Get(), accumulator.m_ScaleValues.Get(), accumulatorMask.m_ScaleValues.Get(),
        weight.m_ScaleValues.Get(), w);
    AccumulateFloats(input, inputMask, accumulator, accumulatorMask, weight, w);
    // Ints cannot be mixed in a meaningful way, so for them the weight holds the largest weight so
    // far and not a total. Values 7, 8 and 9 at weights 0.4, 0.4 and 0.6 give 7, still 7, then 9.
    const uint32_t ints = Common(input.m_IntCount, inputMask.m_IntCount, accumulator.m_IntCount, accumulatorMask.m_IntCount, weight.m_IntCount);
    StartFirstContributions(ints, inputMask.m_IntValues.Get(), accumulator.m_IntValues.Get(), accumulatorMask.m_IntValues.Get(),
                            weight.m_IntValues.Get(), -1.0f);
    for (uint32_t i = 0; i < ints; ++i)
    {
        // The heaviest input wins; on a tie the earlier one stays.
        if (inputMask.m_IntValues[i] && w > weight.m_IntValues[i])
        {
            weight.m_IntValues[i] = w;
            accumulator.m_IntValues[i] = input.m_IntValues[i];
        }
    }
}

// Uses the same float sums as the full form, so the two may be mixed on one accumulator without a
// difference for the floats.
void ValueArrayFloatAccumulate(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& accumulator, ValueArrayMask& accumulatorMask,
                               ValueArrayWeight& weight, float w)
{
    AccumulateFloats(input, inputMask, accumulator, accumulatorMask, weight, w);
}

// Ends an accumulation and should run once, after the last input: the weights are not updated, so
// a second call would add the default's share again. Ints are left out, as their winner is already
// a complete value.
void ValueArrayCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weight, ValueArray& accumulator)
{
    if (defaults)
    {
        CompleteVectors(Common(accumulator.m_PositionCount, defaults->m_PositionCount, mask.m_PositionCount, weight.m_PositionCount),
                        defaults->m_PositionValues.Get(), mask.m_PositionValues.Get(), weight.m_PositionValues.Get(),
                        accumulator.m_PositionValues.Get());
        CompleteVectors(Common(accumulator.m_ScaleCount, defaults->m_ScaleCount, mask.m_ScaleCount, weight.m_ScaleCount),
                        defaults->m_ScaleValues.Get(), mask.m_ScaleValues.Get(), weight.m_ScaleValues.Get(), accumulator.m_ScaleValues.Get());
    }
    CompleteFloats(defaults, mask, weight, accumulator);
    // Rotations are handled even without defaults, because their sums still have to be normalised.
    // Those beyond the end of the defaults are treated like rotations that have none.
    const uint32_t quaternions = Common(accumulator.m_QuaternionCount, mask.m_QuaternionCount, weight.m_QuaternionCount);
    const uint32_t withDefaults = defaults ? std::min(quaternions, defaults->m_QuaternionCount) : 0;
    for (uint32_t i = 0; i < quaternions; ++i)
    {
        // An absent rotation was never started in this blend, so its old content is not touched.
        if (mask.m_QuaternionValues[i])
            CompleteQuaternion(accumulator.m_QuaternionValues[i], i < withDefaults ? &defaults->m_QuaternionValues[i] : nullptr,
                               weight.m_QuaternionValues[i]);
    }
}

void ValueArrayFloatCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weight, ValueArray& accumulator)
{
    CompleteFloats(defaults, mask, weight, accumulator);
}

// Called once for each layer from the bottom up, with the output mask cleared before the first.
// Additive layers are expected to hold differences, as ValueArraySubtractReference leaves them.
// Values that no layer has are not written here.
void ValueArrayBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                          ValueArrayMask& outputMask, float w)
{
    BlendVectors(Common(output.m_PositionCount, base.m_PositionCount, layer.m_PositionCount, layerMask.m_PositionCount, outputMask.m_PositionCount),
                 base.m_PositionValues.Get(), layer.m_PositionValues.Get(), layerMask.m_PositionValues.Get(), additive, output.m_PositionValues.Get(),
                 outputMask.m_PositionValues.Get(), w);
    // Additive scales are added and not multiplied, which matches the subtraction of the
    // reference: a scale of 2 against a reference of 1.5 is the delta 0.5.
    BlendVectors(Common(output.m_ScaleCount, base.m_ScaleCount, layer.m_ScaleCount, layerMask.m_ScaleCount, outputMask.m_ScaleCount),
                 base.m_ScaleValues.Get(), layer.m_ScaleValues.Get(), layerMask.m_ScaleValues.Get(), additive, output.m_ScaleValues.Get(),
                 outputMask.m_ScaleValues.Get(), w);
    const uint32_t quaternions =
        Common(output.m_QuaternionCount, base.m_QuaternionCount, layer.m_QuaternionCount, layerMask.m_QuaternionCount, outputMask.m_QuaternionCount);
    for (uint32_t i = 0; i < quaternions; ++i)
    {
        if (!layerMask.m_QuaternionValues[i])
            continue;
        // Taken as a copy, since the element of the output it may come from is overwritten by the
        // next statement.
        const float4 below = outputMask.m_QuaternionValues[i] ? output.m_QuaternionValues[i] : base.m_QuaternionValues[i];
        output.m_QuaternionValues[i] = BlendQuaternion(below, layer.m_QuaternionValues[i], w, additive);
        outputMask.m_QuaternionValues[i] = 1;
    }
    BlendFloats(base, layer, layerMask, additive, output, outputMask, w);
    const uint32_t ints = Common(output.m_IntCount, base.m_IntCount, layer.m_IntCount, layerMask.m_IntCount, outputMask.m_IntCount);
    for (uint32_t i = 0; i < ints; ++i)
    {
        if (!layerMask.m_IntValues[i])
            continue;
        // An int is taken over whole or not at all: above 0.5 the layer wins, and at exactly 0.5
        // it does not. The additive flag plays no part.
        if (w > 0.5f)
        {
            output.m_IntValues[i] = layer.m_IntValues[i];
            outputMask.m_IntValues[i] = 1;
        }
        else
        {
            output.m_IntValues[i] = outputMask.m_IntValues[i] ? output.m_IntValues[i] : base.m_IntValues[i];
            outputMask.m_IntValues[i] = 0;
        }
    }
}

void ValueArrayFloatBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                               ValueArrayMask& outputMask, float w)
{
    BlendFloats(base, layer, layerMask, additive, output, outputMask, w);
}

// Turns a pose into an additive one in place. Ints keep their absolute value, as they are chosen
// and not added when layers are blended.
void ValueArraySubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    auto vectors = [](uint32_t count, const float3* ref, const uint8_t* present, float3* out) {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (present[i])
                StoreLanes(out[i], LoadLanes(out[i]) - LoadLanes(ref[i]));
        }
    };
    vectors(Common(values.m_PositionCount, reference.m_PositionCount, mask.m_PositionCount), reference.m_PositionValues.Get(),
            mask.m_PositionValues.Get(), values.m_PositionValues.Get());
    vectors(Common(values.m_ScaleCount, reference.m_ScaleCount, mask.m_ScaleCount), reference.m_ScaleValues.Get(), mask.m_ScaleValues.Get(),
            values.m_ScaleValues.Get());
    const uint32_t quaternions = Common(values.m_QuaternionCount, reference.m_QuaternionCount, mask.m_QuaternionCount);
    for (uint32_t i = 0; i < quaternions; ++i)
    {
        // The delta is conjugate(reference) × value, so that reference × delta gives the value
        // back. This fits BlendQuaternion, which multiplies an additive layer on the right. The
        // conjugate is the inverse only for a unit quaternion, so the reference has to be
        // normalised.
        if (mask.m_QuaternionValues[i])
            values.m_QuaternionValues[i] =
                QuaternionNormalize(QuaternionMultiply(QuaternionConjugate(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
    }
    SubtractFloats(reference, mask, values);
}

void ValueArrayFloatSubtractReference(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    SubtractFloats(reference, mask, values);
}

// Moves the target by w times the change from b to a, for the values the mask marks. The target is
// expected to hold complete values; no weights are kept and the mask is not changed.
void ValueArrayAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& target, float w)
{
    auto vectors = [w](uint32_t count, const float3* from, const float3* to, const uint8_t* present, float3* out) {
        for (uint32_t i = 0; i < count; ++i)
        {
            // The value from a comes in as the first array and the one from b as the second, so
            // swapping the arguments would reverse the movement.
            if (present[i])
                StoreLanes(out[i], LoadLanes(out[i]) + Splat(w) * (LoadLanes(from[i]) - LoadLanes(to[i])));
        }
    };
    vectors(Common(target.m_PositionCount, a.m_PositionCount, b.m_PositionCount, mask.m_PositionCount), a.m_PositionValues.Get(),
            b.m_PositionValues.Get(), mask.m_PositionValues.Get(), target.m_PositionValues.Get());
    vectors(Common(target.m_ScaleCount, a.m_ScaleCount, b.m_ScaleCount, mask.m_ScaleCount), a.m_ScaleValues.Get(), b.m_ScaleValues.Get(),
            mask.m_ScaleValues.Get(), target.m_ScaleValues.Get());
    const uint32_t quaternions = Common(target.m_QuaternionCount, a.m_QuaternionCount, b.m_QuaternionCount, mask.m_QuaternionCount);
    for (uint32_t i = 0; i < quaternions; ++i)
    {
        if (!mask.m_QuaternionValues[i])
            continue;
        // The rotation from b to a, expressed so that b × d = a. It is multiplied onto the right
        // of the target, in the same way additive layers are applied.
        const float4 d = QuaternionMultiply(QuaternionConjugate(b.m_QuaternionValues[i]), a.m_QuaternionValues[i]);
        // The same weighting by the vector part as in BlendQuaternion. With w = -1 it gives the
        // conjugate and so undoes a delta added with w = 1.
        const float4 scaled = QuaternionNormalize(float4{w * d.x, w * d.y, w * d.z, d.w});
        target.m_QuaternionValues[i] = QuaternionNormalize(QuaternionMultiply(target.m_QuaternionValues[i], scaled));
    }
    AddFloatDelta(a, b, mask, target, w);
}

void ValueArrayFloatAddDelta(const ValueArray& a, const ValueArray& b, const ValueArrayMask& mask, ValueArray& target, float w)
{
    AddFloatDelta(a, b, mask, target, w);
}

// The table has one number for each destination entry: the source entry that feeds it, or a
// negative one for none. With {2, -1}, destination entry 0 gets source entry 2 and entry 1 keeps
// its value. One source entry may feed several destinations.
void ValueArrayCopyByBinding(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                             ValueArray& destination, const int32_t* table)
{
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t at = table[i];
        if (at >= 0 && uint32_t(at) < sourceConstant.m_Count)
            CopyBound(sourceConstant.m_ValueArray[uint32_t(at)], source, destinationConstant.m_ValueArray[i], destination);
    }
}

// The same copy with the table the other way round: it is as long as the source constant and names
// destination entries. When two source entries name the same destination, the later one stays.
void ValueArrayCopyByBindingFromSource(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                                       const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* table)
{
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t at = table[i];
        if (at >= 0 && uint32_t(at) < destinationConstant.m_Count)
            CopyBound(sourceConstant.m_ValueArray[i], source, destinationConstant.m_ValueArray[uint32_t(at)], destination);
    }
}
namespace
{
// The index when it names an element of an array of count elements.
inline bool Names(int32_t index, uint32_t count)
{
    // A negative index means that the transform has no such value. Checking here, before an
    // element's address is taken, is what lets the functions below work on transforms with only
    // some of their parts.
    return index >= 0 && uint32_t(index) < count;
}
} // namespace

// Each of the three parts is checked and copied by itself, so a transform with only a rotation
// copies just that. The index has to mean the same element in both records, which holds when both
// were laid out from one constant.
void ValueArrayTransformCopy(const ValueArray& source, ValueArray& destination, const TransformIndices& index)
{
    if (Names(index.position, source.m_PositionCount) && Names(index.position, destination.m_PositionCount))
        destination.m_PositionValues[index.position] = source.m_PositionValues[index.position];
    if (Names(index.rotation, source.m_QuaternionCount) && Names(index.rotation, destination.m_QuaternionCount))
        destination.m_QuaternionValues[index.rotation] = source.m_QuaternionValues[index.rotation];
    if (Names(index.scale, source.m_ScaleCount) && Names(index.scale, destination.m_ScaleCount))
        destination.m_ScaleValues[index.scale] = source.m_ScaleValues[index.scale];
}

// Marks or clears one transform without touching its neighbours, for instance to exclude it from a
// masked operation.
void ValueArrayTransformMaskFill(ValueArrayMask& mask, const TransformIndices& index, uint8_t value)
{
    if (Names(index.position, mask.m_PositionCount))
        mask.m_PositionValues[index.position] = value;
    if (Names(index.rotation, mask.m_QuaternionCount))
        mask.m_QuaternionValues[index.rotation] = value;
    if (Names(index.scale, mask.m_ScaleCount))
        mask.m_ScaleValues[index.scale] = value;
}

void ValueArrayTransformMaskCopy(const ValueArrayMask& source, ValueArrayMask& destination, const TransformIndices& index)
{
    if (Names(index.position, source.m_PositionCount) && Names(index.position, destination.m_PositionCount))
        destination.m_PositionValues[index.position] = source.m_PositionValues[index.position];
    if (Names(index.rotation, source.m_QuaternionCount) && Names(index.rotation, destination.m_QuaternionCount))
        destination.m_QuaternionValues[index.rotation] = source.m_QuaternionValues[index.rotation];
    if (Names(index.scale, source.m_ScaleCount) && Names(index.scale, destination.m_ScaleCount))
        destination.m_ScaleValues[index.scale] = source.m_ScaleValues[index.scale];
}

// Runs the whole-array helper on a range of one element, so starting, weighting and sign matching
// are the same as in ValueArrayAccumulate. The accumulator's mask must have been cleared for this
// transform beforehand.
void ValueArrayTransformAccumulate(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& accumulator, ValueArrayMask& accumulatorMask,
                                   ValueArrayWeight& weight, const TransformIndices& index, float w)
{
    const int32_t p = index.position;
    // The index has to lie within all five records, as the helper itself does no range check.
    if (Names(p, Common(input.m_PositionCount, inputMask.m_PositionCount, accumulator.m_PositionCount, accumulatorMask.m_PositionCount,
                        weight.m_PositionCount)))
        AccumulateVectors<float3, false>(1, &input.m_PositionValues[p], &inputMask.m_PositionValues[p], &accumulator.m_PositionValues[p],
                                         &accumulatorMask.m_PositionValues[p], &weight.m_PositionValues[p], w);
    const int32_t r = index.rotation;
    if (Names(r, Common(input.m_QuaternionCount, inputMask.m_QuaternionCount, accumulator.m_QuaternionCount, accumulatorMask.m_QuaternionCount,
                        weight.m_QuaternionCount)))
        AccumulateVectors<float4, true>(1, &input.m_QuaternionValues[r], &inputMask.m_QuaternionValues[r], &accumulator.m_QuaternionValues[r],
                                        &accumulatorMask.m_QuaternionValues[r], &weight.m_QuaternionValues[r], w);
    const int32_t c = index.scale;
    if (Names(c, Common(input.m_ScaleCount, inputMask.m_ScaleCount, accumulator.m_ScaleCount, accumulatorMask.m_ScaleCount, weight.m_ScaleCount)))
        AccumulateVectors<float3, false>(1, &input.m_ScaleValues[c], &inputMask.m_ScaleValues[c], &accumulator.m_ScaleValues[c],
                                         &accumulatorMask.m_ScaleValues[c], &weight.m_ScaleValues[c], w);
}

// The last step for a transform summed by ValueArrayTransformAccumulate, to be run once like the
// whole-array form.
void ValueArrayTransformCompleteWithDefault(const ValueArray* defaults, const ValueArrayMask& mask, const ValueArrayWeight& weight,
                                            ValueArray& accumulator, const TransformIndices& index)
{
    const int32_t p = index.position;
    if (defaults && Names(p, Common(accumulator.m_PositionCount, defaults->m_PositionCount, mask.m_PositionCount, weight.m_PositionCount)))
        CompleteVectors(1, &defaults->m_PositionValues[p], &mask.m_PositionValues[p], &weight.m_PositionValues[p], &accumulator.m_PositionValues[p]);
    const int32_t c = index.scale;
    if (defaults && Names(c, Common(accumulator.m_ScaleCount, defaults->m_ScaleCount, mask.m_ScaleCount, weight.m_ScaleCount)))
        CompleteVectors(1, &defaults->m_ScaleValues[c], &mask.m_ScaleValues[c], &weight.m_ScaleValues[c], &accumulator.m_ScaleValues[c]);
    const int32_t r = index.rotation;
    // As in the whole-array form, the rotation does not depend on the defaults: with none, or with
    // too few of them, it is still normalised.
    if (Names(r, Common(accumulator.m_QuaternionCount, mask.m_QuaternionCount, weight.m_QuaternionCount)) && mask.m_QuaternionValues[r])
        CompleteQuaternion(accumulator.m_QuaternionValues[r], defaults && Names(r, defaults->m_QuaternionCount) ? &defaults->m_QuaternionValues[r] : nullptr,
                           weight.m_QuaternionValues[r]);
}

// Blends the three parts of one transform and marks those it writes, with the same rules as
// ValueArrayBlendLayer. The output mask must be clear for this transform before its first layer.
void ValueArrayTransformBlendLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerMask, bool additive, ValueArray& output,
                                   ValueArrayMask& outputMask, const TransformIndices& index, float w)
{
    const int32_t p = index.position;
    if (Names(p, Common(output.m_PositionCount, base.m_PositionCount, layer.m_PositionCount, layerMask.m_PositionCount, outputMask.m_PositionCount)))
        BlendVectors(1, &base.m_PositionValues[p], &layer.m_PositionValues[p], &layerMask.m_PositionValues[p], additive, &output.m_PositionValues[p],
                     &outputMask.m_PositionValues[p], w);
    const int32_t c = index.scale;
    if (Names(c, Common(output.m_ScaleCount, base.m_ScaleCount, layer.m_ScaleCount, layerMask.m_ScaleCount, outputMask.m_ScaleCount)))
        BlendVectors(1, &base.m_ScaleValues[c], &layer.m_ScaleValues[c], &layerMask.m_ScaleValues[c], additive, &output.m_ScaleValues[c],
                     &outputMask.m_ScaleValues[c], w);
    const int32_t r = index.rotation;
    if (Names(r, Common(output.m_QuaternionCount, base.m_QuaternionCount, layer.m_QuaternionCount, layerMask.m_QuaternionCount,
                        outputMask.m_QuaternionCount)) &&
        layerMask.m_QuaternionValues[r])
    {
        // The result of an earlier layer is used when there is one, else the base, as in the
        // vector parts.
        const float4 below = outputMask.m_QuaternionValues[r] ? output.m_QuaternionValues[r] : base.m_QuaternionValues[r];
        output.m_QuaternionValues[r] = BlendQuaternion(below, layer.m_QuaternionValues[r], w, additive);
        outputMask.m_QuaternionValues[r] = 1;
    }
}

// The reference is a single transform and not a set of arrays, so only the values and the mask
// limit the index. The result is the same kind of delta as from ValueArraySubtractReference.
void ValueArrayTransformSubtractReference(const xform& reference, const ValueArrayMask& mask, ValueArray& values, const TransformIndices& index)
{
    const int32_t p = index.position;
    if (Names(p, Common(values.m_PositionCount, mask.m_PositionCount)) && mask.m_PositionValues[p])
        StoreLanes(values.m_PositionValues[p], LoadLanes(values.m_PositionValues[p]) - LoadLanes(reference.t));
    const int32_t r = index.rotation;
    // The order of the product matters: with the reference's conjugate on the left, the delta can
    // later be applied on the right.
    if (Names(r, Common(values.m_QuaternionCount, mask.m_QuaternionCount)) && mask.m_QuaternionValues[r])
        values.m_QuaternionValues[r] = QuaternionNormalize(QuaternionMultiply(QuaternionConjugate(reference.q), values.m_QuaternionValues[r]));
    const int32_t c = index.scale;
    if (Names(c, Common(values.m_ScaleCount, mask.m_ScaleCount)) && mask.m_ScaleValues[c])
        StoreLanes(values.m_ScaleValues[c], LoadLanes(values.m_ScaleValues[c]) - LoadLanes(reference.s));
}

// The single-transform form of ValueArrayAddDelta, with both ends of the change given as
// transforms. Parts that are absent or unmarked keep their value.
void ValueArrayTransformAddDelta(const xform& a, const xform& b, const ValueArrayMask& mask, ValueArray& target, const TransformIndices& index, float w)
{
    const int32_t p = index.position;
    if (Names(p, Common(target.m_PositionCount, mask.m_PositionCount)) && mask.m_PositionValues[p])
        StoreLanes(target.m_PositionValues[p], LoadLanes(target.m_PositionValues[p]) + Splat(w) * (LoadLanes(a.t) - LoadLanes(b.t)));
    const int32_t r = index.rotation;
    if (Names(r, Common(target.m_QuaternionCount, mask.m_QuaternionCount)) && mask.m_QuaternionValues[r])
    {
        const float4 d = QuaternionMultiply(QuaternionConjugate(b.q), a.q);
        // Scaled through the vector part and normalised, so w = 0 leaves the target's rotation as
        // it was apart from normalising.
        const float4 scaled = QuaternionNormalize(float4{w * d.x, w * d.y, w * d.z, d.w});
        target.m_QuaternionValues[r] = QuaternionNormalize(QuaternionMultiply(target.m_QuaternionValues[r], scaled));
    }
    const int32_t c = index.scale;
    if (Names(c, Common(target.m_ScaleCount, mask.m_ScaleCount)) && mask.m_ScaleValues[c])
        StoreLanes(target.m_ScaleValues[c], LoadLanes(target.m_ScaleValues[c]) + Splat(w) * (LoadLanes(a.s) - LoadLanes(b.s)));
}
} // namespace kinora
