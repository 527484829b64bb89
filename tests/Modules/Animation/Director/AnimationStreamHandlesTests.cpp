// Stream handles resolved against a skeleton and generic bindings, scene
// transform handles that follow their target's destruction, and the hidden
// clip rebuilt only when the stream handles changed.
#include <gtest/gtest.h>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Director/AnimationStreamHandles.h"
#include "Modules/Animation/kinora/AvatarConstant.h"
#include "Modules/Animation/kinora/ValueArray.h"
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Core/Animation/AnimationBinding.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace AnimationStreamHandlesTests
{
// Fragments of the expected messages, searched for as substrings. The last one stops before the
// property name, which differs by handle.
const char kNotChild[] = "because it is not a child Transform in the Animator hierarchy.";
const char kInvalidAvatar[] = "because the avatar is invalid. Please assign a valid Avatar or create one with AvatarBuilder.";
const char kNoProperty[] = "for property";

int32_t TransformClassID()
{
    return Transform::GetClassType()->GetPersistentTypeID();
}

// The path hash is passed in and not computed, so a test can pair any path with a hash the
// skeleton has or lacks. The property name is the same for each kind, which is why messages name
// m_LocalPosition even for an unknown kind.
AnimationStreamHandle TransformHandle(const char* path, uint32_t pathHash, uint32_t kind)
{
    AnimationStreamHandle handle;
    handle.m_Path = path;
    handle.m_PathHash = pathHash;
    handle.m_Attribute = kind;
    handle.m_ClassID = TransformClassID();
    handle.m_PropertyName = "m_LocalPosition";
    return handle;
}

// Class 23 matches the type of the fixture's bindings, so path hash, attribute, script key and
// value type decide whether a handle is found. The script key keeps its default.
AnimationStreamHandle PropertyHandle(const char* path, uint32_t pathHash, uint32_t attribute, int32_t valueType)
{
    AnimationStreamHandle handle;
    handle.m_Path = path;
    handle.m_PathHash = pathHash;
    handle.m_Attribute = attribute;
    handle.m_ClassID = 23;
    handle.m_PropertyName = "m_Value";
    handle.m_ValueType = valueType;
    return handle;
}

// Provides one small skeleton and one set of binding tables. The tables point into the fixture's
// arrays, so a test that wants other tables copies the struct and changes the copy.
class AnimationStreamHandlesTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        InitHandleRegistry(m_Registry);
        // Nodes: the root (hash 0), "Arm" (hash 11), "Arm/Hand" (hash 12).
        m_Skeleton = kinora::NewSkeleton(3, 0, m_Heap);
        const uint32_t ids[] = {0, 11, 12};
        for (int32_t i = 0; i < 3; ++i)
        {
            m_Skeleton->m_ID[i] = ids[i];
            // Each node's parent is the node before it, and the root gets -1: a chain of 0, 1, 2.
            m_Skeleton->m_Node[i] = kinora::SkeletonNode{i - 1, -1};
        }
        // The three numbers are the value indices of position, rotation and scale. They differ
        // across nodes and kinds, so a wrong node or kind shows up as a wrong number. The root's
        // entry is left at its default.
        m_Indices[1] = {10, 20, 30};
        m_Indices[2] = {40, 50, 60};
        // The matching float binding is placed at index 1, so a correct result of 1 cannot be
        // confused with a zero default.
        m_Floats[1] = GenericBinding{11, 0xABCu, 0, 23};
        m_Ints[0] = GenericBinding{0, 0xDEFu, 0, 23};
        // The third field is the script key. With 7 here, a handle must carry the same key to
        // match.
        m_Objects[0] = GenericBinding{12, 0x123u, 7, 23};
        m_Tables = {m_Skeleton, m_Indices, 3, m_Floats, 2, m_Objects, 1, m_Ints, 1};
    }
    void TearDown() override
    {
        // The registry goes first, while the objects it may refer to still exist, and the base
        // class tears down last.
        ReleaseHandleRegistry(m_Registry);
        kinora::DeleteSkeleton(m_Skeleton, m_Heap);
        ObjectModelTest::TearDown();
    }

    RuntimeHeapAllocator m_Heap{kMemAnimation};
    kinora::Skeleton* m_Skeleton = nullptr;
    kinora::TransformIndices m_Indices[3];
    GenericBinding m_Floats[2];
    GenericBinding m_Ints[1];
    GenericBinding m_Objects[1];
    AnimationStreamBindingTables m_Tables;
    AnimationHandleRegistry m_Registry;
};

TEST_F(AnimationStreamHandlesTest, EachHandleResolvesToItsValueOrIsLoggedAndLeftUnresolved)
{
    struct Case
    {
        const char* name;
        AnimationStreamHandle handle;
        bool withSkeleton;
        // Expected result of the lookup. For a transform handle it is a value index from the
        // node's three numbers; for a property it is the position in the binding table of its
        // value type. -1 means unresolved.
        int32_t binding;
        // Expected skeleton node, which only transform handles get. A known path with an unknown
        // kind still reports its node although the binding stays -1.
        int32_t node;
        const char* error; // null: none
    };
    // Example: "Arm/Hand" has hash 12, which is node 2 with indices 40, 50, 60, so scale gives 60
    // and Euler angles give the rotation's 50. Unresolved rows fall into two groups: some log one
    // message, while paths starting with "(" and bindings that are not found stay silent.
    const Case cases[] = {
        {"position", TransformHandle("Arm", 11, kStreamTransformPosition), true, 10, 1, nullptr},
        {"rotation", TransformHandle("Arm", 11, kStreamTransformRotation), true, 20, 1, nullptr},
        {"scale", TransformHandle("Arm/Hand", 12, kStreamTransformScale), true, 60, 2, nullptr},
        {"Euler angles read the rotation", TransformHandle("Arm/Hand", 12, kStreamTransformEulerRotation), true, 50, 2, nullptr},
        {"an unknown kind", TransformHandle("Arm", 11, 5), true, -1, 1, kNoProperty},
        {"a path the skeleton lacks", TransformHandle("Leg", 99, kStreamTransformPosition), true, -1, -1, kNotChild},
        {"no avatar: a transform handle", TransformHandle("", 0, kStreamTransformPosition), false, -1, -1, kInvalidAvatar},
        {"no avatar: a property below the root", PropertyHandle("Arm", 11, 0xABC, kStreamValueFloat), false, -1, -1, kInvalidAvatar},
        {"no avatar: a property of the root", PropertyHandle("", 0, 0xDEF, kStreamValueInt), false, 0, -1, nullptr},
        {"'(' never meets the skeleton", TransformHandle("(scene)", 99, kStreamTransformPosition), true, -1, -1, nullptr},
        {"'(' never needs an avatar", PropertyHandle("(scene)", 99, 1, kStreamValueFloat), false, -1, -1, nullptr},
        {"a bool reads the float bindings", PropertyHandle("Arm", 11, 0xABC, kStreamValueBool), true, 1, -1, nullptr},
        {"an object reference", [] {
             AnimationStreamHandle handle = PropertyHandle("Arm/Hand", 12, 0x123, kStreamValueObjectReference);
             // The script key is not a parameter of the helper, so it is set here; 7 matches the
             // object binding. The following row leaves it out and finds nothing.
             handle.m_Script = 7;
             return handle;
         }(),
         true, 0, -1, nullptr},
        {"another script key finds nothing", PropertyHandle("Arm/Hand", 12, 0x123, kStreamValueObjectReference), true, -1, -1, nullptr},
        {"an unbound type is not resolved", PropertyHandle("Arm", 11, 0xABC, 3), true, -1, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationHandleRegistry registry;
        InitHandleRegistry(registry);
        AddStreamHandle(registry, c.handle);
        // A good handle behind the one under test is resolved all the same.
        AddStreamHandle(registry, PropertyHandle("", 0, 0xDEF, kStreamValueInt));
        // A stale index is planted, so an expected -1 proves that resolving resets a handle it
        // cannot find.
        registry.m_StreamHandles[0].m_BindingIndex = 77;
        AnimationStreamBindingTables tables = m_Tables;
        // The skeleton is dropped from the copy only, which keeps the fixture's tables usable for
        // the next row.
        tables.m_Skeleton = c.withSkeleton ? m_Skeleton : nullptr;
        ScopedLogCapture log;
        ResolveHandles(registry, tables);
        EXPECT_EQ(registry.m_StreamHandles[0].m_BindingIndex, c.binding);
        EXPECT_EQ(registry.m_StreamHandles[0].m_SkeletonIndex, c.node);
        // The second handle is a property of the root, so it resolves to int binding 0 even in the
        // rows without a skeleton.
        EXPECT_EQ(registry.m_StreamHandles[1].m_BindingIndex, 0);
        if (c.error)
        {
            // One failure gives exactly one message; the good handle behind it adds none.
            ASSERT_EQ(log.Count(), 1u);
            EXPECT_NE(log.Entry(0).message.find(c.error), std::string::npos) << log.Entry(0).message;
            EXPECT_NE(log.Entry(0).message.find(std::string("'") + c.handle.m_Path.c_str() + "'"), std::string::npos);
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u);
        }
        ReleaseHandleRegistry(registry);
    }
}

TEST_F(AnimationStreamHandlesTest, TheMessagesNameTheHandlesPathAndProperty)
{
    // Kind 9 is unknown but the path exists, so the message blames the property and not the
    // hierarchy.
    AddStreamHandle(m_Registry, TransformHandle("Arm", 11, 9));
    AddStreamHandle(m_Registry, TransformHandle("Leg", 99, kStreamTransformPosition));
    ScopedLogCapture log;
    ResolveHandles(m_Registry, m_Tables);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entry(0).message, "Could not resolve 'Arm' for property m_LocalPosition");
    EXPECT_EQ(log.Entry(1).message, "Could not resolve 'Leg' because it is not a child Transform in the Animator hierarchy.");
    AnimationStreamBindingTables noAvatar = m_Tables;
    noAvatar.m_Skeleton = nullptr;
    // The capture keeps counting across both calls: the first pass wrote entries 0 and 1, the
    // second adds 2 and 3 in handle order, so "Leg" is entry 3.
    ResolveHandles(m_Registry, noAvatar);
    EXPECT_EQ(log.Entry(3).message,
              "Could not resolve 'Leg' because the avatar is invalid. Please assign a valid Avatar or create one with AvatarBuilder.");
}

TEST_F(AnimationStreamHandlesTest, OnlyATransformTheSkeletonLacksNeedsTheClip)
{
    AddStreamHandle(m_Registry, TransformHandle("(scene)", 99, kStreamTransformPosition));
    // This hash is not in the skeleton either, but the handle is a property, so it does not ask
    // for a clip.
    AddStreamHandle(m_Registry, PropertyHandle("Leg", 99, 1, kStreamValueFloat));
    AddStreamHandle(m_Registry, TransformHandle("Arm", 11, kStreamTransformRotation));
    EXPECT_FALSE(NeedsBoundPropertiesClip(m_Registry, m_Skeleton)) << "'(' paths and properties never count";
    EXPECT_TRUE(NeedsBoundPropertiesClip(m_Registry, nullptr)) << "without a skeleton only the root is found";
    // Hash 0 is the root, which counts as found even without a skeleton, so the same handle no
    // longer asks for a clip.
    m_Registry.m_StreamHandles[2].m_PathHash = 0;
    EXPECT_FALSE(NeedsBoundPropertiesClip(m_Registry, nullptr));
    // The first handle with an ordinary path the skeleton lacks turns the answer to true.
    AddStreamHandle(m_Registry, TransformHandle("Leg", 99, kStreamTransformScale));
    EXPECT_TRUE(NeedsBoundPropertiesClip(m_Registry, m_Skeleton));
}

TEST_F(AnimationStreamHandlesTest, TheClipIsBuiltOnlyWhenTheStreamHandlesChanged)
{
    EXPECT_EQ(GetBoundPropertiesClip(m_Registry), nullptr) << "no handles, no clip";
    // Four handles give three curves: one position, one float for the int property, and one object
    // reference curve. The Euler handle is accepted but contributes nothing.
    AddStreamHandle(m_Registry, TransformHandle("Arm", 11, kStreamTransformPosition));
    AddStreamHandle(m_Registry, TransformHandle("Arm", 11, kStreamTransformEulerRotation));
    AddStreamHandle(m_Registry, PropertyHandle("Arm", 11, 0xABC, kStreamValueInt));
    AddStreamHandle(m_Registry, PropertyHandle("Arm", 11, 0x123, kStreamValueObjectReference));
    AnimationClip* clip = GetBoundPropertiesClip(m_Registry);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetHideFlags(), 61u);
    EXPECT_EQ(clip->GetPositionCurves().size(), 1u);
    EXPECT_EQ(clip->GetRotationCurves().size(), 0u) << "an Euler handle adds no curve";
    EXPECT_EQ(clip->GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip->GetPPtrCurves().size(), 1u);

    // Emptying the clip by hand works as a probe: a rebuild would put the curves back, so an empty
    // clip after the next call shows that the cached one was returned as it was.
    clip->ClearAllCurves();
    EXPECT_EQ(GetBoundPropertiesClip(m_Registry), clip);
    EXPECT_TRUE(clip->GetPositionCurves().empty()) << "nothing changed: not rebuilt";

    AddStreamHandle(m_Registry, TransformHandle("Arm/Hand", 12, kStreamTransformScale));
    EXPECT_EQ(GetBoundPropertiesClip(m_Registry), clip) << "the same clip, rebuilt";
    // The rebuild starts from the whole handle list, so the position curve emptied above returns
    // once, next to the new scale curve.
    EXPECT_EQ(clip->GetPositionCurves().size(), 1u);
    EXPECT_EQ(clip->GetScaleCurves().size(), 1u);
}

TEST_F(AnimationStreamHandlesTest, AClipDestroyedElsewhereIsBuiltAgainAndNotDestroyedTwice)
{
    AddStreamHandle(m_Registry, TransformHandle("Arm", 11, kStreamTransformPosition));
    AnimationClip* clip = GetBoundPropertiesClip(m_Registry);
    ASSERT_NE(clip, nullptr);
    // The ID is read before the destruction, because the pointer must not be used afterwards and a
    // new clip could even reuse the address.
    const int32_t firstID = clip->GetInstanceID();
    // What a clean-up that destroys every object does before the owner goes.
    DestroySingleObject(clip);
    // The registry has to notice that its cached clip is gone and build another, even though no
    // handle changed since the last build.
    AnimationClip* rebuilt = GetBoundPropertiesClip(m_Registry);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt->GetInstanceID(), firstID);
    EXPECT_EQ(rebuilt->GetPositionCurves().size(), 1u);
    DestroySingleObject(rebuilt);
    // The clip is already destroyed at this point, so the release must not destroy it a second
    // time. It also drops the handles, which is why the next call returns null as it does for an
    // empty registry.
    ReleaseHandleRegistry(m_Registry);
    EXPECT_EQ(GetBoundPropertiesClip(m_Registry), nullptr);
}

TEST_F(AnimationStreamHandlesTest, DestroyingASceneTargetClearsItsHandlesAtOnce)
{
    GameObject* kept = NewActiveGameObject(nullptr);
    GameObject* doomed = NewActiveGameObject(nullptr);
    Transform& keptTransform = *kept->GetTransformPtr();
    // The doomed transform is registered twice, on either side of the kept one. Clearing must
    // reach both entries and leave the one between them alone.
    AddSceneTransformHandle(m_Registry, *doomed->GetTransformPtr());
    AddSceneTransformHandle(m_Registry, keptTransform);
    AddSceneTransformHandle(m_Registry, *doomed->GetTransformPtr());
    // Adding a handle resolves its access at once, without a refresh. This also makes the null
    // checks below meaningful.
    ASSERT_NE(m_Registry.m_SceneTransforms[0].m_Access.hierarchy, nullptr);

    // No refresh is called before the checks: the destruction itself has to clear the target and
    // the cached access, which would otherwise refer to a transform that is gone.
    DestroyObjectUnchecked(doomed, 0);
    for (int i : {0, 2})
    {
        EXPECT_EQ(m_Registry.m_SceneTransforms[i].m_Target, nullptr);
        EXPECT_EQ(m_Registry.m_SceneTransforms[i].m_Access.hierarchy, nullptr);
    }
    RefreshSceneTransforms(m_Registry);
    EXPECT_EQ(m_Registry.m_SceneTransforms[0].m_Target, nullptr) << "a refresh leaves it empty";
    EXPECT_EQ(m_Registry.m_SceneTransforms[0].m_Access.hierarchy, nullptr);
    // The entry between the cleared ones keeps its index, its target and an access equal to the
    // transform's own.
    EXPECT_EQ(m_Registry.m_SceneTransforms[1].m_Target, &keptTransform);
    EXPECT_TRUE(m_Registry.m_SceneTransforms[1].m_Access == keptTransform.GetTransformAccess());

    // A released and freed registry is not called back (the sanitizer
    // build would report the write).
    AnimationHandleRegistry* gone = new AnimationHandleRegistry;
    AddSceneTransformHandle(*gone, keptTransform);
    // Release must come before delete, because it ends the registry's link to the transform.
    // Otherwise destroying the object below would call back into freed memory.
    ReleaseHandleRegistry(*gone);
    delete gone;
    // The fixture's registry still watches this transform, so the destruction notifies a live
    // registry and must skip the freed one.
    DestroyObjectUnchecked(kept, 0);
}
} // namespace AnimationStreamHandlesTests
