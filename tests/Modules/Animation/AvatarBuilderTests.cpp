// The avatar builder over small hierarchies: the transform walk and its
// paths, the skeleton, human and root-motion chain it asks the runtime for
// (checked on the runtime's call record), the humanoid check and the root
// search.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/HumanTrait.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "tests/Modules/Animation/AnimationTestObjects.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Each test builds a small GameObject hierarchy, runs the builder over it and compares the
// resulting constant, and often the sequence of runtime calls, with values worked out by hand. The
// call record is shared by the whole process, so the fixture empties it around each test; without
// that, the exact sequences would pick up calls from elsewhere. The constants are allocated from
// the fixture's chained allocator, and no test frees one by itself. Node order matters throughout:
// the expected indices follow the depth-first walk, and children are visited in the order in which
// they were added.
class AvatarBuilderTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        kinora::ClearRecordedAvatarCalls();
    }
    void TearDown() override
    {
        kinora::ClearRecordedAvatarCalls();
        ObjectModelTest::TearDown();
    }
    // A null parent makes the object a hierarchy root. Children are added in call order, and the
    // node indices in the tests rest on that order.
    static GameObject* Node(const char* name, GameObject* parent = nullptr)
    {
        GameObject* object = NewActiveGameObject(parent ? parent->GetTransformPtr() : nullptr);
        object->SetName(name);
        return object;
    }
    // Flattens the record to entries such as "NewSkeleton:6", so one vector comparison fixes the
    // names, the counts, the order and the absence of further calls.
    static std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        for (const kinora::RecordedCall& call : kinora::GetRecordedAvatarCalls())
            calls.push_back(std::string(call.name) + ":" + std::to_string(call.count));
        return calls;
    }
    static HumanBone Bone(const char* transform, const char* part)
    {
        HumanBone bone;
        bone.m_TransformName = transform;
        bone.m_BodyPartName = part;
        return bone;
    }
    kinora::memory::ChainedAllocator m_Allocator{4096, kMemAnimation};
};

// Copies by stored length and not up to a terminator, so a wrong size in the string shows up as a
// mismatch.
std::string Text(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}
} // namespace

TEST_F(AvatarBuilderTest, TheWalkIsDepthFirstWithPathsAndHashesAndTheFilterSkipsOnlyTheNode)
{
    GameObject* root = Node("Root");
    GameObject* a = Node("A", root);
    Node("B", a);
    Node("C", root);
    dynamic_array<NamedTransform> all(kMemTempAlloc);
    // An empty filter keeps every node, so the four objects all come back.
    AvatarBuilder::GetAllChildren(*root->GetTransformPtr(), all, dynamic_array<core::string>(kMemTempAlloc));
    ASSERT_EQ(all.size(), 4u);
    // Paths are relative to the transform the walk starts from: its own path is empty and its name
    // appears in no other path. C comes after A/B because A's subtree is finished before the next
    // sibling.
    const char* paths[] = {"", "A", "A/B", "C"};
    // The hash is the CRC-32 of the whole path, not of the name: B is stored under the hash of
    // "A/B". The empty path hashes to 0, which is why the starting node has id 0 in the skeletons
    // below.
    const uint32_t hashes[] = {0u, 0xd3d99e8bu, 0x04d72634u, 0x3dd7ffa7u};
    for (uint64_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Text(all[i].m_Path), paths[i]) << i;
        EXPECT_EQ(all[i].m_PathHash, hashes[i]) << i;
    }
    EXPECT_EQ(Text(all[2].m_Name), "B");

    // The filter lists the names to keep. A is not on it, so the result is Root and B, and B keeps
    // the path and hash it had in the unfiltered walk; leaving a node out does not shorten the
    // paths below it.
    dynamic_array<core::string> filter(kMemTempAlloc);
    filter.push_back(core::string("Root"));
    filter.push_back(core::string("B"));
    dynamic_array<NamedTransform> some(kMemTempAlloc);
    AvatarBuilder::GetAllChildren(*root->GetTransformPtr(), some, filter);
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(Text(some[1].m_Path), "A/B") << "A is skipped, its child still visited";
    EXPECT_EQ(some[1].m_PathHash, 0x04d72634u);
}

// With null avatar data the build takes the generic route: no human, no root-motion chain, and -1
// as the index of the missing root-motion bone. The single node has the empty path, hence id 0,
// and no parent.
TEST_F(AvatarBuilderTest, OneGameObjectGivesAOneNodeSkeletonWithIdZero)
{
    GameObject* root = Node("Solo");
    kinora::AvatarConstant* constant = AvatarBuilder::BuildAvatar(nullptr, *root, m_Allocator);
    ASSERT_NE(constant, nullptr);
    ASSERT_EQ(constant->m_AvatarSkeleton->m_Count, 1u);
    EXPECT_EQ(constant->m_AvatarSkeleton->m_ID[0], 0u);
    EXPECT_EQ(constant->m_AvatarSkeleton->m_Node[0].m_ParentId, -1);
    EXPECT_EQ(constant->m_Human, nullptr);
    EXPECT_EQ(constant->m_RootMotionSkeleton, nullptr);
    EXPECT_EQ(constant->m_RootMotionBoneIndex, -1);
    ASSERT_EQ(constant->m_SkeletonNameIDCount, 1u);
    // The sequence shows one skeleton and two poses of its size before the constant that holds
    // them. A human or root-motion skeleton would add entries here.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"NewSkeleton:1", "NewSkeletonPose:1", "NewSkeletonPose:1", "NewAvatarConstant:1"}));
}

TEST_F(AvatarBuilderTest, AHumanoidMapsEveryTransformOfABonesNameAndTakesTheLastHips)
{
    // Hips (the root) / Hips / Spine / Spine / LThumb, plus an unmapped Prop.
    GameObject* root = Node("Hips");
    GameObject* hips = Node("Hips", root);
    // The inner call runs first, so spine2 is the lower Spine, a child of the upper one. Both have
    // the name that the description maps, at the different paths Hips/Spine and Hips/Spine/Spine.
    GameObject* spine2 = Node("Spine", Node("Spine", hips));
    Node("LThumb", spine2);
    Node("Prop", root);
    // The height of 1 lets the pose checks below tell local from accumulated positions: the hips
    // must read 1, the Spine under them 0.
    hips->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));

    AvatarData avatar;
    avatar.m_Name = "Rig";
    avatar.m_IsHuman = true;
    avatar.m_Constant = reinterpret_cast<kinora::AvatarConstant*>(&avatar); // any compiled constant
    HumanBone spine = Bone("Spine", "Spine");
    // The limits are given in degrees and kept in radians: -90 becomes -1.5707963 and 45 becomes
    // 0.7853982, as checked further down.
    spine.m_UseLimits = true;
    spine.m_LimitMin = Vector3f(-90.0f, 0.0f, 0.0f);
    spine.m_LimitMax = Vector3f(45.0f, 0.0f, 0.0f);
    avatar.m_HumanDescription.m_HumanBones = {Bone("Hips", "Hips"), spine, Bone("LThumb", "Left Thumb Proximal")};
    // Only slot 6 is changed. Slot 0 keeps its default of 0.5, so the two tuning checks below
    // cover a copied value and an untouched one.
    avatar.m_HumanDescription.m_HumanTuning[6] = 0.25f;
    avatar.m_HumanDescription.m_TranslationFlag = true;

    kinora::AvatarConstant* constant = AvatarBuilder::BuildAvatar(&avatar, *root, m_Allocator);
    ASSERT_NE(constant, nullptr);
    ASSERT_NE(constant->m_Human, nullptr);
    const kinora::Human& human = *constant->m_Human;
    const kinora::Skeleton& h = *human.m_Skeleton;
    // Node 0 stands for the hips' parent (the root), then every marked node
    // in skeleton order: the root (mapped too), the hips, both Spines, the thumb.
    ASSERT_EQ(h.m_Count, 6u);
    EXPECT_EQ(h.m_ID[0], 0u);
    EXPECT_EQ(h.m_ID[2], 0xded10611u) << "Hips";
    EXPECT_EQ(h.m_ID[3], 0x8c21c2ceu) << "Hips/Spine";
    EXPECT_EQ(h.m_AxesCount, 5u) << "one per mapped node";
    // The root is named Hips too and is mapped first, as node 1; the hips below it are mapped
    // later, as node 2, and overwrite the entry.
    EXPECT_EQ(human.m_HumanBoneIndex[0], 2) << "the last node mapped to the hips";
    EXPECT_EQ(human.m_HumanBoneIndex[7], 4) << "both Spines get the part; the table keeps the later";
    // The hips hang from node 0, not from node 1, although both stand for the root object. From
    // there the chain runs through the two Spines to the thumb: 0, 2, 3, 4, 5.
    EXPECT_EQ(h.m_Node[2].m_ParentId, 0);
    EXPECT_EQ(h.m_Node[3].m_ParentId, 2);
    EXPECT_EQ(h.m_Node[4].m_ParentId, 3);
    EXPECT_EQ(h.m_Node[5].m_ParentId, 4);
    EXPECT_EQ(h.m_Node[0].m_AxesId, -1);
    EXPECT_GE(h.m_Node[3].m_AxesId, 0);
    EXPECT_GE(h.m_Node[4].m_AxesId, 0);
    // One mapped finger bone is enough to create the left hand. No right-hand part is mapped, so
    // that side stays null with its flag off.
    ASSERT_NE(human.m_LeftHand, nullptr);
    EXPECT_EQ(human.m_RightHand, nullptr);
    EXPECT_TRUE(human.m_HasLeftHand);
    EXPECT_FALSE(human.m_HasRightHand);
    // Hand entries are indices into the human skeleton, where the thumb is node 5; a finger bone
    // without a transform reads -1.
    EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[0], 5);
    EXPECT_EQ(human.m_LeftHand->m_HandBoneIndex[1], -1);
    EXPECT_FLOAT_EQ(human.m_Tuning[0], 0.5f);
    EXPECT_FLOAT_EQ(human.m_Tuning[6], 0.25f);
    EXPECT_TRUE(human.m_HasTDoF);
    // Both Spines take the limits of the one description entry, each through its own axes index.
    for (int32_t node : {3, 4})
    {
        const kinora::Axes& limits = h.m_AxesArray[h.m_Node[node].m_AxesId];
        EXPECT_NEAR(limits.m_Min.x, -1.5707963f, 1e-6f) << node;
        EXPECT_NEAR(limits.m_Max.x, 0.7853982f, 1e-6f) << node;
    }
    EXPECT_FLOAT_EQ(human.m_SkeletonPose->m_X[0].t.y, 0.0f) << "node 0 is the identity";
    // The human keeps the reference pose in local form: both Spines sit on the hips.
    EXPECT_FLOAT_EQ(human.m_SkeletonPose->m_X[2].t.y, 1.0f);
    EXPECT_FLOAT_EQ(human.m_SkeletonPose->m_X[3].t.y, 0.0f);
    // The masses of the absent chest, upper chest, neck and shoulders fold into
    // the spine; the scale is the height of the centre of mass of hips (its
    // centre a third of the way up, the legs absent) and spine (a tenth).
    EXPECT_NEAR(human.m_HumanBoneMass[7], 28.5f / 82.5f, 1e-6f);
    // The hips give 12 / 3 = 4 and the spine 28.5 * 0.1 = 2.85. Their sum of 6.85 over the mass
    // actually present, 12 + 28.5 = 40.5, is about 0.1691.
    EXPECT_NEAR(human.m_Scale, (12.0f / 3.0f + 28.5f * 0.1f) / 40.5f, 1e-5f);
    EXPECT_EQ(constant->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"NewSkeleton:6", "NewSkeletonPose:6", "NewSkeletonPose:6", "NewSkeleton:6", "NewSkeletonPose:6",
                                                 "NewHuman:6", "NewHand:1", "NewSkeletonPose:6", "SetupHand:6", "NewAvatarConstant:6"}));
}

TEST_F(AvatarBuilderTest, TwoBonesOfOnePathEachKeepTheirOwnChildAndPoseInTheHumanSkeleton)
{
    // Hips / Spine / Chest twice over: both Spines share a path, and so do both Chests.
    GameObject* root = Node("Root");
    GameObject* hips = Node("Hips", root);
    // The x offset is the one difference between the twins, so a pose taken from the wrong Spine
    // shows up as 0 where 1 is expected.
    for (const float x : {0.0f, 1.0f})
    {
        GameObject* spine = Node("Spine", hips);
        spine->GetTransformPtr()->SetLocalPosition(Vector3f(x, 0.5f, 0.0f));
        Node("Chest", spine)->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.25f, 0.0f));
    }
    AvatarData avatar;
    avatar.m_Name = "Twins";
    avatar.m_IsHuman = true;
    avatar.m_Constant = reinterpret_cast<kinora::AvatarConstant*>(&avatar); // any compiled constant
    avatar.m_HumanDescription.m_HumanBones = {Bone("Hips", "Hips"), Bone("Spine", "Spine"), Bone("Chest", "Chest")};
    kinora::AvatarConstant* constant = AvatarBuilder::BuildAvatar(&avatar, *root, m_Allocator);
    ASSERT_NE(constant, nullptr);
    ASSERT_NE(constant->m_Human, nullptr);
    // Root, then the hips, the first Spine and Chest, the second Spine and Chest.
    const kinora::Skeleton& h = *constant->m_Human->m_Skeleton;
    ASSERT_EQ(h.m_Count, 6u);
    // The ids are equal because the paths are, so a lookup by id cannot tell the twins apart. The
    // parent and pose checks below hold only if each node is followed by its index.
    EXPECT_EQ(h.m_ID[2], h.m_ID[4]);
    EXPECT_EQ(h.m_Node[3].m_ParentId, 2);
    EXPECT_EQ(h.m_Node[4].m_ParentId, 1);
    EXPECT_EQ(h.m_Node[5].m_ParentId, 4) << "the second Chest hangs from the second Spine";
    const kinora::SkeletonPose& pose = *constant->m_Human->m_SkeletonPose;
    EXPECT_FLOAT_EQ(pose.m_X[2].t.x, 0.0f);
    EXPECT_FLOAT_EQ(pose.m_X[4].t.x, 1.0f) << "the second Spine's own place";
    EXPECT_FLOAT_EQ(pose.m_X[5].t.y, 0.25f);
    // The second Chest is stored relative to its own Spine at x = 1. Taken relative to the first
    // Spine, it would read 1 here and not 0.
    EXPECT_FLOAT_EQ(pose.m_X[5].t.x, 0.0f);
}

// The rig is marked human but maps no bone. The build logs one error against the root object and
// returns null before it asks the runtime for anything, so the call record stays empty.
TEST_F(AvatarBuilderTest, AHumanoidWithAnEmptyDescriptionIsAnErrorAndNoConstant)
{
    GameObject* root = Node("Root");
    AvatarData avatar;
    avatar.m_Name = "Empty";
    avatar.m_IsHuman = true;
    avatar.m_Constant = reinterpret_cast<kinora::AvatarConstant*>(&avatar);
    ScopedLogCapture capture;
    EXPECT_EQ(AvatarBuilder::BuildAvatar(&avatar, *root, m_Allocator), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Avatar 'Empty' is configured as a Humanoid but his HumanDescription is empty, reimport the asset or create a new one.");
    EXPECT_EQ(capture.Entry(0).instanceID, root->GetInstanceID());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AvatarBuilderTest, AGenericAvatarGetsTheRootMotionChainOfItsNamedBoneOrNone)
{
    GameObject* root = Node("Root");
    GameObject* body = Node("Body", root);
    GameObject* motion = Node("Motion", body);
    Node("Other", root);
    // A quarter turn about Y on the parent. Motion has no rotation of its own, so its world
    // rotation must equal this one, while its local rotation would be the identity.
    body->GetTransformPtr()->SetLocalRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    struct Case
    {
        const char* bone;
        int32_t index;
        uint32_t chain;
    };
    // The walk gives Root 0, Body 1, Motion 2, Other 3. Motion therefore has index 2 and a chain
    // of three, itself and its two ancestors; Other is left out. An unknown name and an empty one
    // both give -1 and no chain, without failing the build.
    for (const Case& c : {Case{"Motion", 2, 3}, Case{"Missing", -1, 0}, Case{"", -1, 0}})
    {
        HumanDescription description;
        description.m_RootMotionBone = c.bone;
        dynamic_array<NamedTransform> transforms(kMemTempAlloc);
        AvatarBuilder::GetAllChildren(*root->GetTransformPtr(), transforms, dynamic_array<core::string>(kMemTempAlloc));
        // A new name table for each case, so the count of 4 is one entry for each path and not a
        // total over the cases.
        AvatarNameTable names;
        kinora::AvatarConstant* constant =
            AvatarBuilder::BuildAvatarConstant(transforms, *root, description, false, names, m_Allocator, false, true);
        ASSERT_NE(constant, nullptr) << c.bone;
        EXPECT_EQ(names.GetCount(), 4u);
        EXPECT_EQ(constant->m_RootMotionBoneIndex, c.index) << c.bone;
        if (!c.chain)
        {
            EXPECT_EQ(constant->m_RootMotionSkeleton, nullptr) << c.bone;
            continue;
        }
        const kinora::Skeleton& chain = *constant->m_RootMotionSkeleton;
        ASSERT_EQ(chain.m_Count, c.chain);
        EXPECT_EQ(chain.m_ID[0], 0u);
        // The chain and the walk share index 2 here because Root, Body and Motion are also the
        // first three nodes of the walk.
        EXPECT_EQ(chain.m_ID[2], transforms[2].m_PathHash);
        EXPECT_EQ(chain.m_Node[0].m_ParentId, -1);
        EXPECT_EQ(chain.m_Node[2].m_ParentId, 1);
        EXPECT_NEAR(constant->m_RootMotionBoneX.q.y, 0.70710677f, 1e-6f) << "the bone's world rotation";
        EXPECT_FLOAT_EQ(constant->m_RootMotionBoneX.t.x, 0.0f);
        (void)motion;
    }
}

// Both objects named Rig have a direct child Arm and so fit the skeleton equally well. Top has no
// Arm right below it, and Leg matches nothing.
TEST_F(AvatarBuilderTest, FindBestRootKeepsTheFirstCandidateOnATie)
{
    // A rig with a nested copy of itself: both score alike, the higher one wins.
    GameObject* top = Node("Top");
    GameObject* first = Node("Rig", top);
    Node("Arm", first);
    GameObject* nested = Node("Rig", first);
    Node("Arm", nested);
    Node("Leg", top);

    // A skeleton of a root with one child "Arm".
    kinora::Skeleton* skeleton = kinora::NewSkeleton(2, 0, m_Allocator);
    skeleton->m_Node[1].m_ParentId = 0;
    const uint32_t armByPath = 0xa0133874u; // CRC-32 of "Arm"
    // An Arm directly below a candidate has the path "Arm", which is also its name, so one list of
    // ids serves both rounds of the loop.
    const uint32_t ids[] = {0u, armByPath};
    for (bool byPath : {true, false})
    {
        Transform* best = FindBestRoot(*skeleton, ids, *top->GetTransformPtr(), byPath);
        EXPECT_EQ(best, first->GetTransformPtr()) << byPath;
    }
    // No transform here hashes to 1. A skeleton whose child is found nowhere gives null, not the
    // transform the search started from.
    const uint32_t none[] = {0u, 1u};
    EXPECT_EQ(FindBestRoot(*skeleton, none, *top->GetTransformPtr(), true), nullptr);
}
