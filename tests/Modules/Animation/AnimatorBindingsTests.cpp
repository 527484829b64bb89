// The Animator's binding tables and write-back over small hierarchies: the
// avatar table's human bones, path ties and destroyed targets, the generic
// table's root indices and trimming, and writing sampled clip values back
// into transforms.
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/AnimatorBindings.h"
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ClipEvaluation.h"
#include "Modules/Animation/kinora/ClipValues.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Modules/Animation/kinora/SkeletonPose.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "tests/Modules/Animation/AnimationTestObjects.h"
#include "tests/Modules/Animation/kinora/DenseClipFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Feeds the names in order into one running CRC, so {"Arm", "Hand"} is the single hash of the
// hand's path and not two hashes. A path starts below the root; the tests write the root's own
// path as the plain value 0.
uint32_t PathHash(std::initializer_list<const char*> names)
{
    uint32_t running = Crc32Init();
    for (const char* name : names)
        running = ComputePathHash(running, name);
    return Crc32Finish(running);
}

// A component of two animated fields that counts its wake-ups after
// animation writes.
class WriteBackProbe final : public Behaviour
{
public:
    WriteBackProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static const Type* GetClassType();
    const Type* GetType() const override;
    DECLARE_OBJECT_TRANSFER();
    // Runs the base wake-up for every mode but counts mode 16 alone, so a wake-up in another mode
    // leaves the counter as it was and a test can read it as the number the write-back caused.
    void AwakeFromLoad(int32_t mode) override
    {
        Behaviour::AwakeFromLoad(mode);
        if (mode == 16)
            ++m_AnimationWakeUps;
    }
    float m_A = 0.0f;
    float m_B = 0.0f;
    // Left out of Transfer, so it is bookkeeping of the probe and not part of its serialized data.
    int32_t m_AnimationWakeUps = 0;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Both type accessors return the address of this one record, whose contents RegisterTestClasses
// fills in.
Type gWriteBackProbeType;
const Type* WriteBackProbe::GetClassType() { return &gWriteBackProbeType; }
const Type* WriteBackProbe::GetType() const { return &gWriteBackProbeType; }
// The base fields go first, then the two floats under their names. The test that binds a float
// curve asks for m_A by the string given here.
template <class TransferFunction>
void WriteBackProbe::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_A, "m_A");
    transfer.Transfer(m_B, "m_B");
}
IMPLEMENT_OBJECT_TRANSFER(WriteBackProbe)

class AnimatorBindingsTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc =
            MakeTypeRegistration(&gWriteBackProbeType, Behaviour::GetClassType(), "WriteBackProbe", "", 5796, sizeof(WriteBackProbe), false, true);
        // Has to be set before the record is registered below, because the tests get their probes
        // from NewRegisteredObject, which makes them by type.
        desc.init.factory = &ProduceObjectOfClass<WriteBackProbe>;
        RegisterRuntimeType(desc);
    }
    // Without a parent the object becomes the root of a hierarchy, with one it hangs below the
    // parent's transform. Siblings may share a name, and then they share a path hash too.
    static GameObject* Node(const char* name, GameObject* parent = nullptr)
    {
        GameObject* object = NewActiveGameObject(parent ? parent->GetTransformPtr() : nullptr);
        object->SetName(name);
        return object;
    }
    // A skeleton whose node i has ids[i] as its identifier, each node the
    // child of the one before.
    kinora::Skeleton* Chain(std::initializer_list<uint32_t> ids, uint32_t axes = 0)
    {
        // The skeleton comes from the fixture's chained allocator and goes with it; no test
        // releases one by itself.
        kinora::Skeleton* skeleton = kinora::NewSkeleton(uint32_t(ids.size()), axes, m_Allocator);
        int32_t i = 0;
        for (uint32_t id : ids)
        {
            skeleton->m_ID[i] = id;
            // For three ids the parents are -1, 0 and 1: the first node has none, and a parent
            // always stands before its child.
            skeleton->m_Node[i] = kinora::SkeletonNode{i - 1, -1};
            ++i;
        }
        return skeleton;
    }
    // Gives the avatar and its human part separate skeletons with the same ids, so that node i is
    // the same bone in both. The human is what sets this avatar apart from the generic ones, which
    // pass null in its place and get no transforms from BuildAvatarBindings.
    kinora::AvatarConstant* Humanoid(std::initializer_list<uint32_t> ids)
    {
        kinora::Skeleton* avatar = Chain(ids);
        kinora::Skeleton* humanSkeleton = Chain(ids);
        kinora::Human* human = kinora::NewHuman(humanSkeleton, kinora::NewSkeletonPose(*humanSkeleton, m_Allocator), m_Allocator);
        return kinora::NewAvatarConstant(avatar, kinora::NewSkeletonPose(*avatar, m_Allocator), kinora::NewSkeletonPose(*avatar, m_Allocator), human,
                                         nullptr, -1, kinora::xform(), m_Allocator);
    }
    // Holds the avatar data: skeletons, poses and constants are taken from it and not released one
    // by one.
    kinora::memory::ChainedAllocator m_Allocator{1 << 16, kMemAnimation};
    // Holds binding tables, values, masks and samples. Each is released by its own destroy call,
    // which is given the allocator that created it.
    kinora::memory::HeapAllocator m_Heap{kMemAnimation};
};

// A hand-made animation set: transform bindings {path, kind} laid out as
// one value each, every binding animated up to `fixed`.
struct Set
{
    kinora::memory::HeapAllocator heap{kMemAnimation};
    // A list may have up to eight bindings. The constants suit that size: eight rotations of four
    // floats fill all 32.
    AnimationSetTransformBinding bindings[8];
    float constants[32] = {};
    kinora::AnimationSet animationSet;
    // Ends up with raw pointers into this same object's bindings, constants and animation set, so
    // a Set has to stay where it was built. A copy would still point at the arrays of its source.
    AnimationSetBindings set{};

    // Bindings before `fixed` get no constants; the others append their defaults to one packed
    // array. For the trimming test's six bindings with `fixed` 3, the last three are a rotation
    // and two scales, so the array becomes 0 0 0 1, 1 1 1, 1 1 1 and constantValueCount is 10.
    Set(std::initializer_list<AnimationSetTransformBinding> list, int32_t fixed)
    {
        uint32_t n = 0;
        for (const AnimationSetTransformBinding& b : list)
            bindings[n++] = b;
        animationSet.m_DynamicFullValuesConstant = kinora::CreateValueArrayConstant(n, heap);
        // Counts positions, rotations and scales apart, because a value's index runs within its
        // own type. The trimming test's kinds 1, 3, 1, 2, 3, 3 get the indices 0, 0, 1, 0, 1, 2.
        uint32_t perKind[3] = {};
        uint32_t constantAt = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            // The tests use kind 1 for a position, 2 for a rotation and 3 for a scale. The type
            // names the value array to read from, the column only picks the counter.
            const uint32_t kind = bindings[i].attribute;
            const uint32_t type = kind == 1 ? kinora::kPositionType : kind == 3 ? kinora::kScaleType : kinora::kQuaternionType;
            const uint32_t column = kind == 1 ? 0 : kind == 3 ? 2 : 1;
            animationSet.m_DynamicFullValuesConstant->m_ValueArray[i] = kinora::ValueConstant{i, type, perKind[column]++};
            if (int32_t(i) >= fixed)
            {
                // Defaults of the constant bindings: zero position, identity
                // rotation, unit scale.
                const uint32_t floats = kind == 2 ? 4 : 3;
                for (uint32_t k = 0; k < floats; ++k)
                    constants[constantAt + k] = kind == 3 || (kind == 2 && k == 3) ? 1.0f : 0.0f;
                constantAt += floats;
            }
        }
        set.transformBindingCount = n;
        set.transformBindings = bindings;
        // Marks where the animated bindings end. Those past it take their values from the
        // constants and are the ones trimming may drop.
        set.m_TransformEvaluateCount = fixed;
        set.constantValueCount = constantAt;
        set.m_ConstantValues = constants;
        set.animationSet = &animationSet;
    }
    // Returns the layout while the heap member is still alive; the bindings and constants are
    // plain members and need no release.
    ~Set() { kinora::DestroyValueArrayConstant(animationSet.m_DynamicFullValuesConstant, heap); }
};
} // namespace

// Both avatars have the same two nodes and differ in the human part alone. The generic table keeps
// a slot per node but leaves it null; the humanoid's slots are found by path hash, and its pose
// takes over the transforms' current local values.
TEST_F(AnimatorBindingsTest, AGenericAvatarBindsNoTransformAndAHumanoidBindsTheFirstOfTwoSiblingsWithOnePath)
{
    GameObject* root = Node("Root");
    GameObject* first = Node("A", root);
    // Has the same path hash as its sibling. Only the other's height of 2 tells the two apart in
    // the pose.
    Node("A", root);
    first->GetTransformPtr()->SetLocalPosition(Vector3f(0, 2, 0));

    kinora::Skeleton* skeleton = Chain({0, PathHash({"A"})});
    kinora::AvatarConstant* generic = kinora::NewAvatarConstant(skeleton, nullptr, nullptr, nullptr, nullptr, -1, kinora::xform(), m_Allocator);
    AnimatorAvatarBindings* none = BuildAvatarBindings(*root->GetTransformPtr(), *generic, m_Heap);
    // Asserted and not merely expected, as the next lines index both slots.
    ASSERT_EQ(none->m_NodeCount, 2u);
    EXPECT_EQ(none->m_Transforms[0], nullptr);
    EXPECT_EQ(none->m_Transforms[1], nullptr);
    EXPECT_EQ(none->m_RootGameObjectID, root->GetInstanceID());
    DestroyAvatarBindings(none, m_Heap);

    kinora::AvatarConstant* humanoid = Humanoid({0, PathHash({"A"})});
    AnimatorAvatarBindings* table = BuildAvatarBindings(*root->GetTransformPtr(), *humanoid, m_Heap);
    EXPECT_EQ(table->m_Transforms[0], root->GetTransformPtr());
    EXPECT_EQ(table->m_Transforms[1], first->GetTransformPtr()) << "first in pre-order";
    EXPECT_EQ(table->m_Pose->m_X[1].t.y, 2.0f);

    // A destroyed bound child is cleared; writing skips it.
    DestroyObjectUnchecked(first, 0);
    // The destruction itself clears the slot, without a rebuild of the table, so what remains is a
    // null and not a dangling pointer.
    EXPECT_EQ(table->m_Transforms[1], nullptr);
    // No result is checked: the call has to get past the null slot of node 1.
    WriteAvatarTransforms(*table, *table->m_Pose, 1, 0);
    DestroyAvatarBindings(table, m_Heap);
}

// Builds one set three times: whole, trimmed with B at scale 2, and trimmed with B back at scale
// 1. Between the two trimmed builds only the transform changes, which shows that trimming compares
// current values with the set's constants.
TEST_F(AnimatorBindingsTest, TheRootsBindingsSetTheRootIndicesAndTrimmingDropsBindingsAtTheirDefaults)
{
    GameObject* root = Node("Root");
    GameObject* a = Node("A", root);
    GameObject* b = Node("B", root);
    b->GetTransformPtr()->SetLocalScale(Vector3f(2, 2, 2));
    // The first three bindings are animated, the last three constant. B's scale stands between A's
    // rotation and A's scale, so the one constant that differs from its transform has an agreeing
    // one on either side.
    Set set({{0, 1}, {0, 3}, {PathHash({"A"}), 1}, {PathHash({"A"}), 2}, {PathHash({"B"}), 3}, {PathHash({"A"}), 3}}, 3);
    kinora::AvatarConstant* none = kinora::NewAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, kinora::xform(), m_Allocator);

    AnimatorGenericBindings* full = BuildGenericBindings(set.set, *root->GetTransformPtr(), *none, false, m_Heap);
    EXPECT_EQ(full->m_TransformBindingCount, 6u);
    // Root indices count within a value type: the root's scale is binding 1 but scale value 0. The
    // set has no root rotation, hence the -1 below.
    EXPECT_EQ(full->m_RootPositionIndex, 0);
    EXPECT_EQ(full->m_RootScaleIndex, 0);
    EXPECT_EQ(full->m_RootRotationIndex, -1);
    EXPECT_EQ(full->m_TransformBindings[2].m_TargetObject, a->GetTransformPtr());
    // Scale values are 0 for the root, 1 for B and 2 for A. The 2.0 must have been read from the
    // transform, since the set's constant for it is 1.
    EXPECT_EQ(full->m_DefaultValues->m_ScaleValues[1].x, 2.0f) << "B's current scale";
    EXPECT_FALSE(full->m_EndsAtFixedPart);
    DestroyGenericBindings(full, m_Heap);

    // Trimmed: A's rotation and scale sit at the defaults, B's scale does
    // not: the kept bindings end after B's.
    AnimatorGenericBindings* trimmed = BuildGenericBindings(set.set, *root->GetTransformPtr(), *none, true, m_Heap);
    // Only the tail is cut. A's scale comes last, equals its constant and goes; B's 2 against 1
    // stops the cut, and A's rotation before it stays although it is at its default too: 6 - 1 =
    // 5.
    EXPECT_EQ(trimmed->m_TransformBindingCount, 5u);
    EXPECT_FALSE(trimmed->m_EndsAtFixedPart);
    DestroyGenericBindings(trimmed, m_Heap);
    b->GetTransformPtr()->SetLocalScale(Vector3f(1, 1, 1));
    trimmed = BuildGenericBindings(set.set, *root->GetTransformPtr(), *none, true, m_Heap);
    // With B at 1 the last three all agree, so the cut runs down to the animated part: 6 - 3 = 3.
    EXPECT_EQ(trimmed->m_TransformBindingCount, 3u);
    EXPECT_TRUE(trimmed->m_EndsAtFixedPart);
    EXPECT_EQ(trimmed->m_ValueConstant->m_Count, 3u) << "the dropped bindings' values go too";
    DestroyGenericBindings(trimmed, m_Heap);
}

// A binding whose target is not written still uses up its value; otherwise the values of the
// bindings after it would shift by one. The root has a writer of its own, which also reports
// whether it changed anything.
TEST_F(AnimatorBindingsTest, WriteBackSkipsTheRootAndDestroyedTargetsButConsumesTheirValues)
{
    GameObject* root = Node("Root");
    GameObject* a = Node("A", root);
    GameObject* b = Node("B", root);
    // All five bindings are animated. Positions 0, 1 and 2 belong to the root, A and B, rotation 0
    // to B and scale 0 to the root.
    Set set({{0, 1}, {PathHash({"A"}), 1}, {PathHash({"B"}), 1}, {PathHash({"B"}), 2}, {0, 3}}, 5);
    kinora::AvatarConstant* none = kinora::NewAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, kinora::xform(), m_Allocator);
    AnimatorGenericBindings* table = BuildGenericBindings(set.set, *root->GetTransformPtr(), *none, false, m_Heap);
    // Laid out by the table's own value constant, so that an index in the table addresses the same
    // value here.
    kinora::ValueArray* values = kinora::CreateValueArray(*table->m_ValueConstant, m_Heap);
    values->m_PositionValues[0] = kinora::float3{9, 0, 0, 0};
    values->m_PositionValues[1] = kinora::float3{1, 0, 0, 0};
    values->m_PositionValues[2] = kinora::float3{0, 0, 3, 0};
    values->m_QuaternionValues[0] = kinora::float4{};
    values->m_ScaleValues[0] = kinora::float3{2, 2, 2, 0};
    // Starts B at a half turn, whose w is 0, so that the w of 1 checked later can only come from
    // the write.
    b->GetTransformPtr()->SetLocalRotation(Quaternionf(0, 1, 0, 0));

    DestroyObjectUnchecked(a, 0);
    // The record stays in the table with a null target, which keeps the later bindings in their
    // places.
    EXPECT_EQ(table->m_TransformBindings[1].m_TargetObject, nullptr);
    WriteTransformBindings(*table, *values, root->GetTransformPtr(), 0);
    EXPECT_EQ(root->GetTransformPtr()->GetLocalPosition().x, 0.0f) << "the root is left to the root writer";
    // Had A's value not been stepped over, B would have received A's (1, 0, 0) and its z would be
    // 0.
    EXPECT_EQ(b->GetTransformPtr()->GetLocalPosition().z, 3.0f) << "A's value was consumed";
    EXPECT_EQ(b->GetTransformPtr()->GetLocalRotation().w, 1.0f) << "a zero rotation is the identity";

    const TransformAccess access = root->GetTransformPtr()->GetTransformAccess();
    // With the flag set the position stays at 0 and the scale goes from 1 to 2, which is the
    // change reported. Clearing the flag then moves x from 0 to 9, again a change; the third call
    // finds both values in place and returns false.
    EXPECT_TRUE(WriteRootTransform(*table, *values, access, true, 0));
    EXPECT_EQ(root->GetTransformPtr()->GetLocalScale().x, 2.0f) << "scale is written despite the skip flag";
    EXPECT_EQ(root->GetTransformPtr()->GetLocalPosition().x, 0.0f);
    EXPECT_TRUE(WriteRootTransform(*table, *values, access, false, 0));
    EXPECT_EQ(root->GetTransformPtr()->GetLocalPosition().x, 9.0f);
    EXPECT_FALSE(WriteRootTransform(*table, *values, access, false, 0)) << "the same values change nothing";
    kinora::DestroyValueArray(values, m_Heap);
    DestroyGenericBindings(table, m_Heap);
}

// Follows one sampled frame all the way: the clip at one second gives six curve samples, the
// clip's maps sort them into typed values, and the binding table carries those to the transforms.
TEST_F(AnimatorBindingsTest, AClipSampledIntoTheValuesMovesAndScalesAThreeTransformHierarchy)
{
    GameObject* root = Node("Root");
    GameObject* arm = Node("Arm", root);
    GameObject* hand = Node("Hand", arm);
    Set set({{PathHash({"Arm"}), 1}, {PathHash({"Arm", "Hand"}), 3}}, 2);
    kinora::AvatarConstant* none = kinora::NewAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, kinora::xform(), m_Allocator);
    AnimatorGenericBindings* table = BuildGenericBindings(set.set, *root->GetTransformPtr(), *none, false, m_Heap);

    // The arm moves 1 unit/s up, the hand grows from 1 by 0.5 per second.
    kinora_test::DenseClipRig clip(6, [](uint32_t curve, float t) { return curve == 1 ? t : curve >= 3 ? 1.0f + 0.5f * t : 0.0f; });
    // An entry gives the first curve of a value: position 0 reads curves 0 to 2, scale 0 reads
    // curves 3 to 5. A -1 means that no curve feeds the value.
    int16_t position[1] = {0}, rotation[1] = {-1}, scale[1] = {3};
    kinora::AnimationSetClip binding;
    binding.m_PositionMap = position;
    // The binding only points at these local arrays, so they have to live until the samples are
    // converted.
    binding.m_RotationMap = rotation;
    binding.m_EulerMap = rotation;
    binding.m_ScaleMap = scale;
    kinora::StreamedClipCache* cache = kinora::CreateStreamedClipCache(*clip.clip, m_Heap);
    kinora::CurveOutput* samples = kinora::CreateCurveOutput(*clip.clip, m_Heap);
    // At time 1 the samples are 0, 1, 0 for the arm's position and 1.5 three times for the hand's
    // scale.
    kinora::SampleClip(*clip.clip, 1.0f, *cache, *samples);
    kinora::ValueArray* values = kinora::CreateValueArray(*table->m_ValueConstant, m_Heap);
    kinora::ValueArrayMask* mask = kinora::CreateValueArrayMask(*table->m_ValueConstant, m_Heap);
    kinora::ClipSamplesToValues(*table->m_DefaultValues, samples->m_Values, samples->m_Count, binding, kinora::ClipObjectReferences{}, *values,
                                *mask, 0);
    // Null in place of the root leaves no transform out. The root stays at 0 because the set has
    // no binding for it.
    WriteTransformBindings(*table, *values, nullptr, 0);
    EXPECT_FLOAT_EQ(arm->GetTransformPtr()->GetLocalPosition().y, 1.0f);
    EXPECT_FLOAT_EQ(hand->GetTransformPtr()->GetLocalScale().z, 1.5f);
    EXPECT_FLOAT_EQ(hand->GetTransformPtr()->GetPosition().y, 1.0f) << "the hand follows the arm";
    EXPECT_FLOAT_EQ(root->GetTransformPtr()->GetLocalPosition().y, 0.0f);

    kinora::DestroyValueArrayMask(mask, m_Heap);
    kinora::DestroyValueArray(values, m_Heap);
    kinora::DestroyCurveOutput(samples, m_Heap);
    kinora::DestroyStreamedClipCache(cache, m_Heap);
    DestroyGenericBindings(table, m_Heap);
}

// B has no transform that a record could target, so its binding is kept as a value index under its
// skeleton node.
TEST_F(AnimatorBindingsTest, AnOptimizedHierarchyKeepsNoTransformRecordsAndTakesDefaultsAndScaleFromTheAvatar)
{
    // Only the root and its exposed child A exist; the skeleton also has
    // A/B below A, whose default scale is 2.
    GameObject* root = Node("Root");
    GameObject* a = Node("A", root);
    const uint32_t ids[] = {0, PathHash({"A"}), PathHash({"A", "B"})};
    kinora::Skeleton* skeleton = Chain({ids[0], ids[1], ids[2]});
    kinora::SkeletonPose* defaults = kinora::NewSkeletonPose(*skeleton, m_Allocator);
    // Goes into the default pose, the third argument below. The second is a fresh pose, so a 2
    // found later can only stem from here.
    defaults->m_X[2].s = kinora::float3{2, 2, 2, 0};
    kinora::AvatarConstant* constant =
        kinora::NewAvatarConstant(skeleton, kinora::NewSkeletonPose(*skeleton, m_Allocator), defaults, nullptr, nullptr, -1, kinora::xform(), m_Allocator);
    // Filled by hand with the path hashes in the order of the nodes. The array comes from the
    // avatar's allocator and so lasts as long as the constant.
    constant->m_SkeletonNameIDCount = 3;
    constant->m_SkeletonNameIDArray = static_cast<uint32_t*>(m_Allocator.Allocate(sizeof(ids), 16));
    std::memcpy(constant->m_SkeletonNameIDArray, ids, sizeof(ids));

    AnimatorAvatarBindings* avatar = BuildOptimizedAvatarBindings(*root->GetTransformPtr(), *constant, m_Heap);
    // B has no object in the scene and the root does not count as exposed, which leaves A.
    ASSERT_EQ(avatar->m_ExposedCount, 1u);
    EXPECT_EQ(avatar->m_Exposed[0].m_Transform, a->GetTransformPtr());
    EXPECT_EQ(avatar->m_Exposed[0].m_Node, 1);
    // The optimized form keeps no slot per node and lists the exposed transforms in their place.
    EXPECT_EQ(avatar->m_NodeCount, 0u);

    // B's scale is scale value 0, the root's position is position value 0 and A's position is
    // position value 1.
    Set set({{ids[2], 3}, {0, 1}, {ids[1], 1}}, 3);
    AnimatorGenericBindings* table = BuildOptimizedGenericBindings(set.set, *root->GetTransformPtr(), *constant, *avatar, false, m_Heap);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->m_TransformBindingCount, 0u);
    EXPECT_EQ(table->m_RootPositionIndex, 0) << "the root's binding still sets its index";
    EXPECT_EQ(table->m_SkeletonIndices[2].scale, 0);
    EXPECT_EQ(table->m_SkeletonIndices[1].position, 1);
    EXPECT_EQ(table->m_DefaultValues->m_ScaleValues[0].x, 2.0f) << "from the avatar's default pose";
    ASSERT_EQ(table->m_TakesScaleCount, 1u);
    EXPECT_EQ(table->m_TakesScale[0], 0) << "A itself has no scale binding; only its child B has";
    DestroyGenericBindings(table, m_Heap);

    // Now A itself is scaled, so its flag turns to 1. Both builds use the same avatar table, which
    // is therefore destroyed last.
    Set scaled({{ids[1], 3}}, 1);
    table = BuildOptimizedGenericBindings(scaled.set, *root->GetTransformPtr(), *constant, *avatar, false, m_Heap);
    EXPECT_EQ(table->m_TakesScale[0], 1);
    DestroyGenericBindings(table, m_Heap);
    DestroyAvatarBindings(avatar, m_Heap);
}

TEST_F(AnimatorBindingsTest, AnOptimizedHierarchyFindsItsRootAndExposedTransformsByTheirNamesInTheBuiltAvatar)
{
    // The avatar is built from the hierarchy it plays: its name-id array
    // holds the names' hashes, the root's too.
    GameObject* root = Node("Root");
    GameObject* a = Node("A", root);
    // Put on the root before anything is bound, so that the float binding has a component to find.
    WriteBackProbe* probe = NewRegisteredObject<WriteBackProbe>();
    root->AddComponentInternal(probe);
    kinora::AvatarConstant* constant = AvatarBuilder::BuildAvatar(nullptr, *root, m_Allocator);
    ASSERT_NE(constant, nullptr);
    AnimatorAvatarBindings* avatar = BuildOptimizedAvatarBindings(*root->GetTransformPtr(), *constant, m_Heap);
    ASSERT_EQ(avatar->m_ExposedCount, 1u);
    EXPECT_EQ(avatar->m_Exposed[0].m_Transform, a->GetTransformPtr());
    EXPECT_EQ(avatar->m_Exposed[0].m_Node, 1);

    // A float curve on the root's own object binds to that object.
    const bool ownCache = !GetGenericAnimationBindingCache();
    // The cache is shared, so the test makes one only when there is none and later removes only
    // the one it made.
    if (ownCache)
        CreateGenericAnimationBindingCache();
    GenericBinding floatOnRoot;
    GetGenericAnimationBindingCache()->CreateGenericBinding("", WriteBackProbe::GetClassType(), 0, "m_A", false, floatOnRoot);
    // The constructor knows transform bindings only, so the float binding is added by hand. The
    // set points at the local floatOnRoot, which has to last through the build.
    Set set({}, 0);
    set.set.floatBindingCount = 1;
    set.set.floatBindings = &floatOnRoot;
    AnimatorGenericBindings* table = BuildOptimizedGenericBindings(set.set, *root->GetTransformPtr(), *constant, *avatar, false, m_Heap);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->m_FloatBindingCount, 1u);
    EXPECT_EQ(table->m_FloatBindings[0].m_TargetObject, probe);
    DestroyGenericBindings(table, m_Heap);
    if (ownCache)
        DestroyGenericAnimationBindingCache();
    DestroyAvatarBindings(avatar, m_Heap);
}

// A run is a stretch of consecutive records with one target object. Three records in two runs show
// that wake-ups go by component and not by field.
TEST_F(AnimatorBindingsTest, ChangedPropertiesWakeTheirComponentOncePerRunAndUnchangedOnesNotAtAll)
{
    WriteBackProbe* first = NewRegisteredObject<WriteBackProbe>();
    WriteBackProbe* second = NewRegisteredObject<WriteBackProbe>();
    BoundCurveTarget records[3];
    const struct
    {
        WriteBackProbe* probe;
        float* field;
    } targets[3] = {{first, &first->m_A}, {first, &first->m_B}, {second, &second->m_A}};
    for (int32_t i = 0; i < 3; ++i)
    {
        // The field pointer says where the float is written, the object beside it which component
        // to wake.
        records[i].m_TargetKind = kTargetFloat;
        records[i].m_TargetPtr = targets[i].field;
        records[i].m_TargetObject = targets[i].probe;
    }
    AnimatorGenericBindings table;
    table.m_FloatBindingCount = 3;
    table.m_FloatBindings = records;
    kinora::ValueArrayConstant* layout = kinora::CreateUniformValueArrayConstant(kinora::kFloatType, 3, m_Heap);
    kinora::ValueArray* values = kinora::CreateValueArray(*layout, m_Heap);
    // Writes 1, 2 and 3 over fields that start at 0, so every record changes on the first pass and
    // none on the second.
    for (uint32_t i = 0; i < 3; ++i)
        values->m_FloatValues[i] = float(i + 1);
    WriteFloatBindings(table, *values);
    EXPECT_EQ(first->m_B, 2.0f);
    EXPECT_EQ(second->m_A, 3.0f);
    EXPECT_EQ(first->m_AnimationWakeUps, 1) << "two changes in one run";
    EXPECT_EQ(second->m_AnimationWakeUps, 1);
    WriteFloatBindings(table, *values);
    EXPECT_EQ(first->m_AnimationWakeUps, 1) << "nothing changed";
    EXPECT_EQ(second->m_AnimationWakeUps, 1);
    kinora::DestroyValueArray(values, m_Heap);
    kinora::DestroyValueArrayConstant(layout, m_Heap);
    // The records belong to this stack frame, so the table lets go of them before it is destroyed.
    table.m_FloatBindingCount = 0;
    table.m_FloatBindings = nullptr;
}

// A mesh's root bone can give a node to an object whose own path has none, while a root bone
// unknown to the skeleton must not cost an object the node its path gives.
TEST_F(AnimatorBindingsTest, AnExposedSkinnedMeshBindsTheSkeletonNodeItsMeshNamesAsRootBone)
{
    // Skin is no skeleton node, but its mesh's root bone is A/B; A's mesh
    // names a bone the skeleton lacks, so A keeps its own node.
    GameObject* root = Node("Root");
    GameObject* a = Node("A", root);
    GameObject* skin = Node("Skin", root);
    const uint32_t ids[] = {0, PathHash({"A"}), PathHash({"A", "B"})};
    kinora::Skeleton* skeleton = Chain({ids[0], ids[1], ids[2]});
    kinora::AvatarConstant* constant = kinora::NewAvatarConstant(skeleton, kinora::NewSkeletonPose(*skeleton, m_Allocator),
                                                                 kinora::NewSkeletonPose(*skeleton, m_Allocator), nullptr, nullptr, -1,
                                                                 kinora::xform(), m_Allocator);
    constant->m_SkeletonNameIDCount = 3;
    constant->m_SkeletonNameIDArray = static_cast<uint32_t*>(m_Allocator.Allocate(sizeof(ids), 16));
    std::memcpy(constant->m_SkeletonNameIDArray, ids, sizeof(ids));
    auto skinned = [](GameObject* object, uint32_t rootBone) {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        mesh->SetRootBoneNameHash(rootBone);
        SkinnedMeshRenderer* renderer = NewRegisteredObject<SkinnedMeshRenderer>();
        object->AddComponentInternal(renderer);
        renderer->GetSkin().SetMesh(mesh);
    };
    skinned(a, PathHash({"Elsewhere"}));
    skinned(skin, ids[2]);

    AnimatorAvatarBindings* avatar = BuildOptimizedAvatarBindings(*root->GetTransformPtr(), *constant, m_Heap);
    ASSERT_NE(avatar, nullptr);
    // The entries follow the children's order under the root, A before Skin.
    ASSERT_EQ(avatar->m_ExposedCount, 2u);
    EXPECT_EQ(avatar->m_Exposed[0].m_Transform, a->GetTransformPtr());
    EXPECT_EQ(avatar->m_Exposed[0].m_Node, 1);
    EXPECT_EQ(avatar->m_Exposed[1].m_Transform, skin->GetTransformPtr());
    EXPECT_EQ(avatar->m_Exposed[1].m_Node, 2);
    DestroyAvatarBindings(avatar, m_Heap);
}
