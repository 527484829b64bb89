// QuarnEngine.Random through its managed class, on the global generator.
#include <cmath>
#include <cstring>
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Math/Random/RandomScriptBindings.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "tests/Runtime/Export/ExportTestSupport.h"
#include "tests/Runtime/Math/RandTestStates.h"

namespace ExportTests
{
// The tests drive the one global generator through the managed class, often setting its state
// first so that the draws are known. Its state is put back afterwards, so other tests keep their
// sequence.
class RandomApiTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The state is copied on the next line, so a missing generator has to stop SetUp here.
        ASSERT_NE(GetGlobalRandomState(), nullptr);
        m_SavedState = *GetGlobalRandomState();
    }
    void TearDown() override
    {
        *GetGlobalRandomState() = m_SavedState;
        ExportTest::TearDown();
    }
    static Rand& Global() { return *GetGlobalRandomState(); }
    static KavexClass* RandomClass() { return CoreModuleClass("Random"); }

    static float Value() { return Unboxed<float>(CallManaged(FindKavexMethod(RandomClass(), "get_value"), nullptr)); }
    // Range has a float and an integer form. Lookup by name alone gives the float one, and the
    // flag check confirms it: that form is the internal call.
    static float FloatRange(float min, float max)
    {
        KavexMethod* range = FindKavexMethod(RandomClass(), "Range");
        EXPECT_TRUE(KavexMethodGetFlags(range) & kKavexMethodInternalCall);
        return Unboxed<float>(CallManaged(range, nullptr, {&min, &max}));
    }
    static int32_t IntRange(int32_t min, int32_t max)
    {
        return Unboxed<int32_t>(CallManaged(ManagedMethod(RandomClass(), "Range", 2), nullptr, {&min, &max}));
    }
    static QuarnEngine::Vector3 InsideUnitSphere()
    {
        return Unboxed<QuarnEngine::Vector3>(CallManaged(ManagedMethod(RandomClass(), "get_insideUnitSphere", 0), nullptr));
    }

    Rand m_SavedState{};
};

TEST_F(RandomApiTest, UnitFloatReachesBothEnds)
{
    // The ends are exact; between them the weight rounds like any float.
    struct Case
    {
        uint32_t draw;
        float value;
        float rangeOneTwo;
        bool rangeExact;
    };
    // The low 23 bits of the draw are divided by 0x7FFFFF. For 0x00400000 that is 4194304 /
    // 8388607, about 0.50000006. The float range weighs its ends the other way round: a unit value
    // of 1 gives min and 0 gives max.
    const Case cases[] = {
        {0x007FFFFFu, 1.0f, 1.0f, true},             // all ones: exactly 1, so exactly min
        {0xFF800000u, 0.0f, 2.0f, true},             // low bits zero: 0, so exactly max
        {0x00000001u, 1.19209304e-07f, 2.0f, false}, // the unit step
        {0x00400000u, 0.50000006f, 1.5f, false},     // half of the mask, one unit step above 0.5
    };
    for (const Case& c : cases)
    {
        Global() = RandStateDrawingNext(c.draw);
        EXPECT_EQ(Value(), c.value) << std::hex << c.draw;
        // Value() has used up the prepared draw, so the state is set again to give the range the
        // same one.
        Global() = RandStateDrawingNext(c.draw);
        const float ranged = FloatRange(1.0f, 2.0f);
        if (c.rangeExact)
            EXPECT_EQ(ranged, c.rangeOneTwo) << std::hex << c.draw;
        else
            EXPECT_FLOAT_EQ(ranged, c.rangeOneTwo) << std::hex << c.draw;
    }
}

// The end excluded is the second argument, whichever is larger: (0, 10) gives 0 to 9 and (10, 0)
// gives 10 down to 1.
TEST_F(RandomApiTest, IntegerRangeKeepsItsOpenEndAndEqualEndsDrawNothing)
{
    Global() = Rand{1, 2, 3, 4};
    // A copy taken before the call. If IntRange(5, 5) had drawn a number, the next Value() would
    // be the copy's second draw instead of its first.
    Rand withoutCall = Global();
    EXPECT_EQ(IntRange(5, 5), 5);
    EXPECT_EQ(Value(), RandomScriptBindings::ScriptUnitFloat(withoutCall.Get()));

    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i)
    {
        const int32_t up = IntRange(0, 10);
        ASSERT_TRUE(up >= 0 && up < 10) << up;
        const int32_t down = IntRange(10, 0);
        ASSERT_TRUE(down > 0 && down <= 10) << down;
        // Each range has ten values, and the start state is fixed, so 2000 rounds reach both
        // included ends on every run.
        sawLow |= up == 0;
        sawHigh |= down == 10;
    }
    EXPECT_TRUE(sawLow);
    EXPECT_TRUE(sawHigh);
}

TEST_F(RandomApiTest, InsideUnitSphereTakesThreeDrawsAndStaysInTheBall)
{
    // The copy is advanced by three draws by hand. Equal bytes afterwards show that the managed
    // call took exactly three from the global generator.
    Global() = Rand{11, 22, 33, 44};
    Rand expected = Global();
    const float heightUnit = RandomScriptBindings::ScriptUnitFloat(expected.Get());
    expected.Get();
    expected.Get();
    const QuarnEngine::Vector3 point = InsideUnitSphere();
    EXPECT_EQ(std::memcmp(&Global(), &expected, sizeof(Rand)), 0);
    // The first draw sets the height before scaling, 1 - 2u: a draw of 0.25 gives 0.5. Scaling by
    // the radius can only bring the point closer to the centre, so this is an upper bound.
    EXPECT_LE(std::fabs(point.z), std::fabs((1.0f - heightUnit) - heightUnit));

    for (int i = 0; i < 1000; ++i)
    {
        const QuarnEngine::Vector3 p = InsideUnitSphere();
        // The small margin allows for rounding when the squares are summed for a point right at
        // the surface.
        ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f + 1e-6f);
    }
}
} // namespace ExportTests
