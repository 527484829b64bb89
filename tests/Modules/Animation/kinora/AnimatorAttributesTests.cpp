// The humanoid attribute table built at start-up: slots by name hash, the
// table's order and coverage, the translation channels' bones, and what is
// known before the table is built.
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include "Modules/Animation/HumanTrait.h"
#include "Modules/Animation/kinora/AnimatorAttributes.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
using namespace kinora;

// Computes the hash independently of the table, over the characters without the terminating zero,
// so the tests do not check the table against itself.
uint32_t Crc(const char* name)
{
    uint32_t state = Crc32Init();
    Crc32Update(state, reinterpret_cast<const uint8_t*>(name), reinterpret_cast<const uint8_t*>(name) + std::strlen(name));
    return Crc32Finish(state);
}

struct AnimatorAttributes : testing::Test
{
    // The table is built together with the human trait names and taken down with them, so each
    // test gets a fresh one.
    void SetUp() override { HumanTrait::InitializeHumanTraitNames(); }
    void TearDown() override { HumanTrait::CleanupHumanTraitNames(); }
};

TEST_F(AnimatorAttributes, NamesFindTheirSlots)
{
    struct Case
    {
        const char* name;
        int32_t slot;
    };
    // The cases sit at the edges of the groups: 14 to 41 are four goals of seven channels, and 137
    // to 199 are 21 bones of three. "Hips" is a bone name but no attribute, hence -1.
    const Case cases[] = {
        {"MotionT.x", 0},       {"RootQ.w", 13}, {"LeftFootT.x", 14}, {"RightHandQ.w", 41}, {"Spine Front-Back", 42},
        {"Right Hand In-Out", 96}, {"LeftHand.Thumb.1 Stretched", 97}, {"LeftHand.Thumb.Spread", 98},
        {"RightHand.Little.3 Stretched", 136}, {"SpineTDOF.x", 137}, {"RightHandTDOF.z", 199}, {"Hips", -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.slot, FindAnimatorAttribute(Crc(c.name))) << c.name;
        if (c.slot >= 0)
        {
            EXPECT_STREQ(c.name, GetAnimatorAttributeName(c.slot));
        }
    }
    // 199 is the last slot, so 200 is the first index out of range.
    EXPECT_EQ(nullptr, GetAnimatorAttributeName(200));
}

TEST_F(AnimatorAttributes, TheTableIsStrictlyIncreasingOverExactlyTheSlots)
{
    uint32_t count = 0;
    const HumanAttributeEntry* table = GetHumanAttributeTable(count);
    ASSERT_EQ(200u, count);
    std::set<uint32_t> slots;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            // Strictly less also rules out two names with the same hash, which a search by hash
            // could not tell apart.
            EXPECT_LT(table[i - 1].hash, table[i].hash);
        }
        EXPECT_EQ(table[i].hash, Crc(GetAnimatorAttributeName(int32_t(table[i].slot))));
        slots.insert(table[i].slot);
    }
    // 200 different slots with smallest 0 and largest 199 leave no gap.
    EXPECT_EQ(200u, slots.size());
    EXPECT_EQ(0u, *slots.begin());
    EXPECT_EQ(199u, *slots.rbegin());
}

TEST_F(AnimatorAttributes, TDoFAndGoalBonesAndTheirBounds)
{
    EXPECT_EQ(7, GetTDoFBone(0));
    EXPECT_EQ(19, GetTDoFBone(20));
    // 21 bones have translation channels, so 20 is the last valid index.
    EXPECT_EQ(-1, GetTDoFBone(21));
    EXPECT_EQ(-1, GetTDoFBone(-1));
    EXPECT_EQ(5, GetGoalBone(0));
    EXPECT_EQ(19, GetGoalBone(3));
    EXPECT_EQ(-1, GetGoalBone(4));
}

TEST(AnimatorAttributesBeforeStartUp, OnlyMotionAndRootAreKnown)
{
    // An earlier test may have built the names, so the state before start-up is made here and not
    // assumed.
    HumanTrait::CleanupHumanTraitNames();
    EXPECT_EQ(13, FindAnimatorAttribute(Crc("RootQ.w")));
    // Slot 14 is the first one that needs the built table; slot 13 is still found without it.
    EXPECT_EQ(-1, FindAnimatorAttribute(Crc("LeftFootT.x")));
    EXPECT_EQ(nullptr, GetAnimatorAttributeName(14));
}
} // namespace
