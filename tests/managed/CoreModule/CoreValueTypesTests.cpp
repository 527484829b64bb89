// The script math value types through their managed members: the exact
// formulas, the tolerant == and exact Equals, the hash rules, and the
// quaternion members that reach the engine through internal calls.
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <limits>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"

namespace QuarnEngine
{
namespace
{
// Checks the managed math value types against results worked by hand, exactly where the arithmetic
// allows it and within a small tolerance where trigonometry rounds. The internal calls are
// registered through a static entry, since some quaternion members depend on them, and the fixture
// then makes sure the domain exists before a test runs. Most checks call the C++ members directly.
// Those about boxing, lookup by name or raised exceptions go through KavexRuntimeInvoke, often by
// way of InvokeOnBox, which returns the boxed result and the exception's class name.
constexpr float kValueTypesNaN = std::numeric_limits<float>::quiet_NaN();

// The engine's internal calls (the quaternion rotations, Mathf's gamma and
// noise), registered before the test domain starts as the runtime's start-up does.
void RegisterValueTypeTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// Having namespace scope, this entry is constructed during static initialisation, ahead of the
// first SetUp.
StaticInitCleanupEntry gValueTypeTestInternalCallsStaticInit(&RegisterValueTypeTestInternalCalls, nullptr, 10);

class ValueTypesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Class slots and boxing need the domain, so a failure here is fatal and the test body is
        // skipped.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    }

    // A member called as a script calls it through the runtime: the boxed
    // result, or the class name of the exception raised.
    template <class T>
    static KavexObject* InvokeOnBox(const T& value, const char* method, void** arguments, std::string* exception)
    {
        // Instance methods of a value type are invoked on a box, so the plain value is wrapped in
        // one first.
        KavexObject* box = KavexValueBox(gKavexClassSlot<T>, &value);
        // Starts as null, so a call that raises nothing leaves the text empty. The text is
        // rewritten on each call, which lets a test reuse one string without seeing an older name.
        KavexObject* thrown = nullptr;
        KavexObject* result = KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<T>, method), box, arguments, &thrown);
        *exception = thrown ? KavexClassGetName(KavexObjectGetClass(thrown)) : "";
        return result;
    }
};

void ExpectVectorNear(Vector3 actual, Vector3 expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Comparing bits is stricter than ==: it tells 0.0 from -0.0 and allows no rounding difference. It
// suits results that must come from the same sequence of float operations.
void ExpectSameBits(Quaternion actual, Quaternion expected)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(actual.x), std::bit_cast<uint32_t>(expected.x));
    EXPECT_EQ(std::bit_cast<uint32_t>(actual.y), std::bit_cast<uint32_t>(expected.y));
    EXPECT_EQ(std::bit_cast<uint32_t>(actual.z), std::bit_cast<uint32_t>(expected.z));
    EXPECT_EQ(std::bit_cast<uint32_t>(actual.w), std::bit_cast<uint32_t>(expected.w));
}

TEST_F(ValueTypesTest, NormalizeGivesZeroUpToTheThreshold)
{
    // The length has to exceed 1e-05 to be divided by: exactly 1e-05 still gives zero, while 2e-05
    // gives a full unit vector. The last row is the 3-4-5 triangle, 3 / 5 = 0.6 and 4 / 5 = 0.8.
    const struct
    {
        Vector3 input;
        Vector3 normalised;
    } cases[] = {
        {{1e-06f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1e-05f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{2e-05f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 3.0f, 4.0f}, {0.0f, 0.6f, 0.8f}},
    };
    for (const auto& c : cases)
    {
        const Vector3 result = Vector3::Normalize(c.input);
        EXPECT_TRUE(result.Equals(c.normalised)) << c.input.x << " " << c.input.y << " " << c.input.z;
        Vector3 inPlace = c.input;
        inPlace.Normalize();
        EXPECT_TRUE(inPlace.Equals(result));
        // Ray and Plane normalise what they are given by the same rule, so a direction that is too
        // short becomes zero and not NaN.
        EXPECT_TRUE(Ray(Vector3::get_zero(), c.input).get_direction().Equals(result));
        EXPECT_TRUE(Plane(c.input, 0.0f).get_normal().Equals(result));
    }
}

TEST_F(ValueTypesTest, EqualityOperatorIsTolerantAndEqualsExact)
{
    // 1e-05 squared rounds to the tolerance itself, which is not below it.
    const float equalOffset = std::sqrt(9e-11f);
    const float unequalOffset = 1e-05f;
    EXPECT_TRUE(Vector3(1.0f, 2.0f, 3.0f) == Vector3(1.0f + 0.0f, 2.0f, 3.0f));
    EXPECT_TRUE(Vector3(0.0f, 0.0f, 0.0f) == Vector3(equalOffset, 0.0f, 0.0f));
    EXPECT_FALSE(Vector3(0.0f, 0.0f, 0.0f) == Vector3(unequalOffset, 0.0f, 0.0f));
    EXPECT_TRUE(Vector3(0.0f, 0.0f, 0.0f) != Vector3(unequalOffset, 0.0f, 0.0f));
    EXPECT_FALSE(Vector3(0.0f, 0.0f, 0.0f).Equals(Vector3(equalOffset, 0.0f, 0.0f)));

    EXPECT_TRUE(Vector2(0.0f, 0.0f) == Vector2(0.0f, equalOffset));
    EXPECT_FALSE(Vector2(0.0f, 0.0f) == Vector2(0.0f, unequalOffset));
    EXPECT_TRUE(Vector4(0.0f, 0.0f, 0.0f, 0.0f) == Vector4(0.0f, 0.0f, 0.0f, equalOffset));
    EXPECT_FALSE(Vector4(0.0f, 0.0f, 0.0f, 0.0f) == Vector4(0.0f, 0.0f, 0.0f, unequalOffset));
    EXPECT_TRUE(Color(0.0f, 0.0f, 0.0f, 0.0f) == Color(0.0f, 0.0f, 0.0f, equalOffset));
    EXPECT_FALSE(Color(0.0f, 0.0f, 0.0f, 0.0f) == Color(0.0f, 0.0f, 0.0f, unequalOffset));
    // Bounds takes its tolerance from comparing its vectors with ==, while its Equals compares
    // them exactly and rejects the same offset.
    EXPECT_TRUE(Bounds(Vector3::get_zero(), Vector3::get_one()) ==
                Bounds(Vector3(equalOffset, 0.0f, 0.0f), Vector3::get_one()));
    EXPECT_FALSE(Bounds(Vector3::get_zero(), Vector3::get_one()).Equals(
        Bounds(Vector3(equalOffset, 0.0f, 0.0f), Vector3::get_one())));
    // Rectangles compare exactly with == too.
    EXPECT_FALSE(Rect(0.0f, 0.0f, 1.0f, 1.0f) == Rect(equalOffset, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(Rect(0.0f, 0.0f, 1.0f, 1.0f) == Rect(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)));
}

TEST_F(ValueTypesTest, ExactComparisonIsPlainOrSameValuePerType)
{
    // The vectors, Bounds and the matrix compare floats with plain ==, under which NaN is unequal
    // to itself. Quaternion, Color and Rect treat two NaN components as the same value.
    const float n = kValueTypesNaN;
    EXPECT_FALSE(Vector2(n, 0.0f).Equals(Vector2(n, 0.0f)));
    EXPECT_FALSE(Vector3(0.0f, n, 0.0f).Equals(Vector3(0.0f, n, 0.0f)));
    EXPECT_FALSE(Vector4(0.0f, 0.0f, n, 0.0f).Equals(Vector4(0.0f, 0.0f, n, 0.0f)));
    EXPECT_FALSE(Bounds(Vector3(n, 0.0f, 0.0f), Vector3::get_one()).Equals(Bounds(Vector3(n, 0.0f, 0.0f), Vector3::get_one())));
    Matrix4x4 matrix(Vector4(n, 0.0f, 0.0f, 0.0f), Vector4::get_zero(), Vector4::get_zero(), Vector4::get_one());
    // Even the same matrix object is unequal to itself, so a shortcut on identity would change the
    // result.
    EXPECT_FALSE(matrix.Equals(matrix));
    EXPECT_TRUE(Quaternion(0.0f, n, 0.0f, 1.0f).Equals(Quaternion(0.0f, n, 0.0f, 1.0f)));
    EXPECT_TRUE(Color(n, 0.0f, 0.0f, 1.0f).Equals(Color(n, 0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(Rect(0.0f, 0.0f, n, 1.0f).Equals(Rect(0.0f, 0.0f, n, 1.0f)));
    // A NaN matches another NaN here but still not a number.
    EXPECT_FALSE(Rect(0.0f, 0.0f, n, 1.0f).Equals(Rect(0.0f, 0.0f, 1.0f, 1.0f)));
}

TEST_F(ValueTypesTest, EqualsOfAnObjectNeedsABoxOfTheSameType)
{
    const Vector3 value(1.0f, 2.0f, 3.0f);
    // Holds the same three numbers plus a zero, so the false result below comes from the type of
    // the box and not from its contents.
    const Vector4 widened(1.0f, 2.0f, 3.0f, 0.0f);
    EXPECT_TRUE(value.Equals(KavexValueBox(gKavexClassSlot<Vector3>, &value)));
    EXPECT_FALSE(value.Equals(KavexValueBox(gKavexClassSlot<Vector4>, &widened)));
    // The cast selects the overload that takes an object; null is simply unequal and raises
    // nothing.
    EXPECT_FALSE(value.Equals(static_cast<KavexObject*>(nullptr)));

    // Through the runtime, as a script's object.Equals and GetHashCode reach it.
    std::string exception;
    const Quaternion identity = Quaternion::get_identity();
    // For a parameter of reference type the slot holds the object pointer itself. For a value type
    // it holds the address of the value, as in the op_Equality call of the next test.
    void* sameBox[] = {KavexValueBox(gKavexClassSlot<Quaternion>, &identity)};
    KavexObject* equal = InvokeOnBox(identity, "Equals", sameBox, &exception);
    EXPECT_EQ(exception, "");
    ASSERT_NE(equal, nullptr);
    EXPECT_TRUE(*static_cast<const bool*>(KavexObjectUnbox(equal)));
    // GetHashCode takes no parameters, so the argument array may be null.
    KavexObject* hash = InvokeOnBox(Vector2(0.0f, 1.0f), "GetHashCode", nullptr, &exception);
    ASSERT_NE(hash, nullptr);
    EXPECT_EQ(*static_cast<const int32_t*>(KavexObjectUnbox(hash)), Vector2(0.0f, 1.0f).GetHashCode());
}

TEST_F(ValueTypesTest, OperatorsAndNewTypesAreRegistered)
{
    // The lookup goes by name through the image, so a type missing from the registered classes
    // shows up as null.
    for (const char* name : {"Ray", "Plane", "Placement", "IntRange"})
        EXPECT_NE(KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", name), nullptr) << name;
    // == through the runtime is the tolerant one.
    Vector3 a(0.0f, 0.0f, 0.0f);
    Vector3 b(std::sqrt(9e-11f), 0.0f, 0.0f);
    // Operators are static: both operands are passed as arguments and the instance is null.
    void* arguments[] = {&a, &b};
    KavexObject* thrown = nullptr;
    // Exact comparison would return false for this offset, so true shows that the tolerant
    // operator was reached.
    KavexObject* equal = KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Vector3>, "op_Equality"), nullptr, arguments, &thrown);
    ASSERT_NE(equal, nullptr);
    EXPECT_TRUE(*static_cast<const bool*>(KavexObjectUnbox(equal)));
    // A quarter turn about y takes +z to +x, which is the vector expected below.
    Quaternion turn = Quaternion::Euler(0.0f, 90.0f, 0.0f);
    Vector3 forward(0.0f, 0.0f, 1.0f);
    void* rotateArguments[] = {&turn, &forward};
    KavexObject* rotated =
        KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Quaternion>, "op_Multiply", 1), nullptr, rotateArguments, &thrown);
    // op_Multiply has more than one overload; the 1 in the lookup picks the one for a vector,
    // which is why the result is unboxed as Vector3.
    ASSERT_NE(rotated, nullptr);
    ExpectVectorNear(*static_cast<const Vector3*>(KavexObjectUnbox(rotated)), Vector3(1.0f, 0.0f, 0.0f));
}

TEST_F(ValueTypesTest, HashesCombineComponentsWithArithmeticShifts)
{
    // The bits of 1.0f and -1.0f; -1.0f shifted right keeps its sign.
    const int32_t one = 0x3F800000;
    // Negative zero counts as zero, or its sign bit would leak into the hash. Compound types shift
    // the hashes of their parts again: a Bounds of size (0, 2, 0) has extents (0, 1, 0), hash
    // 0xFE000000, and << 2 makes it 0xF8000000. For the identity matrix the columns contribute
    // 0x3F800000, 0xF8000000, 0x03F80000 and 0x0FE00000, whose xor is 0xCB980000, or -879230976.
    const struct
    {
        const char* what;
        int32_t hash;
        int32_t expected;
    } cases[] = {
        {"zeros of both signs", Vector3(-0.0f, 0.0f, -0.0f).GetHashCode(), 0},
        {"negative zero quaternion", Quaternion(-0.0f, -0.0f, -0.0f, -0.0f).GetHashCode(), 0},
        {"second of two, shifted left", Vector2(0.0f, 1.0f).GetHashCode(), static_cast<int32_t>(0xFE000000u)},
        {"third of three, negative", Vector3(0.0f, 0.0f, -1.0f).GetHashCode(), -270532608},
        {"fourth of four, negative", Vector4(0.0f, 0.0f, 0.0f, -1.0f).GetHashCode(), -541065216},
        {"first of four", Quaternion(1.0f, 0.0f, 0.0f, 0.0f).GetHashCode(), one},
        {"colour as a four-vector", Color(0.25f, -3.0f, 7.5f, 1.0f).GetHashCode(), Vector4(0.25f, -3.0f, 7.5f, 1.0f).GetHashCode()},
        {"rectangle in x, width, y, height order", Rect(1.0f, 2.0f, 3.0f, 4.0f).GetHashCode(), Vector4(1.0f, 3.0f, 2.0f, 4.0f).GetHashCode()},
        {"bounds as two vectors", Bounds(Vector3::get_zero(), Vector3(0.0f, 2.0f, 0.0f)).GetHashCode(), static_cast<int32_t>(0xF8000000u)},
        {"identity matrix by columns",
         Matrix4x4(Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f),
                   Vector4(0.0f, 0.0f, 0.0f, 1.0f)).GetHashCode(),
         -879230976},
        {"placement", Placement(Vector3(0.0f, 1.0f, 0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f)).GetHashCode(),
         Vector3(0.0f, 1.0f, 0.0f).GetHashCode() ^ static_cast<int32_t>(static_cast<uint32_t>(one) << 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hash, c.expected) << c.what;
}

TEST_F(ValueTypesTest, IndexersAndColumnsRaiseOutsideTheirRange)
{
    Vector3 vector(1.0f, 2.0f, 3.0f);
    // The indexer returns a reference, so a component can be assigned through it.
    vector[2] = 5.0f;
    EXPECT_EQ(vector[2], 5.0f);
    std::string exception;
    // These are the nearest indices on either side of the valid range 0 to 2. The call goes
    // through the runtime so that the exception can be read as a class name.
    for (int32_t index : {-1, 3})
    {
        void* arguments[] = {&index};
        InvokeOnBox(vector, "get_Item", arguments, &exception);
        EXPECT_EQ(exception, "IndexOutOfRangeException") << index;
    }
    // Index 1 is the second component, so the Vector4 below gives 2.
    int32_t valid = 1;
    void* validArguments[] = {&valid};
    KavexObject* item = InvokeOnBox(Vector4(1.0f, 2.0f, 3.0f, 4.0f), "get_Item", validArguments, &exception);
    EXPECT_EQ(exception, "");
    EXPECT_EQ(*static_cast<const float*>(KavexObjectUnbox(item)), 2.0f);

    const Matrix4x4 matrix(Vector4(1.0f, 2.0f, 3.0f, 4.0f), Vector4::get_zero(), Vector4::get_one(), Vector4::get_zero());
    // The constructor takes columns, so Column(0) gives back its first argument unchanged.
    EXPECT_TRUE(matrix.Column(0).Equals(Vector4(1.0f, 2.0f, 3.0f, 4.0f)));
    // Columns run from 0 to 3, which makes 4 the first index to raise.
    int32_t column = 4;
    void* columnArguments[] = {&column};
    InvokeOnBox(matrix, "Column", columnArguments, &exception);
    EXPECT_EQ(exception, "IndexOutOfRangeException");
}

TEST_F(ValueTypesTest, StaticValuesAndNamedColours)
{
    EXPECT_TRUE(Vector3::get_forward().Equals(Vector3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(Vector3::get_back().Equals(Vector3(0.0f, 0.0f, -1.0f)));
    EXPECT_TRUE(Vector3::get_left().Equals(Vector3(-1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Vector2::get_up().Equals(Vector2(0.0f, 1.0f)));
    EXPECT_TRUE(Vector4::get_one().Equals(Vector4(1.0f, 1.0f, 1.0f, 1.0f)));
    ExpectSameBits(Quaternion::get_identity(), Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    // A getter hands out a copy.
    Vector3 up = Vector3::get_up();
    up.x = 9.0f;
    EXPECT_FALSE(up.Equals(Vector3::get_up()));
    EXPECT_TRUE(Vector3::get_up().Equals(Vector3(0.0f, 1.0f, 0.0f)));
    // Yellow isn't pure red plus green: its green is slightly below 1 and its blue slightly above
    // 0.
    EXPECT_EQ(Color::get_yellow().g, 235.0f / 255.0f);
    EXPECT_EQ(Color::get_yellow().b, 4.0f / 255.0f);
    EXPECT_TRUE(Color::get_clear().Equals(Color(0.0f, 0.0f, 0.0f, 0.0f)));
    // This is the smallest normal float, larger than the denormals below it.
    EXPECT_EQ(Mathf::Epsilon, 1.17549435e-38f);
}

TEST_F(ValueTypesTest, ColourArithmeticAndByteConversion)
{
    const Color grey(0.5f, 0.5f, 0.5f, 0.5f);
    // The * operator scales alpha along with the colour, 0.5 * 2 = 1, whereas ScaledRGB leaves
    // alpha at 0.5.
    EXPECT_EQ((grey * 2.0f).a, 1.0f);
    EXPECT_EQ(grey.ScaledRGB(2.0f).a, 0.5f);
    EXPECT_EQ(grey.ScaledRGB(2.0f).r, 1.0f);
    // The conversion clamps to 0 to 1, multiplies by 255 and drops the fraction: 0.5 gives 127.5
    // and so 127, and 0.999 gives 254.745 and so 254. NaN becomes 0.
    const struct
    {
        Color color;
        Color32 bytes;
    } cases[] = {
        {{0.5f, 1.0f, -1.0f, 2.0f}, {127, 255, 0, 255}},
        {{kValueTypesNaN, 0.999f, 0.001f, 1.0f}, {0, 254, 0, 255}},
    };
    for (const auto& c : cases)
    {
        const Color32 bytes(c.color);
        EXPECT_EQ(bytes.r, c.bytes.r);
        EXPECT_EQ(bytes.g, c.bytes.g);
        EXPECT_EQ(bytes.b, c.bytes.b);
        EXPECT_EQ(bytes.a, c.bytes.a);
    }
    const Color back = Color32(51, 0, 255, 255);
    EXPECT_EQ(back.r, 51.0f / 255.0f);
    EXPECT_EQ(back.b, 1.0f);
    EXPECT_EQ(Color(0.2f, 0.7f, 0.4f).get_largestComponent(), 0.7f);
    EXPECT_EQ(Color(0.2f, 0.7f, 0.4f).a, 1.0f);
    // The parameter 2 is clamped to 1, so the result is exactly the end colour.
    EXPECT_TRUE(Color::Lerp(Color::get_black(), Color::get_white(), 2.0f).Equals(Color::get_white()));
    // The components cover three branches: 0.04045 still falls in the linear part and is divided
    // by 12.92, 1 maps to itself, and a value above 1 is raised to the power 2.2. Alpha isn't
    // converted.
    const Color linear = Color(1.0f, 0.04045f, 2.0f, 0.3f).get_linearColor();
    EXPECT_EQ(linear.r, 1.0f);
    EXPECT_EQ(linear.g, 0.04045f / 12.92f);
    EXPECT_EQ(linear.b, std::pow(2.0f, 2.2f));
    EXPECT_EQ(linear.a, 0.3f);
}

TEST_F(ValueTypesTest, RectangleEdgesContainmentAndOverlap)
{
    const Rect square(0.0f, 0.0f, 10.0f, 10.0f);
    // The lower edges belong to the rectangle and the upper ones don't, so x = 10 is outside while
    // the corner at 0, 0 is inside. The Vector3 overload ignores z.
    EXPECT_FALSE(square.Contains(Vector2(10.0f, 5.0f)));
    EXPECT_TRUE(square.Contains(Vector2(0.0f, 0.0f)));
    EXPECT_TRUE(square.Contains(Vector3(5.0f, 5.0f, -100.0f)));

    // A width of -10 puts xMin at 0 and xMax at -10. The small rectangle spans -5 to -4, inside
    // that stretch, yet overlaps just when the inverse flag lets the edges be put in order first.
    const Rect inverted(0.0f, 0.0f, -10.0f, 10.0f);
    const Rect small(-5.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FALSE(inverted.Intersects(small));
    EXPECT_FALSE(inverted.Intersects(small, false));
    EXPECT_TRUE(inverted.Intersects(small, true));

    Rect movedMin = square;
    // Setting one edge keeps the opposite one, so the size changes: xMin 4 with xMax still 10
    // leaves a width of 6.
    movedMin.set_xMin(4.0f);
    EXPECT_TRUE(movedMin.Equals(Rect(4.0f, 0.0f, 6.0f, 10.0f)));
    Rect movedMax = square;
    movedMax.set_xMax(4.0f);
    EXPECT_TRUE(movedMax.Equals(Rect(0.0f, 0.0f, 4.0f, 10.0f)));
    Rect movedYMin = square;
    movedYMin.set_yMin(-2.0f);
    EXPECT_TRUE(movedYMin.Equals(Rect(0.0f, -2.0f, 10.0f, 12.0f)));
    Rect centred = square;
    // Setting the centre keeps the size and moves the corner, here to 0 - 10 / 2 = -5.
    centred.set_center(Vector2(0.0f, 0.0f));
    EXPECT_TRUE(centred.Equals(Rect(-5.0f, -5.0f, 10.0f, 10.0f)));
    EXPECT_TRUE(square.get_max().Equals(Vector2(10.0f, 10.0f)));
}

TEST_F(ValueTypesTest, BoundsRaysAndPlanes)
{
    // The arguments are centre and full size, so the box spans 0 to 2 on each axis and its extents
    // are half the size.
    Bounds bounds(Vector3(1.0f, 1.0f, 1.0f), Vector3(2.0f, 2.0f, 2.0f));
    EXPECT_TRUE(bounds.get_extents().Equals(Vector3::get_one()));
    // Only the x maximum has to move, from 2 to 4. Minimum and maximum define the new box, so its
    // centre shifts to x = 2.
    bounds.GrowToInclude(Vector3(4.0f, 1.0f, 1.0f));
    EXPECT_TRUE(bounds.get_min().Equals(Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(bounds.get_max().Equals(Vector3(4.0f, 2.0f, 2.0f)));
    EXPECT_TRUE(bounds.get_center().Equals(Vector3(2.0f, 1.0f, 1.0f)));
    // Resizing keeps the centre and stores half the size: 6 / 2 = 3.
    bounds.set_size(Vector3(6.0f, 6.0f, 6.0f));
    EXPECT_TRUE(bounds.get_extents().Equals(Vector3(3.0f, 3.0f, 3.0f)));

    const Ray ray(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 5.0f));
    // The direction was normalised from (0, 0, 5), so the parameter is a true distance and z comes
    // out as 2, not 10.
    EXPECT_TRUE(ray.PointAt(2.0f).Equals(Vector3(0.0f, 0.0f, 2.0f)));

    const Plane floor(Vector3(0.0f, 2.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    // The distance is minus the dot product of normal and point, -(1 * 1) = -1. A point at height
    // 3 is therefore 3 - 1 = 2 above the plane.
    EXPECT_EQ(floor.get_distance(), -1.0f);
    EXPECT_EQ(floor.GetDistanceToPoint(Vector3(7.0f, 3.0f, 1.0f)), 2.0f);
    // The normal is the cross product of the second and third points taken relative to the first:
    // z cross x gives +y. Swapping those two points would flip it.
    const Plane throughPoints(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(throughPoints.get_normal().Equals(Vector3(0.0f, 1.0f, 0.0f)));

    const struct
    {
        Ray ray;
        bool hit;
        float distance;
    } cases[] = {
        {Ray(Vector3(0.0f, 3.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f)), true, 2.0f},
        {Ray(Vector3(0.0f, 3.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)), false, 0.0f},  // parallel
        {Ray(Vector3(0.0f, 3.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)), false, -2.0f}, // pointing away
    };
    for (const auto& c : cases)
    {
        // The starting value of 99 shows that the distance is written on a miss too: 0 for a
        // parallel ray and the negative -2 for one pointing away. The origin is 2 above the plane
        // in all three cases.
        float distance = 99.0f;
        EXPECT_EQ(floor.Intersect(c.ray, distance), c.hit);
        EXPECT_EQ(distance, c.distance);
    }
}

TEST_F(ValueTypesTest, VectorFormulasAndMatrixPoints)
{
    EXPECT_TRUE(Vector3::Cross(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)).Equals(Vector3(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(Vector3::Lerp(Vector3::get_zero(), Vector3(10.0f, 0.0f, 0.0f), -1.0f).Equals(Vector3::get_zero()));
    EXPECT_TRUE(Vector2::Lerp(Vector2(0.0f, 0.0f), Vector2(10.0f, 2.0f), 0.5f).Equals(Vector2(5.0f, 1.0f)));
    EXPECT_EQ(Vector2::Distance(Vector2(0.0f, 0.0f), Vector2(3.0f, 4.0f)), 5.0f);
    // When the first vector's component is NaN the comparison fails and the second vector's
    // component is taken, here 5.
    EXPECT_TRUE(Vector3::Min(Vector3(1.0f, kValueTypesNaN, 3.0f), Vector3(2.0f, 5.0f, 0.0f)).Equals(Vector3(1.0f, 5.0f, 0.0f)));
    EXPECT_TRUE((Vector2(2.0f, 3.0f) * Vector2(4.0f, 5.0f)).Equals(Vector2(8.0f, 15.0f)));
    EXPECT_TRUE(Vector4(Vector3(1.0f, 2.0f, 3.0f)).Equals(Vector4(1.0f, 2.0f, 3.0f, 0.0f)));
    EXPECT_TRUE(Vector2(Vector3(1.0f, 2.0f, 3.0f)).Equals(Vector2(1.0f, 2.0f)));
    // The end is start plus length with wraparound, so going past the largest int gives the
    // smallest one and raises nothing.
    EXPECT_EQ(IntRange(std::numeric_limits<int32_t>::max(), 1).get_end(), std::numeric_limits<int32_t>::min());

    // A translation with a perspective row: w = z + 1.
    const Matrix4x4 m(Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 1.0f),
                      Vector4(2.0f, 4.0f, 6.0f, 1.0f));
    // Applies the three upper rows and ignores the bottom one: (1 + 2, 1 + 4, 1 + 6) = (3, 5, 7).
    EXPECT_TRUE(m.AffinePoint(Vector3(1.0f, 1.0f, 1.0f)).Equals(Vector3(3.0f, 5.0f, 7.0f)));
    // Here w = 1 + 1 = 2, so the affine result (3, 5, 7) is halved.
    EXPECT_TRUE(m.ProjectPoint(Vector3(1.0f, 1.0f, 1.0f)).Equals(Vector3(1.5f, 2.5f, 3.5f)));
    // With z = -1, w is 0. There is no special case for it, so x becomes infinite.
    const Vector3 atZeroW = m.ProjectPoint(Vector3(0.0f, 0.0f, -1.0f));
    EXPECT_TRUE(std::isinf(atZeroW.x));
}

TEST_F(ValueTypesTest, QuaternionProductsAndEquality)
{
    const Quaternion q = Quaternion::AngleAxis(30.0f, Vector3(1.0f, 2.0f, 3.0f));
    // Represents the same rotation as q, but == relies on the dot product being close to 1, and
    // here it is close to -1.
    const Quaternion negated(-q.x, -q.y, -q.z, -q.w);
    EXPECT_TRUE(q == q);
    EXPECT_FALSE(q == negated);
    EXPECT_TRUE(q != negated);
    EXPECT_EQ(Quaternion::Angle(q, q), 0.0f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), Quaternion::AngleAxis(90.0f, Vector3::get_up())), 90.0f, 1e-3f);

    // Inverse just negates x, y and z. It doesn't divide by the squared length, 30 for this
    // quaternion, so it is a true inverse only for unit input.
    ExpectSameBits(Quaternion::Inverse(Quaternion(1.0f, 2.0f, 3.0f, 4.0f)), Quaternion(-1.0f, -2.0f, -3.0f, 4.0f));
    const Quaternion product = q * Quaternion::Inverse(q);
    EXPECT_TRUE(product == Quaternion::get_identity());
    // A non-unit quaternion also scales.
    ExpectVectorNear(Quaternion(0.0f, 0.0f, 0.0f, 2.0f) * Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
    // The w component enters the product only together with x, y or z. When those are zero the
    // vector comes back unchanged, whether w is 2 or 0.
    ExpectVectorNear(Quaternion(0.0f, 0.0f, 0.0f, 0.0f) * Vector3(1.0f, 2.0f, 3.0f), Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(ValueTypesTest, EulerTurnsAndReadsBackWrapped)
{
    ExpectVectorNear(Quaternion::Euler(0.0f, 90.0f, 0.0f) * Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
    // A quarter turn about x takes +y to +z.
    ExpectVectorNear(Quaternion::Euler(90.0f, 0.0f, 0.0f) * Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
    // z first, then x, then y, about fixed axes.
    const Quaternion combined = Quaternion::Euler(30.0f, 40.0f, 50.0f);
    // No component is zero, so a wrong order of turns would move the result.
    const Vector3 probe(0.3f, -0.2f, 0.9f);
    ExpectVectorNear(combined * probe,
                     Quaternion::Euler(0.0f, 40.0f, 0.0f) * (Quaternion::Euler(30.0f, 0.0f, 0.0f) * (Quaternion::Euler(0.0f, 0.0f, 50.0f) * probe)),
                     1e-5f);

    // Negative angles are wrapped by adding 360, so -90 reads as 270, but one just below zero
    // stays as it is and doesn't jump to 359.999. A turn of 359.999 is the same rotation as -0.001
    // and reads the same. Rows with tolerance 0 have to match exactly.
    const struct
    {
        Quaternion rotation;
        Vector3 degrees;
        float tolerance;
    } cases[] = {
        {Quaternion::Euler(0.0f, 0.0f, 0.0f), {0.0f, 0.0f, 0.0f}, 0.0f},
        {Quaternion::AngleAxis(-90.0f, Vector3::get_up()), {0.0f, 270.0f, 0.0f}, 1e-3f},
        {Quaternion::AngleAxis(-0.001f, Vector3::get_up()), {0.0f, -0.001f, 0.0f}, 1e-4f},
        {Quaternion::AngleAxis(359.999f, Vector3::get_up()), {0.0f, -0.001f, 0.0f}, 1e-4f},
        {Quaternion::Euler(10.0f, 20.0f, 30.0f), {10.0f, 20.0f, 30.0f}, 1e-3f},
        {Quaternion(0.0f, 0.0f, 0.0f, 0.0f), {0.0f, 0.0f, 0.0f}, 0.0f},        // too short: identity
        {Quaternion(0.0f, 0.0f, 0.0f, 5.0f), {0.0f, 0.0f, 0.0f}, 0.0f},        // normalised first
    };
    for (const auto& c : cases)
    {
        const Vector3 degrees = c.rotation.get_eulerDegrees();
        EXPECT_NEAR(degrees.x, c.degrees.x, c.tolerance) << c.degrees.y;
        EXPECT_NEAR(degrees.y, c.degrees.y, c.tolerance) << c.degrees.y;
        EXPECT_NEAR(degrees.z, c.degrees.z, c.tolerance) << c.degrees.y;
    }
    // At the pole the whole turn goes into one angle and the rotation survives.
    const Quaternion pole = Quaternion::Euler(90.0f, 30.0f, 0.0f);
    // At x = 90 the y and z turns share an axis, so the original angles can't be recovered; the
    // test compares the rebuilt rotation instead.
    EXPECT_TRUE(Quaternion::Euler(pole.get_eulerDegrees()) == pole);
    Quaternion assigned;
    assigned.set_eulerDegrees(Vector3(0.0f, 90.0f, 0.0f));
    ExpectSameBits(assigned, Quaternion::Euler(0.0f, 90.0f, 0.0f));
}

TEST_F(ValueTypesTest, AngleAxisFollowsItsFormulaAndShortAxesGiveIdentity)
{
    // An axis of length 0 or 1e-07 is too short to give a direction, so the result is the exact
    // identity whatever the angle.
    for (const Vector3 axis : {Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1e-07f, 0.0f)})
        ExpectSameBits(Quaternion::AngleAxis(45.0f, axis), Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    // Follows the conversion to radians step by step in float, because regrouping the factors
    // could change the last bit and the comparison is by bits. The half angle is about 0.3927.
    const float half = 45.0f / 360.0f * 2.0f * 3.14159274f * 0.5f;
    // The 2 is the axis length: dividing the sine by it and multiplying by the axis component
    // normalises the axis in one step, so y ends up as about 0.3827.
    const float s = std::sin(half) / 2.0f;
    ExpectSameBits(Quaternion::AngleAxis(45.0f, Vector3(0.0f, 2.0f, 0.0f)), Quaternion(0.0f, 2.0f * s, 0.0f, std::cos(half)));
}

TEST_F(ValueTypesTest, SlerpClampsItsParameter)
{
    const Quaternion a = Quaternion::Euler(0.0f, 10.0f, 0.0f);
    const Quaternion b = Quaternion::Euler(0.0f, 120.0f, 0.0f);
    // Parameters beyond either end must give the very bits of that end, not an extrapolated
    // rotation.
    ExpectSameBits(Quaternion::Slerp(a, b, 2.0f), Quaternion::Slerp(a, b, 1.0f));
    ExpectSameBits(Quaternion::Slerp(a, b, -1.0f), Quaternion::Slerp(a, b, 0.0f));
    EXPECT_TRUE(Quaternion::Slerp(a, b, 2.0f).Equals(b) || Quaternion::Slerp(a, b, 2.0f) == b);
    EXPECT_TRUE(Quaternion::Slerp(a, b, -1.0f) == a);
    // With a negative dot product the short way ends on -b.
    const Quaternion negatedB(-b.x, -b.y, -b.z, -b.w);
    // The dot product of a and b is about cos(55 degrees) = 0.57, so against the negated b it is
    // -0.57. The interpolation then flips the sign and arrives at b itself.
    const Quaternion end = Quaternion::Slerp(a, negatedB, 5.0f);
    EXPECT_TRUE(end == b);
    // Both rotations are about y, so halfway between 10 and 120 degrees is 65.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0.0f, 65.0f, 0.0f)), 0.0f, 0.05f);
}

TEST_F(ValueTypesTest, LookRotationOfZeroLogsEachCallAndOfUpTakesTheShortestArc)
{
    // The capture has to exist before the first call, or its entry would be missed.
    ScopedLogCapture capture;
    // Two calls have to leave two entries, so the message isn't held back after its first
    // appearance.
    for (int call = 0; call < 2; ++call)
        ExpectSameBits(Quaternion::LookRotation(Vector3::get_zero()), Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    // Fatal on failure, since Entry(0) below needs an entry to read.
    ASSERT_EQ(capture.Count(), 2u);
    const CapturedLogEntry entry = capture.Entry(0);
    EXPECT_EQ(entry.message, "Look rotation viewing vector is zero");
    EXPECT_EQ(entry.file, "Runtime/Math/MathScripting");
    EXPECT_EQ(entry.line, 85);
    EXPECT_EQ(entry.mode, 4);
    EXPECT_EQ(entry.instanceID, -1);

    // Drops the two entries above, so the later counts of 0 apply to the calls that follow.
    capture.Clear();
    // Forward lies along the default up vector, so the two span no basis. The fallback turns +z
    // onto +y by the shortest arc, a quarter turn about x, and logs nothing.
    const Quaternion up = Quaternion::LookRotation(Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(capture.Count(), 0u);
    ExpectVectorNear(up * Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(Quaternion::Dot(up, up), 1.0f, 1e-6f);
    // The shortest arc is a single turn about x.
    EXPECT_NEAR(up.y, 0.0f, 1e-6f);
    EXPECT_NEAR(up.z, 0.0f, 1e-6f);

    // An up vector of zero or along forward fails the look basis: the shortest arc, silently.
    const struct
    {
        Vector3 forward, up;
    } fallbacks[] = {
        {{0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f}},
        {{3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    };
    // The forward vectors have lengths 2, 3 and 1, so the turned z axis is compared with their
    // normalised form.
    for (const auto& c : fallbacks)
        ExpectVectorNear(Quaternion::LookRotation(c.forward, c.up) * Vector3(0.0f, 0.0f, 1.0f), Vector3::Normalize(c.forward), 1e-5f);
    EXPECT_EQ(capture.Count(), 0u);

    Quaternion look;
    // Forward and up are perpendicular here, so the basis is valid and both directions can be
    // checked: z goes to +x and y stays up.
    look.AssignLookRotation(Vector3(1.0f, 0.0f, 0.0f), Vector3::get_up());
    ExpectVectorNear(look * Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
    ExpectVectorNear(look * Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(capture.Count(), 0u);
}
// Copies the managed string into a std::string, cutting each UTF-16 unit to one char, which is
// enough for the ASCII texts tested here. A null string gives an empty result, so it fails the
// comparison and isn't dereferenced.
std::string TextOfValue(const KavexString* text)
{
    std::string result;
    for (int32_t i = 0; text && i < text->m_Length; ++i)
        result += static_cast<char>(text->m_Chars[i]);
    return result;
}

TEST_F(ValueTypesTest, TextsFormatTheComponentsInTheInvariantCulture)
{
    // The number of decimals depends on the type: two for vectors, five for quaternions, three for
    // colours and one for planes. Halves round away from zero, so 3.125 prints as 3.13. Bounds
    // prints its extents, half the size it was built from.
    const struct
    {
        std::string text;
        const char* expected;
    } cases[] = {
        {TextOfValue(Vector2(1.0f, -2.5f).ToString()), "(1.00, -2.50)"},
        {TextOfValue(Vector3(1.0f, 2.0f, 3.125f).ToString()), "(1.00, 2.00, 3.13)"},
        {TextOfValue(Quaternion::get_identity().ToString()), "(0.00000, 0.00000, 0.00000, 1.00000)"},
        {TextOfValue(Color::get_red().ToString()), "RGBA(1.000, 0.000, 0.000, 1.000)"},
        {TextOfValue(Color32(1, 2, 3, 255).ToString()), "RGBA(1, 2, 3, 255)"},
        {TextOfValue(Rect(1.0f, 2.0f, 3.0f, 4.0f).ToString()), "(x:1.00, y:2.00, width:3.00, height:4.00)"},
        {TextOfValue(Bounds(Vector3::get_zero(), Vector3(2.0f, 2.0f, 2.0f)).ToString()),
         "Center: (0.00, 0.00, 0.00), Extents: (1.00, 1.00, 1.00)"},
        {TextOfValue(Ray(Vector3::get_zero(), Vector3::get_up()).ToString()), "Origin: (0.00, 0.00, 0.00), Dir: (0.00, 1.00, 0.00)"},
        {TextOfValue(Plane(Vector3::get_up(), 2.0f).ToString()), "(normal:(0.0, 1.0, 0.0), distance:2.0)"},
        {TextOfValue(Placement(Vector3::get_one(), Quaternion::get_identity()).ToString()),
         "(1.00, 1.00, 1.00), (0.00000, 0.00000, 0.00000, 1.00000)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
    // Rows first: m01 is the second value of the first line.
    const Matrix4x4 m(Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(2.0f, 1.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 1.0f, 0.0f),
                      Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    // Each value takes seven characters and a tab, so 24 characters cover the first three. The 2
    // is the top entry of the second column passed to the constructor, so it appears second in the
    // first row.
    EXPECT_EQ(TextOfValue(m.ToString()).substr(0, 24), "1.00000\t2.00000\t0.00000\t");
}
} // namespace
} // namespace QuarnEngine
