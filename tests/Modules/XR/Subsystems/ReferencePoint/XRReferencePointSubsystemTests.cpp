// The reference point kind: new, moved, re-tracked and forgotten points.
#include "Modules/XR/Subsystems/ReferencePoint/XRReferencePointSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRKindTestSupport.h"

namespace XRTests
{
namespace
{
// What the provider reports next. Frame replaces the list, TestGetAllPoints copies it into the
// array it is handed, and the events raised from the comparison are read back through EventPoint
// and EventOldPose.
std::vector<XRReferencePointData> gPoints;
int32_t gPointResult = 0;
const IQuarnXRReferencePoint* gPointTable = nullptr;

// The points are copied before the result is returned, so a failing query can still carry
// contents.
int32_t TestGetAllPoints(void*, void*, XRReferencePointArray* array)
{
    XRReferencePointData* points = gPointTable->AllocateReferencePoints(array, static_cast<uint32_t>(gPoints.size()));
    std::copy(gPoints.begin(), gPoints.end(), points);
    return gPointResult;
}
// Fills the provider's first two function slots, which may not be null if the registration is to
// succeed.
int32_t TestPointFunction(void*, void*)
{
    return 0;
}

// The second half of the id is zero, so lookups have to use {id, 0}. The defaults describe a point
// at the origin, unrotated and with state 0.
XRReferencePointData Point(uint64_t id, float x = 0.0f, int32_t state = 0)
{
    return XRReferencePointData{XRTrackableId{id, 0}, Vector3f(x, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), state};
}

class XRReferencePointTest : public XRKindTest<XRReferencePointSubsystemDescriptor, XRReferencePointSubsystem>
{
protected:
    void SetUp() override
    {
        XRKindTest::SetUp();
        gPoints.clear();
        gPointResult = 0;
        // Must be set before the provider can be called, because TestGetAllPoints allocates
        // through it.
        gPointTable = &KindTable<IQuarnXRReferencePoint>(kXRReferencePointSubsystemGUID);
        const QuarnXRReferencePointProvider provider{nullptr, &TestPointFunction, &TestPointFunction, &TestGetAllPoints};
        ASSERT_EQ(gPointTable->RegisterReferencePointProvider(m_Instance, &provider), 0);
        ASSERT_EQ(m_Instance->Start(), 0);
    }
    // Plays one frame with the given points. Earlier events are dropped first, so an empty
    // gKindEvents afterwards means that this frame raised none.
    void Frame(std::vector<XRReferencePointData> points)
    {
        gPoints = std::move(points);
        gKindEvents.clear();
        GetXRFrameCallbacks().earlyUpdateLate.Invoke();
        GetXRFrameCallbacks().update.Invoke();
    }
    // The event's first payload is the point as it is now.
    static ReferencePoint EventPoint(size_t index)
    {
        ReferencePoint point;
        std::memcpy(&point, gKindEvents.at(index).payloads.at(0).data(), sizeof(point));
        return point;
    }
    // The second payload is the pose the point had before the change.
    static XRReferencePointPose EventOldPose(size_t index)
    {
        XRReferencePointPose pose;
        std::memcpy(&pose, gKindEvents.at(index).payloads.at(1).data(), sizeof(pose));
        return pose;
    }
};

TEST(XRReferencePointRegistration, AnyMissingFunctionRestoresEveryDefault)
{
    XRReferencePointSubsystemDescriptor descriptor;
    descriptor.RegisterProviderInterface();
    auto* instance = static_cast<XRReferencePointSubsystem*>(descriptor.CreateInstance());
    const IQuarnXRReferencePoint& table = KindTable<IQuarnXRReferencePoint>(kXRReferencePointSubsystemGUID);
    int user = 0;
    const QuarnXRReferencePointProvider complete{&user, &TestPointFunction, &TestPointFunction, &TestGetAllPoints};
    // One null slot out of three is enough for a refusal.
    const QuarnXRReferencePointProvider noSecond{&user, &TestPointFunction, nullptr, &TestGetAllPoints};
    EXPECT_EQ(table.RegisterReferencePointProvider(nullptr, &complete), 2);
    EXPECT_EQ(table.RegisterReferencePointProvider(instance, &complete), 0);
    // The complete provider was accepted just before, so the checks below show a reset of every
    // slot and not merely that the incomplete one was ignored.
    EXPECT_EQ(table.RegisterReferencePointProvider(instance, &noSecond), 2);
    EXPECT_EQ(instance->GetProvider().userData, nullptr);
    EXPECT_EQ(instance->GetProvider().FirstFunction(instance, nullptr), 1);
    EXPECT_EQ(instance->GetProvider().GetAllReferencePoints(instance, nullptr, nullptr), 1);
    EXPECT_EQ(table.AllocateReferencePoints(nullptr, 3), nullptr);
    XRDelete(instance);
}

TEST_F(XRReferencePointTest, ANewPointAtTheOriginIsReportedOnceWithStateZeroAndTheIdentityPose)
{
    // This point equals the state and pose that the event gives as the old ones. Being new is
    // therefore reason enough for an event, even where a comparison would find no change.
    Frame({Point(1)});
    ASSERT_EQ(EventNames(), std::vector<std::string>{"InvokeReferencePointUpdatedEvent"});
    // The event's integer is the previous tracking state, and a new point starts from 0.
    EXPECT_EQ(gKindEvents[0].ints, std::vector<int32_t>{0});
    const XRReferencePointPose old = EventOldPose(0);
    EXPECT_EQ(old.rotation.w, 1.0f);
    EXPECT_EQ(old.position.x, 0.0f);
    Frame({Point(1)});
    EXPECT_TRUE(gKindEvents.empty());
}

TEST_F(XRReferencePointTest, MovesBelowTheThresholdRaiseNothingAndAStateChangeKeepsThePose)
{
    Frame({Point(1)});
    Frame({Point(1, 1e-7f)});
    EXPECT_TRUE(gKindEvents.empty());
    Frame({Point(1, 1e-5f)});
    ASSERT_EQ(gKindEvents.size(), 1u);
    EXPECT_EQ(EventPoint(0).pose.position.x, 1e-5f);
    // Exactly 0 and not 1e-7: the ignored move was not stored. Moves are measured from the last
    // reported pose, so a slow drift still raises an event once it adds up.
    EXPECT_EQ(EventOldPose(0).position.x, 0.0f);

    // The position repeats the last one, so only the state differs.
    Frame({Point(1, 1e-5f, 2)});
    ASSERT_EQ(gKindEvents.size(), 1u);
    // The integer is the state left behind, 0, while the point itself already carries the new 2.
    EXPECT_EQ(gKindEvents[0].ints, std::vector<int32_t>{0});
    EXPECT_EQ(EventPoint(0).trackingState, 2);
    const ReferencePoint current = EventPoint(0);
    // Old and current pose must match byte for byte, since the point has not moved.
    EXPECT_EQ(std::memcmp(&current.pose, gKindEvents[0].payloads[1].data(), sizeof(XRReferencePointPose)), 0);
}

TEST_F(XRReferencePointTest, AnUnreportedPointIsForgottenSilentlyAndNewWhenItReturns)
{
    Frame({Point(1, 3.0f, 1), Point(2)});
    Frame({Point(2)});
    // Dropping point 1 raises no event, unlike a plane that goes missing, and the unchanged point
    // 2 adds none.
    EXPECT_TRUE(gKindEvents.empty());
    EXPECT_EQ(m_Instance->FindPoint(XRTrackableId{1, 0}), nullptr);
    Frame({Point(1, 3.0f, 1), Point(2)});
    ASSERT_EQ(gKindEvents.size(), 1u);
    // Point 1 was last seen with state 1 at x = 3. Previous values of 0 here and in the next check
    // show that nothing of that was remembered.
    EXPECT_EQ(gKindEvents[0].ints, std::vector<int32_t>{0});
    EXPECT_EQ(EventOldPose(0).position.x, 0.0f);

    // A failed query forgets nothing.
    gPointResult = 1;
    Frame({});
    // The failed query reported no points, so taking it at face value would have left a count of
    // 0.
    EXPECT_EQ(m_Instance->GetPointCount(), 2u);
    m_Instance->Shutdown();
    EXPECT_EQ(m_Instance->GetPointCount(), 0u);
}
} // namespace
} // namespace XRTests
