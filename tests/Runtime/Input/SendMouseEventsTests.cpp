// The InputLegacy mouse-event hook: it dispatches to managed code only while
// the world plays and the build settings ask for mouse events; and the
// physics casts that find what is under the pointer.
#include <gtest/gtest.h>
#include <limits>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/SendMouseEvents.h"
#include "Runtime/Math/GeometryTypes.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
int32_t gCalls = 0;
int32_t gMode = -1;

struct SendMouseEvents : KavexObject
{
    static void DoSendMouseEvents(int32_t mode)
    {
        ++gCalls;
        gMode = mode;
    }
};
} // namespace

// Registers the fake under its assembly, namespace and class name, with DoSendMouseEvents as a
// static method, so managed code can be reached without the real module.
KX_CLASS("QuarnEngine.InputLegacyModule.dll", "QuarnEngine", "SendMouseEvents", SendMouseEvents, KavexObject)
    KX_STATIC(DoSendMouseEvents)
KX_END()

namespace
{
class SendMouseEventsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The managed test domain has to exist before anything dispatches into it. The assertion
        // leaves SetUp early if it is missing.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        gCalls = 0;
        gMode = -1;
    }
    void TearDown() override
    {
        // The hook is installed through a free function and outlives the fixture, so it is taken
        // out here. Otherwise the next test would start with this one's hook.
        ResetMouseEventsHookForTests();
        ObjectModelTest::TearDown();
    }
};

TEST_F(SendMouseEventsTest, DispatchesOnlyWhilePlayingWithBuildSettingsThatUseMouseEvents)
{
    SetMouseEventsHook(&SendMouseEventsIfUsed);
    EXPECT_EQ(GetMouseEventsHook(), &SendMouseEventsIfUsed);

    // Not playing; then playing without build settings.
    RunMouseEventsHook();
    SetIsWorldPlaying(true);
    RunMouseEventsHook();
    // Two runs, two different reasons for silence: the first has no playing world, the second
    // plays but has no build settings to ask.
    EXPECT_EQ(gCalls, 0);

    BuildSettings* settings = NewRegisteredObject<BuildSettings>();
    SetManagerAtIndex(kManagerBuildSettings, settings);
    ASSERT_TRUE(settings->UsesOnMouseEvents());
    RunMouseEventsHook();
    EXPECT_EQ(gCalls, 1);
    // SetUp left the mode at -1, so the 1 can only have come from the dispatch.
    EXPECT_EQ(gMode, 1);

    SetIsWorldPlaying(false);
    RunMouseEventsHook();
    EXPECT_EQ(gCalls, 1);

    // Without a hook the step does nothing.
    SetIsWorldPlaying(true);
    ResetMouseEventsHookForTests();
    RunMouseEventsHook();
    EXPECT_EQ(gCalls, 1);
}
} // namespace

namespace
{
int32_t gMouseCastCalls = 0;
GameObject* gMouseCastAnswer = nullptr;

// Serves as both the 3D and the 2D cast. The shared counter shows how many of the two got through,
// and the fixed answer shows that the result is handed back unchanged.
GameObject* CountingMouseCast(const Camera&, const Ray&, float, int32_t)
{
    ++gMouseCastCalls;
    return gMouseCastAnswer;
}

TEST_F(SendMouseEventsTest, CastsAskThePhysicsOnlyForARealRayAndDistance)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    Camera* camera = NewRegisteredObject<Camera>();
    go->AddComponentInternal(camera);
    const Vector3f forward(0.0f, 0.0f, 1.0f);
    // Without physics nothing is hit.
    EXPECT_EQ(MouseEventsRaycast3D(*camera, Ray(Vector3f(), forward), 10.0f, -1), nullptr);
    EXPECT_EQ(MouseEventsRaycast2D(*camera, Ray(Vector3f(), forward), 10.0f, -1), nullptr);

    gMouseCastAnswer = go;
    SetMouseEventsRaycasts(&CountingMouseCast, &CountingMouseCast);
    // Pairs on either side of each limit. A distance equal to the float epsilon, 1.1920929e-7, is
    // still asked while 1.0e-7 is not, and infinity counts as a real distance. A direction of
    // length 1e-5 is too short to be a ray, and 2e-5 is long enough.
    const struct
    {
        Vector3f direction;
        float distance;
        bool asked;
    } cases[] = {
        {forward, 10.0f, true},
        {forward, std::numeric_limits<float>::infinity(), true},
        {forward, 1.1920929e-7f, true},
        {forward, 1.0e-7f, false},
        {Vector3f(0.0f, 1e-5f, 0.0f), 10.0f, false},
        {Vector3f(0.0f, 2e-5f, 0.0f), 10.0f, true},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so that 2 means one 3D and one 2D cast reached the fake, and 0
        // means both were answered with null before it.
        gMouseCastCalls = 0;
        const Ray ray(Vector3f(), c.direction);
        EXPECT_EQ(MouseEventsRaycast3D(*camera, ray, c.distance, -1), c.asked ? go : nullptr) << c.distance;
        EXPECT_EQ(MouseEventsRaycast2D(*camera, ray, c.distance, -1), c.asked ? go : nullptr) << c.distance;
        EXPECT_EQ(gMouseCastCalls, c.asked ? 2 : 0) << c.distance;
    }
    gMouseCastAnswer = nullptr;
}
} // namespace
