// Canvases: where they are listed as they nest, how a root drives its rect transform, what their
// properties accept and how their stored form reads back.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Modules/UI/CanvasManager.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"

namespace CanvasTests
{
using namespace CanvasTestSupport;
using UI::Canvas;

// The class's start registers its change systems under their names and
// kinds with the transform dispatches; its shutdown takes them away.
TEST(CanvasClassSystems, TheChangeSystemsAreFoundByNameAndKindsAfterStartAndGoneAfterShutdown)
{
    // Started by hand and not through the fixture, because the test has to look at the dispatches
    // after the shutdown as well.
    StartObjectModelForTests(nullptr);
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatchPtr();
    TransformHierarchyChangeDispatch& hierarchy = *GetTransformHierarchyChangeDispatchPtr();
    // Kept in locals, since the getters answer -1 after the shutdown and the old indices are still
    // needed to look at the slots they named.
    const int32_t trs = UI::GetCanvasTRSChangeSystem(), sibling = UI::GetCanvasSiblingChangeSystem();
    const int32_t parent = UI::GetCanvasParentChangeSystem();
    ASSERT_GE(trs, 0);
    ASSERT_GE(sibling, 0);
    ASSERT_GE(parent, 0);
    EXPECT_STREQ(dispatch.GetSystemName(trs), "gTransformGlobalTRSChangeSystem");
    EXPECT_STREQ(dispatch.GetSystemName(sibling), "gSiblingHierarchyChangeSystem");
    EXPECT_STREQ(hierarchy.GetSystemName(parent), "gParentHierarchyChangeSystem");
    // A system's index is also its bit in the dispatch's masks: index 3 would be 1 << 3 = 8.
    // Masking with both bits leaves out other systems that listen to the same kinds.
    const uint64_t trsBit = uint64_t(1) << trs, siblingBit = uint64_t(1) << sibling;
    // Position, rotation and scale (kinds 0 to 2) reach the TRS system alone, a new sibling order the other.
    for (uint32_t kind = 0; kind < 3; ++kind)
        EXPECT_EQ(dispatch.GetSystemsForChangeKinds(1u << kind) & (trsBit | siblingBit), trsBit) << kind;
    EXPECT_EQ(dispatch.GetSystemsForChangeKinds(1u << kTransformChangeSiblingOrder) & (trsBit | siblingBit), siblingBit);

    StopObjectModelForTests();
    EXPECT_EQ(UI::GetCanvasTRSChangeSystem(), -1);
    EXPECT_EQ(UI::GetCanvasSiblingChangeSystem(), -1);
    EXPECT_EQ(UI::GetCanvasParentChangeSystem(), -1);
    // The dispatch may or may not outlive the shutdown. If it does, the old slots must neither
    // carry the names nor answer to any of the 32 kinds asked for at once.
    if (TransformChangeDispatch* after = GetTransformChangeDispatchPtr())
    {
        EXPECT_STRNE(after->GetSystemName(trs), "gTransformGlobalTRSChangeSystem");
        EXPECT_EQ(after->GetSystemsForChangeKinds(0xFFFFFFFFu) & (trsBit | siblingBit), 0u);
    }
    if (TransformHierarchyChangeDispatch* after = GetTransformHierarchyChangeDispatchPtr())
    {
        EXPECT_STRNE(after->GetSystemName(parent), "gParentHierarchyChangeSystem");
    }
}

// Gives each test a 1920 x 1080 screen, from which the sizes and positions of overlay canvases
// follow, and puts back the former resolution afterwards.
class CanvasTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Must be asked before CreateScreenManager, after which the pointer no longer tells
        // whether the manager was there already. TearDown destroys only a manager this fixture
        // brought in.
        m_OwnsScreenManager = GetScreenManagerPtr() == nullptr;
        CreateScreenManager();
        m_SavedWidth = GetScreenManager().GetWidth();
        m_SavedHeight = GetScreenManager().GetHeight();
        GetScreenManager().SetResolution(1920, 1080);
    }
    void TearDown() override
    {
        // The objects go first, while the screen manager their canvases are sized from still
        // exists; the resolution goes back before the manager may be destroyed.
        ObjectModelTest::TearDown();
        GetScreenManager().SetResolution(m_SavedWidth, m_SavedHeight);
        if (m_OwnsScreenManager)
            DestroyScreenManager();
    }
    static bool IsListed(Canvas* canvas)
    {
        // Relies on IndexOfCanvas giving an index at or past the end for a canvas that is not in
        // the list. A result of -1 would count as listed.
        return UI::GetCanvasManager().IndexOfCanvas(canvas) < static_cast<int32_t>(UI::GetCanvasManager().GetCanvases().size());
    }
    // A camera on its own active root object with a plain transform. The components are added
    // before Activate, so the camera becomes live together with its object.
    static Camera* NewLiveCamera()
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        Camera* camera = NewRegisteredObject<Camera>();
        gameObject->AddComponentInternal(camera);
        gameObject->Activate();
        return camera;
    }

    bool m_OwnsScreenManager = false;
    int32_t m_SavedWidth = 0;
    int32_t m_SavedHeight = 0;
};

TEST_F(CanvasTest, ANestedCanvasIsListedOnlyWhileItOverridesSortingAndIsStillSizedByItsRoot)
{
    Canvas* root = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    Canvas* nested = NewLiveCanvas(TransformOf(root), UI::kCanvasWorldSpace);
    EXPECT_TRUE(IsListed(root));
    EXPECT_FALSE(IsListed(nested));
    EXPECT_EQ(nested->GetParentCanvas(), root);
    ASSERT_EQ(root->GetNestedCanvases().size(), 1u);
    EXPECT_EQ(nested->GetRenderMode(), UI::kCanvasScreenSpaceOverlay) << "the root's mode";

    // Overriding moves the canvas from its root's nested list to the manager's list; it is in one
    // of the two, not both. The root link stays, so the scale factor of 4 set on the root still
    // applies to it.
    nested->SetOverrideSorting(true);
    EXPECT_TRUE(IsListed(nested));
    EXPECT_TRUE(root->GetNestedCanvases().empty());
    EXPECT_EQ(nested->GetRootCanvas(), root);
    root->SetScaleFactor(4.0f);
    EXPECT_EQ(nested->GetScaleFactor(), 4.0f);

    // The way back has to undo both lists: out of the manager's and into the root's again.
    nested->SetOverrideSorting(false);
    EXPECT_FALSE(IsListed(nested));
    EXPECT_EQ(root->GetNestedCanvases().size(), 1u);
}

// A list cloned at run time and moved below the screen's canvas must draw in that canvas's space,
// whether it nests or sorts itself.
TEST_F(CanvasTest, ACanvasMovedBelowAnotherRootTakesThatRootsSpace)
{
    // The two cases take different paths, since a canvas that sorts itself is listed with the
    // manager while a nested one is held by its root. Each pass builds its own three canvases.
    for (const bool overridesSorting : {false, true})
    {
        SCOPED_TRACE(overridesSorting ? "sorting itself" : "nested");
        Canvas* root = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
        Canvas* moved = NewLiveCanvas(TransformOf(root), UI::kCanvasWorldSpace);
        moved->SetOverrideSorting(overridesSorting);
        Canvas* holder = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
        // Off the origin, so the new root's space differs from the old one's. The overlay root
        // sits at the middle of the screen, so a matrix kept from it would not map this point to
        // zero.
        TransformOf(holder)->SetLocalPosition(Vector3f(100.0f, 50.0f, 0.0f));
        // Cleared before the move, so the flag checked at the end was raised by the new parent.
        moved->ClearElementFlags();

        TransformOf(moved)->SetParent(TransformOf(holder), Transform::kLocalPositionStays);
        ASSERT_EQ(moved->GetRootCanvas(), holder);
        const Vector3f holderOrigin = moved->GetRootWorldToLocal().MultiplyPoint3(Vector3f(100.0f, 50.0f, 0.0f));
        EXPECT_NEAR(holderOrigin.x, 0.0f, 1e-4f);
        EXPECT_NEAR(holderOrigin.y, 0.0f, 1e-4f);
        EXPECT_NE(moved->GetElementFlags() & UI::kCanvasBatchesDirty, 0) << "its geometry is rebuilt in the new space";
    }
}

TEST_F(CanvasTest, AParentCanvasIsOnlyTakenWhenLiveAndNotBeingDestroyed)
{
    Canvas* outer = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    GameObject* middleObject = NewUIObject(TransformOf(outer));
    Canvas* middle = NewRegisteredObject<Canvas>();
    middleObject->AddComponentInternal(middle);
    // The canvas is already a component of this object but has never been live, so a search up the
    // hierarchy does find it and has to reject it.
    middleObject->SetSelfActive(false);
    GameObject* innerObject = NewUIObject(middleObject->GetTransformPtr());
    Canvas* inner = NewRegisteredObject<Canvas>();
    innerObject->AddComponentInternal(inner);
    innerObject->Activate();
    inner->UpdateParentCanvas();
    EXPECT_EQ(inner->GetParentCanvas(), outer) << "an inactive canvas not added to its manager is passed over";

    middleObject->SetSelfActive(true);
    // No explicit update here: activating the middle object must by itself make the canvas below
    // it look for its parent again.
    EXPECT_EQ(inner->GetParentCanvas(), middle);
    EXPECT_EQ(middle->GetParentCanvas(), outer);

    // Marks the canvas as going away while it is still attached to its object. The search meets it
    // on the way up and must go on to the outer one.
    middle->WillDestroyComponent();
    inner->UpdateParentCanvas();
    EXPECT_EQ(inner->GetParentCanvas(), outer) << "a canvas being destroyed is passed over";
}

TEST_F(CanvasTest, ARootOverlayCoversTheScreenInCanvasUnits)
{
    Canvas* canvas = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    // The size is in canvas units, 1920 / 2 = 960 by 1080 / 2 = 540, while the position is the
    // middle of the screen in pixels, also 960 by 540. The numbers agree only because the factor
    // is 2; at a factor of 1 the size would be 1920 by 1080 and the position the same.
    canvas->SetScaleFactor(2.0f);
    auto* rect = static_cast<RectTransform*>(TransformOf(canvas));
    EXPECT_EQ(rect->GetSizeDelta().x, 960.0f);
    EXPECT_EQ(rect->GetSizeDelta().y, 540.0f);
    const Vector3f position = rect->GetPosition();
    EXPECT_FLOAT_EQ(position.x, 960.0f);
    EXPECT_FLOAT_EQ(position.y, 540.0f);
    EXPECT_FLOAT_EQ(position.z, 0.0f);
    const Vector3f scale = rect->GetLocalScale();
    EXPECT_EQ(scale.x, 2.0f);
    EXPECT_EQ(scale.y, 2.0f);
    EXPECT_EQ(scale.z, 2.0f);
}

TEST_F(CanvasTest, ACameraCanvasFollowsItsCameraOrActsAsAnOverlayWithoutOne)
{
    Camera* camera = NewLiveCamera();
    // Half the width and no height at all: the zero height must pass through as a size of 0, with
    // the scale falling back to the plain scale factor of 2.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.0f));
    GameObject* gameObject = NewUIObject(nullptr);
    Canvas* canvas = NewRegisteredObject<Canvas>();
    // Mode, camera and scale are set before the canvas joins its object, so activation already
    // finds them all in place.
    canvas->SetRenderMode(UI::kCanvasScreenSpaceCamera);
    canvas->SetCamera(camera);
    canvas->SetScaleFactor(2.0f);
    gameObject->AddComponentInternal(canvas);
    gameObject->Activate();
    EXPECT_EQ(canvas->GetRenderMode(), UI::kCanvasScreenSpaceCamera);
    auto* rect = static_cast<RectTransform*>(TransformOf(canvas));
    const Rectf pixels = camera->GetScreenViewportRect();
    ASSERT_EQ(pixels.height, 0.0f);
    EXPECT_EQ(rect->GetSizeDelta().x, pixels.width / 2.0f);
    EXPECT_EQ(rect->GetSizeDelta().y, 0.0f);
    EXPECT_EQ(rect->GetLocalScale().x, 2.0f) << "scale = scale factor";

    // Moved in front of the camera at the plane distance.
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    canvas->AlignWithCamera();
    // The camera's z of 3 plus the plane distance of 100, which nothing in this test changes.
    EXPECT_FLOAT_EQ(rect->GetPosition().z, 103.0f);
    EXPECT_FLOAT_EQ(rect->GetPosition().x, 1.0f);

    // A camera below its own canvas moves nothing.
    camera->GetGameObject().GetTransformPtr()->SetParent(rect, Transform::kWorldPositionStays);
    camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(50.0f, 0.0f, 0.0f));
    canvas->AlignWithCamera();
    // Following the camera would give z = 0 + 100 = 100 and drag the camera along, as it is now a
    // child of the canvas. The kept 103 shows that the canvas stayed where it was.
    EXPECT_FLOAT_EQ(rect->GetPosition().z, 103.0f);

    DestroyObjectChecked(&camera->GetGameObject(), true);
    EXPECT_EQ(canvas->GetRenderMode(), UI::kCanvasScreenSpaceOverlay) << "its camera died";
}

TEST_F(CanvasTest, APhysicalCameraPlacesTheCanvasAlongItsLensShift)
{
    Camera* camera = NewLiveCamera();
    camera->SetProjectionMode(2);
    camera->SetLensShift(Vector2f(0.5f, 0.0f));
    GameObject* gameObject = NewUIObject(nullptr);
    Canvas* canvas = NewRegisteredObject<Canvas>();
    canvas->SetRenderMode(UI::kCanvasScreenSpaceCamera);
    canvas->SetCamera(camera);
    gameObject->AddComponentInternal(canvas);
    gameObject->Activate();
    canvas->AlignWithCamera();
    // The height of the view at distance 1, from the vertical field of view in degrees. For 60
    // degrees it would be 2 x tan(30) = 1.155.
    const float span = 2.0f * std::tan(camera->GetFov() * 0.5f * 3.14159265f / 180.0f);
    // The span times the aspect is the view's width at distance 1, the lens shift of 0.5 takes
    // half of it, and the plane distance of 100 scales it up. The tolerance allows for rounding in
    // the tangent.
    EXPECT_NEAR(TransformOf(canvas)->GetPosition().x, 0.5f * span * camera->GetAspect() * 100.0f, 1e-3f);
}

TEST_F(CanvasTest, PropertiesClampIgnoreOrRedirectOutOfPlaceValues)
{
    Canvas* root = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
    Canvas* nested = NewLiveCanvas(TransformOf(root), UI::kCanvasWorldSpace);
    struct Case
    {
        const char* what;
        Canvas* target;
        float value;
        float rootExpected;
    };
    // The rows run in order on the same root, so the NaN row expects the 0.0001 left by the row
    // before it. All rows read the root, which is how the last one shows that a value set on the
    // nested canvas lands there.
    const Case cases[] = {
        {"plain", root, 3.0f, 3.0f},
        {"zero", root, 0.0f, 0.0001f},
        {"NaN ignored", root, std::numeric_limits<float>::quiet_NaN(), 0.0001f},
        {"nested goes to the root", nested, 5.0f, 5.0f},
    };
    for (const Case& c : cases)
    {
        c.target->SetScaleFactor(c.value);
        EXPECT_EQ(root->GetScaleFactor(), c.rootExpected) << c.what;
    }

    root->SetOverrideSorting(true);
    EXPECT_FALSE(root->GetOverrideSorting()) << "a root never overrides";
    nested->SetSortingOrder(7);
    EXPECT_EQ(nested->GetSortingOrder(), 0) << "nested without override: the root's order";
    root->SetSortingOrder(7);
    EXPECT_EQ(nested->GetSortingOrder(), 7);
    // An id that belongs to no layer must not be kept, so the layer reads back as 0.
    root->SetSortingLayerID(123456);
    EXPECT_EQ(root->GetSortingLayerID(), 0) << "unknown layer id";

    // A consistency check lifts a tiny scale and adds a missing rect transform.
    GameObject* bare = NewRegisteredObject<GameObject>();
    bare->AddComponentInternal(NewRegisteredObject<Transform>());
    Canvas* repaired = NewRegisteredObject<Canvas>();
    bare->AddComponentInternal(repaired);
    // Passes the setter, whose floor is 0.0001, but lies below the floor of 0.001 that the
    // consistency check applies. Only such a value shows that the check has a limit of its own.
    repaired->SetScaleFactor(0.0002f);
    repaired->CheckConsistency();
    EXPECT_EQ(repaired->GetScaleFactor(), 0.001f);
    // The transform is fetched again from the object, because the check puts a rect transform in
    // place of the plain one and an earlier pointer would be out of date.
    EXPECT_TRUE(bare->GetTransformPtr()->Is<RectTransform>());
}

// Stands in for data stored at version 2, with just three of the canvas's fields. The names have
// to match the current ones, since a tolerant read pairs fields by name; what is absent here tests
// that the reader keeps its own values.
struct OldCanvasLayout
{
    int32_t renderMode = 0;
    float planeDistance = 42.0f;
    int32_t channels = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is what tells the reader that the data is old and that the channels need the
        // upgrade.
        transfer.SetVersion(2);
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(planeDistance, "m_PlaneDistance");
        transfer.Transfer(channels, "m_AdditionalShaderChannelsFlag");
    }
};

TEST_F(CanvasTest, StoredFormRoundTripsListsItsFlagsAndUpgradesOldChannels)
{
    Canvas* written = NewRegisteredObject<Canvas>();
    written->SetRenderMode(UI::kCanvasScreenSpaceCamera);
    written->SetPlaneDistance(12.5f);
    written->SetAdditionalShaderChannels(UI::kCanvasChannelUV2);
    written->SetSortingBucketNormalizedSize(0.25f);
    written->SetTargetDisplay(3);
    // Read back twice: here by the plain reader, and further down by the tolerant one together
    // with the type tree.
    const std::vector<uint8_t> bytes = WriteObjectBytes(*written);
    Canvas* read = NewRegisteredObject<Canvas>();
    ASSERT_TRUE(ReadObjectBytes(*read, bytes));
    // Asks for the stored mode, since a camera canvas without a camera reports overlay from
    // GetRenderMode, and none is set here.
    EXPECT_EQ(read->GetStoredRenderMode(), UI::kCanvasScreenSpaceCamera);
    EXPECT_EQ(read->GetPlaneDistance(), 12.5f);
    EXPECT_EQ(read->GetAdditionalShaderChannels(), UI::kCanvasChannelUV2);
    EXPECT_EQ(read->GetSortingBucketNormalizedSize(), 0.25f);
    EXPECT_EQ(read->GetTargetDisplay(), 3);

    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*written, tree, sizeof(Canvas));
    struct Field
    {
        std::string name;
        int32_t size;
        uint32_t flags;
    };
    std::vector<Field> fields;
    // Walks the direct children of the root only, so the parts inside a field such as an object
    // reference are not counted.
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
        fields.push_back({field.Name(), field.GetNode().m_ByteSize, field.GetNode().m_MetaFlag});
    const std::vector<std::string> expectedNames = {"m_GameObject", "m_Enabled", "m_RenderMode", "m_Camera", "m_PlaneDistance",
                                                    "m_PixelPerfect", "m_ReceivesEvents", "m_OverrideSorting", "m_OverridePixelPerfect",
                                                    "m_SortingBucketNormalizedSize", "m_AdditionalShaderChannelsFlag", "m_SortingLayerID",
                                                    "m_SortingOrder", "m_TargetDisplay"};
    // Has to stop the test on a mismatch, because the checks below index the fields up to 13.
    ASSERT_EQ(fields.size(), expectedNames.size());
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i].name, expectedNames[i]);
    // Tests the alignment bit alone, as other flags may be set on this field, whereas the three
    // fields after it are compared with their whole flag value.
    EXPECT_EQ(fields[10].flags & kAlignAfterFieldFlag, kAlignAfterFieldFlag) << "the one alignment";
    EXPECT_EQ(fields[11].flags, 0x800001u);
    EXPECT_EQ(fields[12].flags, 1u);
    // The sorting order takes 2 bytes and the target display 1. A wider type for either would
    // change the layout of stored canvases.
    EXPECT_EQ(fields[12].size, 2);
    EXPECT_EQ(fields[13].flags, 1u);
    EXPECT_EQ(fields[13].size, 1);

    // Tolerant read of the current form, then of version 2 data with fields missing.
    Canvas* tolerant = NewRegisteredObject<Canvas>();
    ReadObjectTolerant(*tolerant, tree.Root(), bytes);
    EXPECT_EQ(tolerant->GetPlaneDistance(), 12.5f);
    EXPECT_EQ(tolerant->GetAdditionalShaderChannels(), UI::kCanvasChannelUV2);
    OldCanvasLayout old;
    Canvas* upgraded = NewRegisteredObject<Canvas>();
    // Set beforehand, so that a value kept by the read can be told from one reset to a default.
    upgraded->SetTargetDisplay(5);
    ReadOldLayoutTolerant(*upgraded, old, "Canvas");
    EXPECT_EQ(upgraded->GetPlaneDistance(), 42.0f);
    // The old data stores 0, so the whole value comes from the upgrade: 1 + 8 + 16 = 25, one bit
    // for each of the three channels.
    EXPECT_EQ(upgraded->GetAdditionalShaderChannels(), 25) << "uv1, normal and tangent";
    EXPECT_EQ(upgraded->GetTargetDisplay(), 5) << "absent: kept";
}
} // namespace CanvasTests
