// The human description: default masses and their folding, the reference
// body from a global pose, and the choice of each bone's axes child.
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/kinora/Human.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Modules/Animation/kinora/memory/Allocator.h"

namespace
{
using namespace kinora;

// A human whose skeleton has one node per body part (node i+1 is part i,
// under a root), the parts not listed absent.
struct HumanRig
{
    // Members are initialised in declaration order, so the allocator has to stay first: the
    // skeleton, both poses and the human below are built from it.
    memory::ChainedAllocator allocator{1 << 16, kMemAnimation};
    Skeleton* skeleton = NewSkeleton(kAvatarBodyPartCount + 1, 0, allocator);
    SkeletonPose* pose = NewSkeletonPose(*skeleton, allocator);
    SkeletonPose* global = NewSkeletonPose(*skeleton, allocator);
    Human* human = NewHuman(skeleton, pose, allocator);

    explicit HumanRig(std::initializer_list<int32_t> absent = {})
    {
        for (int32_t i = 0; i < kAvatarBodyPartCount; ++i)
        {
            // The parts hang flat under node 0 instead of forming a body chain, so a part's global
            // position is its local one as long as the root stays at the origin, unturned and
            // unscaled.
            skeleton->m_Node[i + 1].m_ParentId = 0;
            human->m_HumanBoneIndex[i] = i + 1;
        }
        // An absent part keeps its node and loses its mapping alone; -1 is the mark for "no node".
        for (int32_t bone : absent)
            human->m_HumanBoneIndex[bone] = -1;
    }
    void Place(int32_t bone, float x, float y, float z) { global->m_X[bone + 1].t = float3{x, y, z, 0.0f}; }
};

float Total(const Human& human)
{
    float total = 0.0f;
    for (float mass : human.m_HumanBoneMass)
        total += mass;
    return total;
}

TEST(Human, DefaultMassesAreSharesOfTheirSumAndFoldIntoPresentParents)
{
    HumanRig full;
    EXPECT_NEAR(12.0f / 82.5f, full.human->m_HumanBoneMass[kHips], 1e-6f);
    EXPECT_NEAR(1.0f, Total(*full.human), 1e-5f);
    EXPECT_EQ(0.5f, full.human->m_Tuning[0]);
    EXPECT_EQ(0.05f, full.human->m_Tuning[5]);
    EXPECT_EQ(1.0f, full.human->m_Scale);

    // The missing masses must land on a present bone. The upper chest is gone as well, so the neck
    // and shoulders end on the chest: 26 / 82.5, about 0.315. The toes go to the foot: 1 / 82.5.
    HumanRig missing({kNeck, kUpperChest, kLeftShoulder, kRightShoulder, kLeftToes});
    HumanFoldMissingBoneMasses(*missing.human);
    const float* m = missing.human->m_HumanBoneMass;
    EXPECT_NEAR((12.0f + 12.0f + 1.0f + 0.5f + 0.5f) / 82.5f, m[kChest], 1e-6f);
    EXPECT_NEAR((0.8f + 0.2f) / 82.5f, m[kLeftFoot], 1e-6f);
    for (int32_t bone : {kNeck, kUpperChest, kLeftShoulder, kRightShoulder, kLeftToes})
        EXPECT_EQ(0.0f, m[bone]) << bone;
    // The spine keeps its own share, which shows that folding stops at the chest and does not run
    // on down the trunk.
    EXPECT_NEAR(2.5f / 82.5f, m[kSpine], 1e-6f);
    EXPECT_NEAR(1.0f, Total(*missing.human), 1e-5f);
}

TEST(Human, InitHumanTakesTheCentreOfMassHeightAsScaleAndTheLocalDefaultPose)
{
    HumanRig rig;
    // A T-pose facing +z: every part at height 0.95 but the sides apart.
    for (int32_t bone = 0; bone < kAvatarBodyPartCount; ++bone)
        rig.Place(bone, 0.0f, 0.95f, 0.0f);
    rig.Place(kLeftUpperLeg, -0.1f, 0.9f, 0.0f);
    rig.Place(kRightUpperLeg, 0.1f, 0.9f, 0.0f);
    rig.Place(kLeftUpperArm, -0.2f, 1.0f, 0.0f);
    rig.Place(kRightUpperArm, 0.2f, 1.0f, 0.0f);
    rig.global->m_X[0].t = float3{0.0f, 0.0f, 0.0f, 0.0f};
    InitHuman(*rig.human, *rig.global);
    // InitHuman stores the centre of mass height twice, as the root's y and as the scale.
    EXPECT_NEAR(rig.human->m_RootX.t.y, rig.human->m_Scale, 1e-6f);
    EXPECT_NEAR(0.95f, rig.human->m_Scale, 0.01f);
    const float4& q = rig.human->m_RootX.q;
    // q and -q are the same rotation, hence the absolute value: |w| = 1 means no turn.
    EXPECT_NEAR(1.0f, std::fabs(q.w), 1e-4f);
    // The pose given to NewHuman is what InitHuman fills, although the call names only the human
    // and the global pose.
    EXPECT_NEAR(0.95f, rig.pose->m_X[kHead + 1].t.y, 1e-5f);

    // Every part at exactly 0.95 gives exactly that centre.
    HumanRig flat;
    // x cycles through -1, 0 and 1 while the height stays constant, so the weighted height is 0.95
    // whatever the masses are, and the tolerance can be tighter than above.
    for (int32_t bone = 0; bone < kAvatarBodyPartCount; ++bone)
        flat.Place(bone, float(bone % 3) - 1.0f, 0.95f, 0.0f);
    InitHuman(*flat.human, *flat.global);
    EXPECT_NEAR(0.95f, flat.human->m_Scale, 1e-5f);
}

TEST(Human, AxesChildrenFollowTheFirstPresentBone)
{
    struct Case
    {
        std::initializer_list<int32_t> absent;
        int32_t bone;
        int32_t child;
        float factor;
    };
    // For the head, each step down the fallback list halves the factor: neck -1, chest -0.5, spine
    // -0.25. With the neck absent the chest is chosen even though the upper chest is present.
    const Case cases[] = {
        {{}, kHead, kNeck, -1.0f},
        {{kNeck}, kHead, kChest, -0.5f},
        {{kNeck, kChest}, kHead, kSpine, -0.25f},
        {{kChest}, kSpine, kUpperChest, 1.0f},
        {{kChest, kUpperChest, kNeck, kHead}, kSpine, -1, 1.0f},
        {{}, kLeftHand, kLeftLowerArm, -0.5f},
        {{}, kRightToes, kRightFoot, 0.5f},
        {{}, kJaw, -1, 0.1f},
    };
    for (const Case& c : cases)
    {
        HumanRig rig(c.absent);
        float factor = 0.0f;
        const int32_t node = HumanAxesChild(*rig.human, *rig.global, c.bone, factor);
        // The table names bones and the function returns nodes, so 1 is added; -1 must stay as it
        // is, or it would turn into node 0, the root.
        EXPECT_EQ(c.child < 0 ? -1 : c.child + 1, node) << c.bone;
        EXPECT_EQ(c.factor, factor) << c.bone;
    }
    HumanRig rig;
    // A foot has no child node. Its factor is its negated height in the global pose, so 0.08 gives
    // -0.08.
    rig.Place(kLeftFoot, 0.0f, 0.08f, 0.0f);
    float factor = 0.0f;
    EXPECT_EQ(-1, HumanAxesChild(*rig.human, *rig.global, kLeftFoot, factor));
    EXPECT_FLOAT_EQ(-0.08f, factor);
}
} // namespace
