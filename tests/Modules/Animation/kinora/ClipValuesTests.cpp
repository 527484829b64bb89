// Sampled clip curves into the value layout: rotations from quaternion and
// Euler curves, ints and object references, defaults with the caller's mask
// value, and the clip's start, stop and reference values.
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <limits>
#include <vector>
#include "Modules/Animation/kinora/ClipValues.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/EulerToQuaternionSimd.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "tests/Modules/Animation/kinora/DenseClipFixture.h"

using namespace kinora;

namespace
{
// One position, three rotations, one scale, two floats and five ints, with
// per-value curve maps the test fills.
struct Layout
{
    // The arrays come from this heap and go back to it in the destructor, so it is declared first
    // and outlives them.
    memory::HeapAllocator heap{kMemAnimation};
    ValueArrayConstant* constant = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;
    // Each map gives the first curve of a value, with -1 for a value that has no curves. A
    // rotation can be bound through the quaternion map or the Euler map; order picks the Euler
    // order.
    int16_t position[1] = {-1}, rotation[3] = {-1, -1, -1}, euler[3] = {-1, -1, -1}, order[3] = {0, 0, 0}, scale[1] = {-1}, floats[2] = {-1, -1},
            ints[5] = {-1, -1, -1, -1, -1}, isObject[5] = {0, 0, 0, 0, 0};
    // Points into the map arrays of this same object. A copy of the binding still refers to them,
    // so the Layout has to stay alive and in place as long as the copy is used.
    AnimationSetClip binding;

    Layout()
    {
        const uint32_t types[] = {kPositionType, kQuaternionType, kQuaternionType, kQuaternionType, kScaleType, kFloatType, kFloatType,
                                  kIntType, kIntType, kIntType, kIntType, kIntType};
        constant = CreateValueArrayConstant(12, heap);
        uint32_t perType[16] = {};
        // The counter per type numbers each value within its own type: the three rotations get 0,
        // 1 and 2, the five ints 0 to 4.
        for (uint32_t i = 0; i < 12; ++i)
            constant->m_ValueArray[i] = ValueConstant{i, types[i], perType[types[i]]++};
        defaults = CreateValueArray(*constant, heap);
        values = CreateValueArray(*constant, heap);
        mask = CreateValueArrayMask(*constant, heap);
        // These defaults differ from zero, so a value taken from the defaults can be told from one
        // that was merely left cleared.
        defaults->m_FloatValues[0] = 4.0f;
        defaults->m_IntValues[2] = 77;
        defaults->m_ScaleValues[0] = float3{2, 2, 2, 0};
        binding.m_PositionMap = position;
        binding.m_RotationMap = rotation;
        binding.m_EulerMap = euler;
        binding.m_EulerOrderMap = order;
        binding.m_ScaleMap = scale;
        binding.m_FloatMap = floats;
        binding.m_DiscreteMap = ints;
        binding.m_DiscreteIsPPtrMap = isObject;
    }
    ~Layout()
    {
        DestroyValueArray(defaults, heap);
        DestroyValueArray(values, heap);
        DestroyValueArrayMask(mask, heap);
        DestroyValueArrayConstant(constant, heap);
    }
};

// The set of a target and a reference clip, as the builder makes it for them.
struct ClipPair
{
    AnimationSetClip clips[2];
    AnimationSet set;

    // The target clip comes first and the reference second. Only the bindings are copied, so both
    // layouts must outlive the pair, and the set points into the pair itself.
    ClipPair(const Layout& target, const Layout& reference) : clips{target.binding, reference.binding}
    {
        set.m_ClipCount = 2;
        set.m_ClipConstant = clips;
        set.m_DynamicFullValuesConstant = target.constant;
    }
};

// Compares the signs as well: q and -q are the same rotation but do not pass as equal here.
void ExpectQuaternion(const float4& q, float x, float y, float z, float w, const char* what)
{
    EXPECT_NEAR(q.x, x, 1e-6f) << what;
    EXPECT_NEAR(q.y, y, 1e-6f) << what;
    EXPECT_NEAR(q.z, z, 1e-6f) << what;
    EXPECT_NEAR(q.w, w, 1e-6f) << what;
}
} // namespace

TEST(ClipValuesTest, SamplesBecomeRotationsIntsAndObjectReferencesAndTheRestKeepsItsDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0-2 position, 3-6 a zero quaternion, 7-9 Euler (90, 0, 0), 10 float,
    // 11 int -1.7, 12-15 object samples 2, -1, NaN and 7, 16 int 3e9.
    const float samples[] = {1, 2, 3, 0, 0, 0, 0, 90, 0, 0, 0.5f, -1.7f, 2.0f, -1.0f, nan, 7.0f, 3e9f};
    // Only samples 0, 1 and 2 select an entry of this table.
    const int32_t table[] = {100, 101, 102};
    const ClipObjectReferences references{table, 3, sizeof(int32_t)};
    // A value written from a curve has mask 1 in either round, and a value left at its default
    // takes the mask passed in. Both rounds are needed to tell the two apart.
    for (uint8_t defaultMask : {uint8_t(0), uint8_t(1)})
    {
        Layout layout;
        layout.position[0] = 0;
        // One rotation of each kind: the first from a quaternion, the second from Euler angles,
        // the third without curves.
        layout.rotation[0] = 3;
        layout.euler[1] = 7;
        layout.floats[1] = 10;
        layout.ints[0] = 11;
        for (int32_t i = 1; i < 5; ++i)
        {
            // Ints 1 to 4 read the object samples 12 to 15.
            layout.ints[i] = int16_t(11 + i);
            layout.isObject[i] = 1;
        }
        ClipSamplesToValues(*layout.defaults, samples, 17, layout.binding, references, *layout.values, *layout.mask, defaultMask);
        const ValueArray& v = *layout.values;
        const ValueArrayMask& m = *layout.mask;
        EXPECT_EQ(v.m_PositionValues[0].z, 3.0f);
        EXPECT_EQ(m.m_PositionValues[0], 1);
        // A quaternion of length zero can't be normalized; dividing by its length would give NaN.
        ExpectQuaternion(v.m_QuaternionValues[0], 0, 0, 0, 1, "a zero quaternion is the identity");
        // 0.7853982 is 45° in radians, half of the 90° turn.
        ExpectQuaternion(v.m_QuaternionValues[1], std::sin(0.7853982f), 0, 0, std::cos(0.7853982f), "Euler (90, 0, 0)");
        EXPECT_EQ(m.m_QuaternionValues[1], 1);
        ExpectQuaternion(v.m_QuaternionValues[2], 0, 0, 0, 1, "not animated");
        EXPECT_EQ(m.m_QuaternionValues[2], defaultMask);
        EXPECT_EQ(v.m_ScaleValues[0].x, 2.0f);
        EXPECT_EQ(m.m_ScaleValues[0], defaultMask);
        EXPECT_EQ(v.m_FloatValues[0], 4.0f);
        EXPECT_EQ(m.m_FloatValues[0], defaultMask);
        EXPECT_EQ(v.m_FloatValues[1], 0.5f);
        // Rounding down would give -2.
        EXPECT_EQ(v.m_IntValues[0], -1) << "truncated toward zero";
        EXPECT_EQ(m.m_IntValues[0], 1);
        EXPECT_EQ(v.m_IntValues[1], 102) << "the third entry";
        EXPECT_EQ(m.m_IntValues[1], 1);
        // The samples -1, NaN and 7 fall outside the three entries. Int 2 then keeps its default
        // 77, which shows that the default is copied and not just a zero left in place.
        for (int32_t i = 2; i < 5; ++i)
        {
            EXPECT_EQ(v.m_IntValues[i], layout.defaults->m_IntValues[i]) << "a sample selecting no entry, " << i;
            EXPECT_EQ(m.m_IntValues[i], defaultMask) << i;
        }
    }
}

TEST(ClipValuesTest, CurveIndicesPastTheSamplesAndIntsPastTheIntRangeCountAsNotAnimated)
{
    Layout layout;
    const float samples[] = {0, 0, 3e9f};
    layout.position[0] = 1; // would need samples 1-3
    // 3e9 is above the largest int, 2147483647. In C++ converting such a float to int is
    // undefined, so the value has to be refused before the conversion.
    layout.ints[0] = 2;
    // No int is marked as an object here, so the empty references are never needed.
    ClipSamplesToValues(*layout.defaults, samples, 3, layout.binding, ClipObjectReferences{}, *layout.values, *layout.mask, 0);
    EXPECT_EQ(layout.mask->m_PositionValues[0], 0);
    EXPECT_EQ(layout.mask->m_IntValues[0], 0);
    EXPECT_EQ(layout.values->m_IntValues[0], 0);
}

TEST(ClipValuesTest, EulerOrdersFollowTheSignTable)
{
    // One row per Euler order and one column per component x, y, z, w. This table holds the sign
    // of the first product in each sum below, the next one the sign of the second.
    const float t[6][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, -1, 1, 1}, {1, 1, 1, 1}, {1, -1, 1, 1}, {1, -1, 1, 1}};
    const float u[6][4] = {{-1, 1, -1, 1}, {1, 1, -1, -1}, {-1, 1, 1, 1}, {-1, 1, 1, -1}, {1, 1, -1, 1}, {1, 1, 1, -1}};
    // Three different angles, so that a mixed-up axis changes the result.
    const float3 degrees{30, 40, 50, 0};
    // Degrees to radians and halved in one factor: 30° becomes 15° in radians.
    const float h = 0.5f * 0.0174532924f;
    const float sx = std::sin(degrees.x * h), cx = std::cos(degrees.x * h), sy = std::sin(degrees.y * h), cy = std::cos(degrees.y * h),
                sz = std::sin(degrees.z * h), cz = std::cos(degrees.z * h);
    for (int32_t order = 0; order < 6; ++order)
    {
        const float4 q = EulerDegreesToQuaternion(degrees, order);
        const float* a = t[order];
        const float* b = u[order];
        EXPECT_NEAR(q.x, a[0] * sx * cy * cz + b[0] * cx * sy * sz, 1e-6f) << order;
        EXPECT_NEAR(q.y, a[1] * sx * cy * sz + b[1] * cx * sy * cz, 1e-6f) << order;
        EXPECT_NEAR(q.z, a[2] * cx * cy * sz + b[2] * sx * sy * cz, 1e-6f) << order;
        EXPECT_NEAR(q.w, a[3] * cx * cy * cz + b[3] * sx * sy * sz, 1e-6f) << order;
    }
    // The orders run from 0 to 5.
    ExpectQuaternion(EulerDegreesToQuaternion(degrees, 6), 0, 0, 0, 1, "no such order");
}

TEST(ClipValuesTest, StartStopValuesFallBackToTheStartForTheReference)
{
    kinora_test::DenseClipRig clip(3, [](uint32_t curve, float t) { return float(curve) + t; });
    // Curve i starts at i and stops at i + 2, so position y on curve 1 goes from 1 to 3 and the
    // float on curve 2 from 2 to 4.
    for (uint32_t i = 0; i < 3; ++i)
        clip.constant->m_ValueArrayDelta[i] = ValueDelta{float(i), float(i) + 2.0f};
    Layout layout;
    layout.position[0] = 0;
    layout.floats[0] = 2;
    // The mask lets everything through. What stays unwritten below does so because it has no
    // curve.
    ValueArrayMaskFill(*layout.mask, 1);
    ValueArray* start = CreateValueArray(*layout.constant, layout.heap);
    ValueArray* stop = CreateValueArray(*layout.constant, layout.heap);
    ValueArray* reference = CreateValueArray(*layout.constant, layout.heap);
    // The clip has no reference pose yet, so the reference takes the start values.
    ClipStartStopValues(*clip.constant, layout.binding, *layout.mask, *start, *stop, *reference);
    EXPECT_EQ(start->m_PositionValues[0].y, 1.0f);
    EXPECT_EQ(stop->m_PositionValues[0].y, 3.0f);
    EXPECT_EQ(reference->m_PositionValues[0].y, 1.0f);
    EXPECT_EQ(stop->m_FloatValues[0], 4.0f);
    EXPECT_EQ(stop->m_FloatValues[1], 0.0f) << "not animated: not written";
    float pose[3] = {7, 8, 9};
    // The pose is a local array and the clip holds only a pointer to it. The pointer and the count
    // below are set together, before the next call reads them.
    clip.constant->m_ValueArrayReferencePose.Set(pose);
    clip.constant->m_ValueArrayReferencePoseCount = 3;
    ClipStartStopValues(*clip.constant, layout.binding, *layout.mask, *start, *stop, *reference);
    // The float is on curve 2, so it now reads 9 from the pose instead of the start value 2.
    EXPECT_EQ(reference->m_FloatValues[0], 9.0f);
    for (ValueArray* array : {start, stop, reference})
        DestroyValueArray(array, layout.heap);
}

TEST(ClipValuesTest, TheReferencePoseConvertsRotationsBetweenQuaternionAndEulerCurvesAndSkipsSlotsWithBoth)
{
    // Reference curves: 0-3 a 60° turn about x, 4-6 Euler degrees (0, 90,
    // 0), 7 a named slot's value.
    const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2.0f;
    const float referenceValues[8] = {s30, 0, 0, c30, 0, 90, 0, 3};
    kinora_test::DenseClipRig reference(8, [&](uint32_t curve, float) { return referenceValues[curve]; });
    // The clips are matched by slot number, not by curve number: slot 50 is curve 7 here and curve
    // 14 in the target.
    reference.Bind(50, 7);
    // Target curves: 0-2 Euler for slot 0, 3-6 a quaternion for slot 1,
    // 7-10 and 11-13 a quaternion and Euler for slot 2, 14 the named slot.
    kinora_test::DenseClipRig target(15, [](uint32_t, float) { return 1.0f; });
    target.Bind(50, 14);
    Layout t, r;
    // Slot 0 goes from the reference's quaternion to Euler degrees and slot 1 from its Euler
    // degrees to a quaternion. Slot 2 has both forms in the target, which leaves no single form to
    // convert to.
    t.euler[0] = 0;
    t.rotation[1] = 3;
    t.rotation[2] = 7;
    t.euler[2] = 11;
    r.rotation[0] = 0;
    r.euler[1] = 4;
    // The reference can supply slot 2, since it shares curves 0 to 3 with slot 0. Only the
    // target's double binding makes it be skipped.
    r.rotation[2] = 0;
    const ClipPair pair(t, r);

    // The reference curves are constant, so the sample time of 0.5 has no influence on the values.
    SampleReferencePose(*target.constant, *reference.constant, pair.set, target.allocator, 0.5f);
    ASSERT_EQ(target.constant->m_ValueArrayReferencePoseCount, 15u);
    const float* pose = target.constant->m_ValueArrayReferencePose.Get();
    ASSERT_NE(pose, nullptr);
    EXPECT_NEAR(pose[0], 60.0f, 1e-3f) << "degrees, as the Euler curves hold";
    EXPECT_NEAR(pose[1], 0.0f, 1e-4f);
    EXPECT_NEAR(pose[2], 0.0f, 1e-4f);
    // 90° about y gives sin(45°) in y and cos(45°) in w, both the root of one half.
    const float h = std::sqrt(0.5f);
    const float expected[4] = {0, h, 0, h};
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(pose[3 + c], expected[c], 1e-5f) << "component " << c;
    // Curves without a reference value are cleared to zero, not left as the allocation came.
    for (int k = 7; k < 14; ++k)
        EXPECT_EQ(pose[k], 0.0f) << "slot 2 has both forms in the target; curve " << k;
    EXPECT_EQ(pose[14], 3.0f) << "the named slot";

    // The pose of the first call is still set at this point, so the second call also has to reset
    // the pointer and the count.
    target.constant->m_ValueArrayDeltaCount = 0;
    SampleReferencePose(*target.constant, *reference.constant, pair.set, target.allocator, 0.5f);
    EXPECT_EQ(target.constant->m_ValueArrayReferencePoseCount, 0u);
    EXPECT_TRUE(target.constant->m_ValueArrayReferencePose.IsNull()) << "no curves, no array";
}

namespace
{
using Quat = std::array<double, 4>; // x, y, z, w

// The product in double precision. The turn b is applied first and a after it, so the order of the
// arguments matters.
Quat Multiply(const Quat& a, const Quat& b)
{
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// The axis letter picks the component: 'x', 'y' and 'z' follow one another, so subtracting 'x'
// gives 0, 1 or 2. No other letter may be passed.
Quat AxisTurn(char axis, double radians)
{
    Quat q{0, 0, 0, std::cos(radians / 2)};
    q[axis - 'x'] = std::sin(radians / 2);
    return q;
}

// The counted allocations go to the heap.
class CountingAllocator final : public RuntimeBaseAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // Counts requests only; Deallocate does not lower the number.
        ++allocations;
        return m_Heap.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override { m_Heap.Deallocate(pointer); }
    int allocations = 0;

private:
    RuntimeHeapAllocator m_Heap{kMemAnimation};
};
} // namespace

TEST(ClipValuesTest, EulerToQuaternionSIMDTurnsTheAxesInEachOrder)
{
    // The letters give the axes in the order in which they are turned, first to last.
    const char* const orders[6] = {"xyz", "xzy", "yzx", "yxz", "zxy", "zyx"};
    // Radians, some of them beyond a full turn. Taking a full turn off an angle flips the sign of
    // the quaternion: 7.5 has a half angle of 3.75 with a negative cosine, while 7.5 - 2π has a
    // positive one. The comparison below would notice this.
    const float3 angles[] = {{0.3f, -1.2f, 2.5f, 0}, {3.1f, 0.0f, -0.7f, 0}, {7.5f, -9.0f, 12.25f, 0}, {-3.14159f, 1.5708f, 0.001f, 0}};
    for (int32_t order = 0; order < 6; ++order)
        for (const float3& e : angles)
        {
            SCOPED_TRACE(orders[order]);
            const double radians[3] = {e.x, e.y, e.z};
            Quat expected{0, 0, 0, 1};
            // Each further turn is multiplied on the left, so it acts after the turns already
            // collected.
            for (const char* axis = orders[order]; *axis; ++axis)
                expected = Multiply(AxisTurn(*axis, radians[*axis - 'x']), expected);
            const float4 q = EulerToQuaternionSIMD(e, order);
            EXPECT_NEAR(q.x, expected[0], 1e-5) << e.x << " " << e.y << " " << e.z;
            EXPECT_NEAR(q.y, expected[1], 1e-5);
            EXPECT_NEAR(q.z, expected[2], 1e-5);
            EXPECT_NEAR(q.w, expected[3], 1e-5);
        }
    // An order below the range and two above it.
    for (int32_t order : {-1, 6, 1000})
        ExpectQuaternion(EulerToQuaternionSIMD(float3{0.5f, 1, 2, 0}, order), 0, 0, 0, 1, "no such order");
}

TEST(ClipValuesTest, TheReferencePoseWritesNothingForSlotsItCannotRead)
{
    // Reference curves 0-7 hold 10 + their index; the target has 8 curves.
    struct Case
    {
        const char* name;
        // An index of -1 means the value has no curves. Every row sets up one slot that can't be
        // read or written and leaves the others unbound.
        int16_t targetPosition, referencePosition;
        int16_t referenceRotation, referenceEuler, targetRotation;
        int32_t targetNamed, referenceNamed;
    };
    // A position needs three curves: starting at 6 it would use 6 to 8, but the last one is 7. For
    // a named slot, 8 is the first index past the end.
    const Case cases[] = {
        {"the target's position runs past its pose", 6, 0, -1, -1, -1, -1, -1},
        {"the reference's position runs past its curves", 0, 6, -1, -1, -1, -1, -1},
        {"a position index below -1", -5, 0, -1, -1, -1, -1, -1},
        {"the reference animates a rotation both ways", -1, -1, 0, 4, 0, -1, -1},
        {"a named slot past the pose", -1, -1, -1, -1, -1, 8, 0},
        {"a named slot past the reference's curves", -1, -1, -1, -1, -1, 0, 8},
        {"a negative named slot index", -1, -1, -1, -1, -1, -3, 0},
    };
    // No reference curve is zero, so a zero in the pose shows that nothing was written there.
    kinora_test::DenseClipRig reference(8, [](uint32_t curve, float) { return 10.0f + float(curve); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kinora_test::DenseClipRig target(8, [](uint32_t, float) { return 1.0f; });
        Layout t, r;
        t.position[0] = c.targetPosition;
        r.position[0] = c.referencePosition;
        t.rotation[0] = c.targetRotation;
        r.rotation[0] = c.referenceRotation;
        r.euler[0] = c.referenceEuler;
        // Written straight into the index array, so that indices outside the curves, such as 8 and
        // -3, can be tried.
        target.constant->m_IndexArray[60] = c.targetNamed;
        reference.constant->m_IndexArray[60] = c.referenceNamed;
        const ClipPair pair(t, r);

        SampleReferencePose(*target.constant, *reference.constant, pair.set, target.allocator, 0.5f);
        // The pose still gets its full size of eight curves; the slot that can't be read leaves
        // zeros in it and does not make the call fail.
        ASSERT_EQ(target.constant->m_ValueArrayReferencePoseCount, 8u);
        const float* pose = target.constant->m_ValueArrayReferencePose.Get();
        ASSERT_NE(pose, nullptr);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(pose[k], 0.0f) << "curve " << k;
    }
}

TEST(ClipValuesTest, AReferencePoseOfNoCurvesAllocatesNothing)
{
    kinora_test::DenseClipRig reference(3, [](uint32_t, float) { return 2.0f; });
    kinora_test::DenseClipRig target(3, [](uint32_t, float) { return 1.0f; });
    // This count is the size of the pose. The positions below are bound all the same, so the call
    // must not write them into an array that does not exist.
    target.constant->m_ValueArrayDeltaCount = 0;
    Layout t, r;
    t.position[0] = 0;
    r.position[0] = 0;
    const ClipPair pair(t, r);
    CountingAllocator counting;
    SampleReferencePose(*target.constant, *reference.constant, pair.set, counting, 0.5f);
    EXPECT_EQ(counting.allocations, 0);
    EXPECT_EQ(target.constant->m_ValueArrayReferencePoseCount, 0u);
    EXPECT_TRUE(target.constant->m_ValueArrayReferencePose.IsNull());

    // With three curves again the same call makes one allocation. Any working memory taken from
    // this allocator would raise the count above 1.
    target.constant->m_ValueArrayDeltaCount = 3;
    SampleReferencePose(*target.constant, *reference.constant, pair.set, counting, 0.5f);
    EXPECT_EQ(counting.allocations, 1) << "the pose alone comes from the clip's allocator";
    // The pose goes back to the allocator it came from, while that one still exists.
    counting.Deallocate(target.constant->m_ValueArrayReferencePose.Get());
}

namespace
{
// The bytes of every value, mask and weight array, for comparisons bit for bit.
template <class T>
void AppendBytes(std::vector<uint8_t>& bytes, const T* data, uint32_t count)
{
    // Bytes are stricter than == in one way and looser in another: -0.0 differs from 0.0, but a
    // NaN equals a NaN of the same bits. Both occur in the samples of the test below.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + sizeof(T) * count);
}

std::vector<uint8_t> SumBytes(const ValueArray& v, const ValueArrayMask& m, const ValueArrayWeight& w)
{
    std::vector<uint8_t> bytes;
    AppendBytes(bytes, v.m_PositionValues.Get(), v.m_PositionCount);
    AppendBytes(bytes, v.m_QuaternionValues.Get(), v.m_QuaternionCount);
    AppendBytes(bytes, v.m_ScaleValues.Get(), v.m_ScaleCount);
    AppendBytes(bytes, v.m_FloatValues.Get(), v.m_FloatCount);
    AppendBytes(bytes, v.m_IntValues.Get(), v.m_IntCount);
    AppendBytes(bytes, m.m_PositionValues.Get(), m.m_PositionCount);
    AppendBytes(bytes, m.m_QuaternionValues.Get(), m.m_QuaternionCount);
    AppendBytes(bytes, m.m_ScaleValues.Get(), m.m_ScaleCount);
    AppendBytes(bytes, m.m_FloatValues.Get(), m.m_FloatCount);
    AppendBytes(bytes, m.m_IntValues.Get(), m.m_IntCount);
    AppendBytes(bytes, w.m_PositionValues.Get(), w.m_PositionCount);
    AppendBytes(bytes, w.m_QuaternionValues.Get(), w.m_QuaternionCount);
    AppendBytes(bytes, w.m_ScaleValues.Get(), w.m_ScaleCount);
    AppendBytes(bytes, w.m_IntValues.Get(), w.m_IntCount);
    AppendBytes(bytes, w.m_FloatValues.Get(), w.m_FloatCount);
    return bytes;
}

// An accumulator over the layout: sums, mask and weights, the position
// already holding a contribution and every other value stale.
struct Sums
{
    // Keeps a reference to the layout's heap, so the layout has to outlive the sums.
    explicit Sums(Layout& layout) : heap(layout.heap)
    {
        values = CloneValueArray(*layout.defaults, heap);
        mask = CreateValueArrayMask(*layout.constant, heap);
        weight = CreateValueArrayWeight(*layout.constant, heap);
        // The masks of these values are still 0, so the first contribution must replace the 9s and
        // the 99 below. Adding to them would show up in the sums.
        for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
            values->m_QuaternionValues[i] = float4{9, 9, 9, 9};
        values->m_FloatValues[1] = 99.0f;
        values->m_PositionValues[0] = float3{1, 1, 1, 0};
        mask->m_PositionValues[0] = 1;
        // The position enters with mask 1 and weight 0.2, so the sources have to add to it and not
        // start over.
        weight->m_PositionValues[0] = 0.2f;
    }
    ~Sums()
    {
        DestroyValueArray(values, heap);
        DestroyValueArrayMask(mask, heap);
        DestroyValueArrayWeight(weight, heap);
    }
    memory::HeapAllocator& heap;
    ValueArray* values = nullptr;
    ValueArrayMask* mask = nullptr;
    ValueArrayWeight* weight = nullptr;
};
} // namespace

TEST(ClipValuesTest, AccumulatingSamplesGivesTheSumsOfEachSourceWrittenAndAccumulatedInTurnBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Per source: 0-2 position, 3-6 a raw quaternion, 7-9 Euler degrees,
    // 10-12 scale, 13-14 floats, 15-16 int and object samples.
    const float samples[4][17] = {
        {1.5f, -2, 3, 0.1f, 0.2f, 0.3f, 0.9f, 30, 0, 45, 2, -0.0f, 2, 0.25f, -0.0f, -3.9f, 1},
        {-7, 0.5f, 1e-20f, -0.1f, -0.2f, -0.3f, -0.9f, 0, 90, 0, 1, -0.0f, 1, nan, 6, 2.5e9f, 2},
        {3, 3, 3, 0, 0, 0, 0, -30, 10, 5, 0.5f, 0.5f, 0.5f, 1e30f, 1e-30f, 7.9f, -1},
        {0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 4, -0.0f, 4, -1, 1, 0, 0},
    };
    const int32_t table[] = {100, 101, 102};
    struct Source
    {
        // The value 4 stands for a source without samples: it is passed as a null pointer and has
        // only its defaults to give.
        uint32_t samples; // 4: none
        uint32_t count;
        float weight;
        uint8_t defaultMask;
    };
    // The third source's curves end before its scale, floats and ints.
    // The last ties with the second, whose ints win.
    const Source cases[] = {{0, 17, 0.3f, 0}, {1, 17, 0.7f, 1}, {2, 10, 0.5f, 0}, {4, 17, 0.25f, 1}, {3, 17, 0.7f, 0}};
    // The five layouts get the same curve maps and differ only in their defaults.
    Layout layouts[5];
    for (Layout& layout : layouts)
    {
        layout.position[0] = 0;
        layout.rotation[0] = 3;
        layout.euler[1] = 7;
        // An order other than 0, so that the order map has to be respected too.
        layout.order[1] = 2;
        layout.scale[0] = 10;
        layout.floats[0] = 13;
        layout.floats[1] = 14;
        layout.ints[0] = 15;
        layout.ints[1] = 16;
        layout.isObject[1] = 1;
    }
    // Rotation 2 has no curves in any layout, so this default can reach the sums. It has unit
    // length and a negative w.
    layouts[1].defaults->m_QuaternionValues[2] = float4{0, 0.6f, 0, -0.8f};
    // The second source's int sample 2.5e9 is out of range, so this default 5 takes its place with
    // the mask 1 of that source.
    layouts[1].defaults->m_IntValues[0] = 5;
    layouts[1].defaults->m_IntValues[3] = -4;
    layouts[3].defaults->m_FloatValues[1] = -2.0f;
    // Every scale y is a negative zero: the sum starts from a positive one.
    layouts[3].defaults->m_ScaleValues[0] = float3{3, -0.0f, 2, 0};
    // Only the second rotation and the first float are left out.
    Layout& target = layouts[0];
    // A 1 lets a value through and a 0 leaves it out.
    ValueArrayMask* filter = CreateValueArrayMask(*target.constant, target.heap);
    ValueArrayMaskFill(*filter, 1);
    filter->m_QuaternionValues[1] = 0;
    filter->m_FloatValues[0] = 0;

    for (const ValueArrayMask* writeFilter : {static_cast<const ValueArrayMask*>(nullptr), static_cast<const ValueArrayMask*>(filter)})
    {
        // Both start from the same state, stale values included, so a difference afterwards can
        // come only from the two ways of summing.
        Sums expected(target), actual(target);
        ClipSampleSource sources[5];
        for (uint32_t k = 0; k < 5; ++k)
        {
            const Source& c = cases[k];
            const float* s = c.samples < 4 ? samples[c.samples] : nullptr;
            const ClipObjectReferences references{table, 3, sizeof(int32_t)};
            // The way through a record: written whole, then accumulated.
            ValueArrayMaskFill(*target.mask, 0);
            // The target's values and mask serve as the record and are reused for each source.
            // With the filter some entries are not written, so the mask is cleared first;
            // otherwise the previous source would count again there.
            ClipSamplesToValues(*layouts[k].defaults, s, c.count, layouts[k].binding, references, *target.values, *target.mask, c.defaultMask,
                                writeFilter);
            ValueArrayAccumulate(*target.values, *target.mask, *expected.values, *expected.mask, *expected.weight, c.weight);
            sources[k].defaults = layouts[k].defaults;
            sources[k].samples = s;
            sources[k].sampleCount = c.count;
            sources[k].binding = &layouts[k].binding;
            sources[k].references = references;
            sources[k].defaultMask = c.defaultMask;
            sources[k].weight = c.weight;
        }
        // The sources stand in the same order as in the loop. That matters for equal bits, since
        // adding floats in another order can round differently, and for ints of equal weight,
        // where the earlier source wins.
        ClipSamplesAccumulate(sources, 5, writeFilter, *actual.values, *actual.mask, *actual.weight);
        EXPECT_EQ(SumBytes(*actual.values, *actual.mask, *actual.weight), SumBytes(*expected.values, *expected.mask, *expected.weight))
            << (writeFilter ? "filtered" : "unfiltered");
        // No source has curves for this rotation. It is counted only because the second and fourth
        // sources pass a default mask of 1.
        EXPECT_EQ(actual.mask->m_QuaternionValues[2], 1) << "the second source's default joined the sums";
        // The second source selects entry 2 and the last one entry 0, both with weight 0.7. The
        // earlier one keeps its 102 against the later 100.
        EXPECT_EQ(actual.values->m_IntValues[1], 102) << "the earlier of two inputs of one weight";
    }
    // Freed into the heap of the first layout, which still exists here.
    DestroyValueArrayMask(filter, target.heap);
}
