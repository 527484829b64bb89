// The humanoid bone and muscle names: composed finger names, the
// process-wide lists and their bone order, and the avatar's path table.
#include <gtest/gtest.h>
#include <string>
#include "Modules/Animation/HumanTrait.h"

namespace
{
// Copies by explicit length, so a failed comparison is made on, and prints, an ordinary standard
// string.
std::string S(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

// The name lists are process-wide, so each test fills them before it runs and empties them
// afterwards. The composed-name test above the list tests uses no fixture, because those functions
// answer without the lists.
class HumanTraitTest : public ::testing::Test
{
protected:
    void SetUp() override { HumanTrait::InitializeHumanTraitNames(); }
    void TearDown() override { HumanTrait::CleanupHumanTraitNames(); }
};
} // namespace

TEST(HumanTraitNames, ComposedNamesAndTheirRanges)
{
    using namespace HumanTrait;
    EXPECT_EQ(GetBodyBoneCount(), 25);
    EXPECT_EQ(GetHandBoneCount(), 15);
    EXPECT_EQ(S(GetBodyBoneName(0)), "Hips");
    EXPECT_EQ(S(GetBodyBoneName(24)), "Jaw");
    // 25 is one past the last body bone and gives an empty name, whereas an out-of-range hand bone
    // still gives its side prefix.
    EXPECT_EQ(S(GetBodyBoneName(25)), "");
    EXPECT_EQ(S(GetLeftHandBoneName(0)), "Left Thumb Proximal");
    // Hand bones run three to a finger: 4 / 3 = 1 is the index finger and 4 % 3 = 1 its
    // intermediate bone.
    EXPECT_EQ(S(GetLeftHandBoneName(4)), "Left Index Intermediate");
    EXPECT_EQ(S(GetRightHandBoneName(14)), "Right Little Distal");
    EXPECT_EQ(S(GetLeftHandBoneName(15)), "Left ") << "outside the range: the prefix alone";
    EXPECT_EQ(S(GetRightHandBoneName(-1)), "Right ");
    EXPECT_EQ(S(MakeFingerMuscleName(1, true)), "Left Thumb Spread");
    // Finger muscles run four to a finger, so 19 is finger 4 (little), muscle 3, and 20 is the
    // first number past the end.
    EXPECT_EQ(S(MakeFingerMuscleName(19, false)), "Right Little 3 Stretched");
    EXPECT_EQ(S(MakeFingerMuscleName(20, false)), "Right ");
}

TEST_F(HumanTraitTest, TheListsHoldBodyThenLeftThenRightAndTheBoneOrderMovesUpperChestLast)
{
    using namespace HumanTrait;
    const auto& muscles = GetMuscleNames();
    // 55 body muscles and 20 for each hand, which puts the right hand's first at 55 + 20 = 75.
    ASSERT_EQ(muscles.size(), 95u);
    EXPECT_EQ(S(muscles[0]), "Spine Front-Back");
    EXPECT_EQ(S(muscles[54]), "Right Hand In-Out");
    EXPECT_EQ(S(muscles[55]), "Left Thumb 1 Stretched");
    EXPECT_EQ(S(muscles[75]), "Right Thumb 1 Stretched");
    EXPECT_EQ(S(muscles[94]), "Right Little 3 Stretched");

    const auto& bones = GetBoneNames();
    ASSERT_EQ(bones.size(), 55u);
    EXPECT_EQ(S(bones[25]), "Left Thumb Proximal");
    EXPECT_EQ(S(bones[40]), "Right Thumb Proximal");
    EXPECT_EQ(S(bones[54]), "Right Little Distal");

    // The order maps a position to a bone and the inverse maps a bone to its position. Bone 9,
    // UpperChest, goes to position 54, so positions 9 to 53 each hold the bone numbered one
    // higher.
    const auto& order = GetBoneOrder();
    const auto& inverse = GetBoneOrderInverse();
    const auto& inOrder = GetBoneNamesInOrder();
    ASSERT_EQ(order.size(), 55u);
    ASSERT_EQ(inverse.size(), 55u);
    EXPECT_EQ(order[8], 8);
    EXPECT_EQ(order[9], 10);
    EXPECT_EQ(S(inOrder[9]), "Neck");
    EXPECT_EQ(order[54], 9);
    EXPECT_EQ(S(inOrder[54]), "UpperChest");
    for (int32_t position = 0; position < 55; ++position)
        EXPECT_EQ(inverse[uint64_t(order[uint64_t(position)])], position) << position;

    // Each bone's value sums its sub-hierarchy: a distal phalanx is a leaf,
    // a hand carries its 15 finger bones, the hips everything.
    const auto& values = GetBoneValues();
    // The values are indexed by bone number, not by position: 27 is the left thumb's distal bone,
    // worth 1, while position 27 would be bone 28, a proximal one worth 3.
    ASSERT_EQ(values.size(), 55u);
    EXPECT_FLOAT_EQ(values[27], 1.0f);
    EXPECT_FLOAT_EQ(values[25], 3.0f);
    EXPECT_FLOAT_EQ(values[18], 16.0f);
    EXPECT_FLOAT_EQ(values[0], 55.0f);
}

TEST_F(HumanTraitTest, InitialisingTwiceKeepsOneCopyOfEachList)
{
    // SetUp has already filled the lists, so a second fill that appended would leave 190 muscles
    // and 110 bones.
    HumanTrait::InitializeHumanTraitNames();
    EXPECT_EQ(HumanTrait::GetMuscleNames().size(), 95u);
    EXPECT_EQ(HumanTrait::GetBoneNames().size(), 55u);
    EXPECT_EQ(HumanTrait::GetBoneOrder().size(), 55u);
    EXPECT_EQ(HumanTrait::GetBoneOrderInverse().size(), 55u);
    EXPECT_EQ(HumanTrait::GetBoneNamesInOrder().size(), 55u);
    EXPECT_EQ(HumanTrait::GetBoneValues().size(), 55u);
}

TEST(AvatarNameTable, AHashAddedTwiceKeepsTheFirstPath)
{
    AvatarNameTable table;
    AvatarNameTable::AddIfAbsent(table, 7, core::string("Hips"));
    AvatarNameTable::AddIfAbsent(table, 7, core::string("Hips/Spine"));
    AvatarNameTable::AddIfAbsent(table, 8, core::string("Hips/Spine"));
    // Entries are keyed by hash alone: the repeated 7 adds nothing, while 8 counts although its
    // path was already offered under 7.
    EXPECT_EQ(table.GetCount(), 2u);
    ASSERT_NE(table.Find(7), nullptr);
    EXPECT_EQ(S(*table.Find(7)), "Hips");
    EXPECT_EQ(table.Find(9), nullptr);
}
