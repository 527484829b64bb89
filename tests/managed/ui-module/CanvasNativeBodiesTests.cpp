// The canvas classes over the engine's own canvases, groups, renderers and cameras: the values
// the native bodies clamp, cut or redirect, a destroyed object raising, and the rect transform
// utility's snapping and hit tests.
#include "Modules/UI/CanvasGroup.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Camera/Camera.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/managed/ui-module/UIModuleTestSupport.h"

namespace UIModuleTests
{
using CanvasTestSupport::NewLiveCanvas;
using CanvasTestSupport::NewLiveRenderer;
using CanvasTestSupport::NewUIObject;
using CanvasTestSupport::TransformOf;
using QuarnEngine::RectTransformUtility;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
// Drives the managed canvas classes against live native objects and compares what both sides
// report. A test builds native canvases, groups, renderers or a camera, fetches their wrappers,
// calls the managed methods and reads the results back. The fixture supplies a null graphics
// device and a screen of known size before any canvas is made, and removes them after the base
// fixture has torn down. Wrappers are also used after their native objects are destroyed, where a
// call has to raise.
template <class Managed>
Managed* ManagedOf(::Object* object)
{
    return static_cast<Managed*>(Scripting::ScriptingWrapperFor(object));
}

::RectTransform* RectOf(UI::Canvas* canvas)
{
    // The cast is unchecked and relies on a canvas's transform being a rect transform.
    return static_cast<::RectTransform*>(TransformOf(canvas));
}
} // namespace

// A 640 x 480 screen on the recording device, so that screen canvases have a size.
class CanvasNativeBodiesTest : public UIModuleTest
{
protected:
    void SetUp() override
    {
        UIModuleTest::SetUp();
        m_Device = new ::ScopedNullGfxDevice();
        // Records whether a screen manager was already there before one is requested, so that
        // TearDown destroys it only if this fixture brought it in.
        m_OwnsScreenManager = GetScreenManagerPtr() == nullptr;
        CreateScreenManager();
        GetScreenManager().SetResolution(640, 480);
    }
    void TearDown() override
    {
        // The base teardown runs first, while the screen manager and the device still exist; the
        // device, created before the manager, goes last.
        UIModuleTest::TearDown();
        if (m_OwnsScreenManager)
            DestroyScreenManager();
        delete m_Device;
    }

    ::ScopedNullGfxDevice* m_Device = nullptr;
    bool m_OwnsScreenManager = false;
};

TEST_F(CanvasNativeBodiesTest, CanvasAndGroupSettersClampCutAndRedirectAsTheNativeObjectsDo)
{
    UI::Canvas* root = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    UI::Canvas* nested = NewLiveCanvas(TransformOf(root), UI::kCanvasScreenSpaceOverlay);
    auto* managedRoot = ManagedOf<QuarnEngine::Canvas>(root);
    auto* managedNested = ManagedOf<QuarnEngine::Canvas>(nested);

    // The scale is set on the nested canvas but lands on the root, and both wrappers then read the
    // root's value. Zero is raised to the smallest scale allowed, 0.0001.
    managedNested->set_scaleFactor(0.0f);
    EXPECT_FLOAT_EQ(root->GetScaleFactor(), 0.0001f);
    EXPECT_FLOAT_EQ(managedNested->get_scaleFactor(), 0.0001f);
    EXPECT_FLOAT_EQ(managedRoot->get_scaleFactor(), 0.0001f);

    // The order is cut to a signed 16-bit number: 40000 - 65536 = -25536. The getter returns the
    // cut value, not the one passed in.
    managedRoot->set_sortingOrder(40000);
    EXPECT_EQ(managedRoot->get_sortingOrder(), -25536);
    EXPECT_EQ(root->GetSortingOrder(), -25536);

    // A root canvas has no parent canvas whose sorting it could override, so it still reports
    // false after the setter; the nested canvas below reports true.
    managedRoot->set_overrideSorting(true);
    EXPECT_FALSE(managedRoot->get_overrideSorting());
    EXPECT_FALSE(root->GetOverrideSorting());
    managedNested->set_overrideSorting(true);
    EXPECT_TRUE(managedNested->get_overrideSorting());
    EXPECT_FALSE(managedNested->get_isRootCanvas());
    // Compares wrapper addresses: the root found from the nested canvas must be the very wrapper
    // fetched earlier, not a second one for the same native object.
    EXPECT_EQ(managedNested->get_rootCanvas(), managedRoot);

    ::GameObject* groupObject = NewUIObject(TransformOf(root));
    auto* group = NewRegisteredObject<UI::CanvasGroup>();
    groupObject->AddComponentInternal(group);
    groupObject->Activate();
    auto* managedGroup = ManagedOf<QuarnEngine::CanvasGroup>(group);
    // Alpha has an upper limit of 1, so 2 is stored as 1, on the native group as well.
    managedGroup->set_alpha(2.0f);
    EXPECT_FLOAT_EQ(managedGroup->get_alpha(), 1.0f);
    EXPECT_FLOAT_EQ(group->GetAlpha(), 1.0f);
}

TEST_F(CanvasNativeBodiesTest, ADestroyedObjectRaisesNullReferenceOnEveryClass)
{
    UI::Canvas* canvas = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    UI::CanvasRenderer* renderer = NewLiveRenderer(TransformOf(canvas));
    ::GameObject* groupObject = NewUIObject(TransformOf(canvas));
    auto* group = NewRegisteredObject<UI::CanvasGroup>();
    groupObject->AddComponentInternal(group);
    groupObject->Activate();
    struct Row
    {
        KavexObject* wrapper;
        KavexClass* klass;
        const char* getter;
    };
    // The wrappers outlive the objects behind them; children first, then the canvas itself.
    const Row rows[] = {
        {ManagedOf<KavexObject>(renderer), gKavexClassSlot<QuarnEngine::CanvasRenderer>, "get_absoluteDepth"},
        {ManagedOf<KavexObject>(group), gKavexClassSlot<QuarnEngine::CanvasGroup>, "get_alpha"},
        {ManagedOf<KavexObject>(group), gKavexClassSlot<QuarnEngine::CanvasGroup>, "get_interactable"},
        {ManagedOf<KavexObject>(canvas), gKavexClassSlot<QuarnEngine::Canvas>, "get_sortingOrder"},
    };
    // Renderer and group sit under the canvas's transform, so destroying the canvas's object takes
    // them along. The wrappers had to be fetched before this, as the native pointers can't be used
    // afterwards.
    DestroyObjectChecked(&canvas->GetGameObject(), true);
    for (const Row& row : rows)
    {
        const ManagedCallResult result = CallManaged(FindKavexMethod(row.klass, row.getter), row.wrapper);
        EXPECT_EQ(result.exception, "NullReferenceException") << row.getter;
        EXPECT_EQ(result.message, "") << row.getter;
    }
    // A setter must raise just like the getters. The value goes in by address, and rows[1] holds
    // the canvas group's wrapper.
    float alpha = 0.5f;
    const ManagedCallResult set = CallManaged(FindKavexMethod(gKavexClassSlot<QuarnEngine::CanvasGroup>, "set_alpha"), rows[1].wrapper, {&alpha});
    EXPECT_EQ(set.exception, "NullReferenceException");
    EXPECT_EQ(set.message, "");
}

TEST_F(CanvasNativeBodiesTest, APixelPerfectOverlaySnapsToItsGridAndItsRectHoldsItsCorner)
{
    UI::Canvas* overlay = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    overlay->SetPixelPerfect(true);
    auto* managedOverlay = ManagedOf<QuarnEngine::Canvas>(overlay);
    managedOverlay->set_scaleFactor(2.0f);
    auto* rect = ManagedOf<QuarnEngine::RectTransform>(RectOf(overlay));

    // At scale 2 the pixel grid has steps of 0.5 units. 10.3 * 2 = 20.6 rounds to 21, which is
    // 10.5; 4.6 * 2 = 9.2 rounds to 9, which is 4.5.
    const Vector2 snapped = RectTransformUtility::PixelAdjustPoint(Vector2(10.3f, 4.6f), rect, managedOverlay);
    EXPECT_NEAR(snapped.x, 10.5f, 1e-4f);
    EXPECT_NEAR(snapped.y, 4.5f, 1e-4f);

    // The overlay fills the screen: its world rectangle starts at the screen's corner.
    const Rectf bounds = RectOf(overlay)->GetRect();
    const Vector3f corner = RectOf(overlay)->GetLocalToWorldMatrix().MultiplyPoint3(Vector3f(bounds.x, bounds.y, 0.0f));
    struct Row
    {
        Vector2 point;
        bool inside;
    };
    // Points are given relative to the world corner. The corner itself counts as inside, (320,
    // 240) from it is the middle of the 640 x 480 screen, and one pixel left of or below the
    // corner is outside.
    const Row rows[] = {
        {Vector2(corner.x, corner.y), true},
        {Vector2(corner.x + 320.0f, corner.y + 240.0f), true},
        {Vector2(corner.x - 1.0f, corner.y), false},
        {Vector2(corner.x, corner.y - 1.0f), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(rect, row.point, nullptr), row.inside)
            << row.point.x << ", " << row.point.y;
}

TEST_F(CanvasNativeBodiesTest, ACameraMeetsAWorldRectOnlyInFrontOfIt)
{
    // A 200 x 100 pixel camera at the origin looking along +z; its centre ray runs along the axis.
    ::GameObject* cameraObject = NewUIObject(nullptr);
    auto* camera = NewRegisteredObject<::Camera>();
    cameraObject->AddComponentInternal(camera);
    cameraObject->Activate();
    camera->SetPixelRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
    auto* managedCamera = ManagedOf<QuarnEngine::Camera>(camera);
    // Half of the 200 x 100 pixel rect, which puts the ray on the camera's axis.
    const Vector2 centre(100.0f, 50.0f);

    for (const float z : {10.0f, -10.0f})
    {
        UI::Canvas* world = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
        // The canvas is 4 x 4 units and placed on the axis, so whether the ray meets it depends on
        // the sign of z alone.
        RectOf(world)->SetSizeDelta(Vector2f(4.0f, 4.0f));
        RectOf(world)->SetPosition(Vector3f(0.0f, 0.0f, z));
        auto* rect = ManagedOf<QuarnEngine::RectTransform>(RectOf(world));
        const bool inFront = z > 0.0f;
        // Starts at a value no row expects, so a method that returned without writing would be
        // noticed. A miss must set the point to zero; a hit gives the canvas's own z, 10.
        Vector3 hit(7.0f, 7.0f, 7.0f);
        EXPECT_EQ(RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, centre, managedCamera, hit), inFront) << z;
        EXPECT_NEAR(hit.z, inFront ? z : 0.0f, 1e-3f) << z;
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(rect, centre, managedCamera), inFront) << z;
    }
}
} // namespace UIModuleTests
