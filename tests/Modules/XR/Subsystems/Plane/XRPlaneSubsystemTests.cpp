// The plane kind: the report's comparison with the known planes, the events,
// alignments, boundaries and the subsystem indices.
#include <array>
#include <cmath>
#include "Modules/XR/Subsystems/Plane/XRPlaneSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRKindTestSupport.h"

namespace XRTests
{
namespace
{
// One plane as a test wants it reported. Frame stores a list of these in gPlanes, TestUpdatePlanes
// turns them into XRPlaneData records when the subsystem asks for its report, and the test then
// reads the outcome from gKindEvents and m_Instance. An empty boundary means that no points are
// allocated for the plane.
struct ReportedPlane
{
    uint64_t id;
    bool updated;
    Quaternionf rotation;
    Vector2f size;
    std::vector<Vector3f> boundary;
};
std::vector<ReportedPlane> gPlanes;
int32_t gPlaneResult = 0;
// TestUpdatePlanes is a plain function that gets only the report, so it reaches the allocation
// functions through this pointer. SetUp fills it before the provider is registered.
const IQuarnXRPlane* gPlaneTable = nullptr;

// Both halves come from one number, so two different values differ in both halves: Id(1) is {1,
// 0xFFFFFFFFFFFFFFFE}.
XRTrackableId Id(uint64_t value)
{
    return XRTrackableId{value, ~value};
}

// Allocates all records in one call and fills them in place. The result is returned after the
// filling, so a test can pair a failure code with any contents.
int32_t TestUpdatePlanes(void*, void*, XRPlaneReport* report)
{
    XRPlaneData* planes = gPlaneTable->AllocatePlanes(report, static_cast<uint32_t>(gPlanes.size()));
    for (size_t i = 0; i < gPlanes.size(); ++i)
    {
        planes[i].id = Id(gPlanes[i].id);
        planes[i].poseRotation = gPlanes[i].rotation;
        planes[i].size = gPlanes[i].size;
        planes[i].center = Vector3f(0.0f, 0.0f, 0.0f);
        planes[i].updated = gPlanes[i].updated ? 1 : 0;
        // A plane without points makes no boundary call at all, which is a different input from
        // one with too few points.
        if (!gPlanes[i].boundary.empty())
        {
            // The points are filed under the id passed here, so planes[i].id has to be written
            // before this call.
            Vector3f* points = gPlaneTable->AllocateBoundaryPoints(report, &planes[i].id, static_cast<uint32_t>(gPlanes[i].boundary.size()));
            std::copy(gPlanes[i].boundary.begin(), gPlanes[i].boundary.end(), points);
        }
    }
    return gPlaneResult;
}

const Quaternionf kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// The default size of 2 by 4 matters to the boundary test, whose expected corners are half of it
// on each side of the centre.
ReportedPlane Plane(uint64_t id, bool updated = false, Vector2f size = Vector2f(2.0f, 4.0f))
{
    return ReportedPlane{id, updated, kIdentity, size, {}};
}

// Events keep their arguments as raw bytes, so the plane is copied out. An event without a payload
// makes at(0) throw instead of yielding a garbage plane.
BoundedPlane PayloadPlane(const RecordedKindEvent& event)
{
    BoundedPlane plane;
    std::memcpy(&plane, event.payloads.at(0).data(), sizeof(plane));
    return plane;
}

class XRPlaneTest : public XRKindTest<XRPlaneSubsystemDescriptor, XRPlaneSubsystem>
{
protected:
    void SetUp() override
    {
        // The base goes first because the registration below already needs m_Instance.
        XRKindTest::SetUp();
        // These globals outlive a test, so what an earlier one left is cleared before Start makes
        // the provider reachable.
        gPlanes.clear();
        gPlaneResult = 0;
        gPlaneTable = &KindTable<IQuarnXRPlane>(kXRPlaneSubsystemGUID);
        const QuarnXRPlaneProvider provider{nullptr, &TestUpdatePlanes};
        ASSERT_EQ(gPlaneTable->RegisterPlaneProvider(m_Instance, &provider), 0);
        ASSERT_EQ(m_Instance->Start(), 0);
    }
    // Plays one whole frame. The planes must be in place before the callbacks run: earlyUpdateLate
    // leaves a job pending, and the events can be read once update has run. Clearing gKindEvents
    // first means that a test sees the events of its latest frame only.
    void Frame(std::vector<ReportedPlane> planes)
    {
        gPlanes = std::move(planes);
        gKindEvents.clear();
        GetXRFrameCallbacks().earlyUpdateLate.Invoke();
        GetXRFrameCallbacks().update.Invoke();
    }
};

TEST(XRPlaneRegistration, TheSingleRuleAndTheNullSlots)
{
    // Built by hand instead of through the fixture, so the instance has no provider and its
    // defaults can be observed. It must then be deleted by hand as well.
    XRPlaneSubsystemDescriptor descriptor;
    descriptor.RegisterProviderInterface();
    auto* instance = static_cast<XRPlaneSubsystem*>(descriptor.CreateInstance());
    const IQuarnXRPlane& table = KindTable<IQuarnXRPlane>(kXRPlaneSubsystemGUID);
    int user = 0;
    // The user pointer is set although the function is missing, so the check for a null userData
    // below shows that nothing of a refused provider is kept.
    const QuarnXRPlaneProvider missing{&user, nullptr};
    EXPECT_EQ(table.RegisterPlaneProvider(nullptr, &missing), 2);
    EXPECT_EQ(table.RegisterPlaneProvider(instance, nullptr), 2);
    EXPECT_EQ(table.RegisterPlaneProvider(instance, &missing), 2);
    EXPECT_EQ(instance->GetProvider().userData, nullptr);
    // An answer of 1 comes from the default function, while 2 is the registration's refusal.
    EXPECT_EQ(instance->GetProvider().UpdatePlanes(instance, nullptr, nullptr), 1);
    EXPECT_EQ(table.AllocatePlanes(nullptr, 2), nullptr);
    XRPlaneReport report;
    EXPECT_EQ(table.AllocateBoundaryPoints(&report, nullptr, 2), nullptr);
    const XRTrackableId id = Id(1);
    EXPECT_EQ(table.AllocateBoundaryPoints(nullptr, &id, 2), nullptr);
    XRDelete(instance);
}

TEST(XRPlaneRegistration, BoundariesOfMillionsOfPointsAreTaken)
{
    XRPlaneSubsystemDescriptor descriptor;
    descriptor.RegisterProviderInterface();
    const IQuarnXRPlane& table = KindTable<IQuarnXRPlane>(kXRPlaneSubsystemGUID);
    XRPlaneReport report;
    const XRTrackableId id = Id(1);
    constexpr uint32_t kPoints = 1500000; // 18 MB
    Vector3f* boundary = table.AllocateBoundaryPoints(&report, &id, kPoints);
    ASSERT_NE(boundary, nullptr);
    EXPECT_EQ(report.boundaries.find(id)->second.size(), kPoints);
    // Point 1499999 is the far end of the allocation. Its zero shows that new points are cleared
    // up to the last one.
    EXPECT_EQ(boundary[kPoints - 1].z, 0.0f);
}

TEST_F(XRPlaneTest, AddedThenUpdatedOnlyWithTheFlagThenRemovedWithTheLastRecord)
{
    // Plane 1 is new and flagged as updated, yet it raises a single added event: the flag counts
    // only for planes already known.
    Frame({Plane(1, true), Plane(2)});
    ASSERT_EQ(EventNames(), (std::vector<std::string>{"InvokePlaneAddedEvent", "InvokePlaneAddedEvent"}));
    EXPECT_EQ(PayloadPlane(gKindEvents[0]).id, Id(1));
    EXPECT_EQ(PayloadPlane(gKindEvents[1]).id, Id(2));

    // Known planes: without the flag nothing, with it one update carrying the new record.
    Frame({Plane(1, false, Vector2f(9.0f, 9.0f)), Plane(2, true, Vector2f(6.0f, 8.0f))});
    ASSERT_EQ(EventNames(), std::vector<std::string>{"InvokePlaneUpdatedEvent"});
    EXPECT_EQ(PayloadPlane(gKindEvents[0]).size.x, 6.0f);
    // The unflagged 9 by 9 record is dropped, not stored silently, so the size is still the 2 of
    // the first frame.
    EXPECT_EQ(m_Instance->FindPlane(Id(1))->size.x, 2.0f);

    // A failed report changes nothing.
    gPlaneResult = 1;
    // With a result of 0 this empty list would remove both planes. The failure code is what keeps
    // them.
    Frame({});
    EXPECT_TRUE(gKindEvents.empty());
    EXPECT_EQ(m_Instance->GetPlaneCount(), 2u);
    gPlaneResult = 0;

    // Plane 2 missing: removed with its last record, and its boundary goes.
    ASSERT_NE(m_Instance->FindBoundary(Id(2)), nullptr);
    // Plane 1 is known and unflagged, plane 3 is new and plane 2 is absent, so two events are due,
    // with the added one ahead of the removed one.
    Frame({Plane(1), Plane(3)});
    ASSERT_EQ(EventNames(), (std::vector<std::string>{"InvokePlaneAddedEvent", "InvokePlaneRemovedEvent"}));
    const BoundedPlane removed = PayloadPlane(gKindEvents[1]);
    EXPECT_EQ(removed.id, Id(2));
    // The current report holds nothing about plane 2. The 6 was stored by its update two frames
    // earlier.
    EXPECT_EQ(removed.size.x, 6.0f);
    EXPECT_EQ(removed.subsystemIndex, static_cast<uint32_t>(m_Instance->GetSubsystemIndex()));
    EXPECT_EQ(m_Instance->FindPlane(Id(2)), nullptr);
    EXPECT_EQ(m_Instance->FindBoundary(Id(2)), nullptr);

    // Shutdown forgets them silently.
    m_Instance->Shutdown();
    EXPECT_EQ(m_Instance->GetPlaneCount(), 0u);
    // Plane 1 was still known before Shutdown, so null here means that boundaries are dropped
    // along with the planes.
    EXPECT_EQ(m_Instance->FindBoundary(Id(1)), nullptr);
}

TEST_F(XRPlaneTest, AlignmentFollowsTheUpVector)
{
    // Quaternions are x, y, z, w with half angles: h is both the sine and the cosine of 45
    // degrees, so the wall turns 90 degrees about x and its up vector (0, 1, 0) becomes (0, 0, 1),
    // which is horizontal.
    const float h = std::sqrt(0.5f);
    // Pi / 8 is 22.5 degrees, so the slope turns by 45 and its up vector is about (0, 0.71, 0.71),
    // neither vertical nor horizontal.
    const float q = std::sin(3.14159265f / 8.0f), c = std::cos(3.14159265f / 8.0f);
    ReportedPlane flat = Plane(1), wall = Plane(2), slope = Plane(3);
    wall.rotation = Quaternionf(h, 0.0f, 0.0f, h);
    slope.rotation = Quaternionf(q, 0.0f, 0.0f, c);
    Frame({flat, wall, slope});
    EXPECT_EQ(m_Instance->FindPlane(Id(1))->alignment, 1);
    EXPECT_EQ(m_Instance->FindPlane(Id(2))->alignment, 2);
    EXPECT_EQ(m_Instance->FindPlane(Id(3))->alignment, 4);
}

TEST_F(XRPlaneTest, BoundariesOfThreeOrMorePointsAreKeptElseTheRectangleOfTheSize)
{
    const std::vector<Vector3f> triangle{Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)};
    ReportedPlane none = Plane(1), one = Plane(2), two = Plane(3), three = Plane(4);
    one.boundary = {Vector3f(5, 5, 5)};
    two.boundary = {Vector3f(5, 5, 5), Vector3f(6, 6, 6)};
    three.boundary = triangle;
    Frame({none, one, two, three});
    // Half of the default 2 by 4 size gives x from -1 to 1 and z from -2 to 2. The order of the
    // corners is checked too.
    const std::vector<std::array<float, 3>> rectangle{{-1, 0, -2}, {-1, 0, 2}, {1, 0, 2}, {1, 0, -2}};
    // Planes 1, 2 and 3 reported zero, one and two points, and all must end with the same
    // rectangle.
    for (uint64_t id : {1, 2, 3})
    {
        const dynamic_array<Vector3f>* points = m_Instance->FindBoundary(Id(id));
        ASSERT_NE(points, nullptr);
        ASSERT_EQ(points->size(), 4u) << id;
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR((*points)[i].x, rectangle[i][0], 1e-6f) << id << " " << i;
            EXPECT_NEAR((*points)[i].y, rectangle[i][1], 1e-6f) << id << " " << i;
            EXPECT_NEAR((*points)[i].z, rectangle[i][2], 1e-6f) << id << " " << i;
        }
    }
    const dynamic_array<Vector3f>* kept = m_Instance->FindBoundary(Id(4));
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->size(), 3u);
    // The second point tells the two outcomes apart: x is 1 in the triangle but -1 in the
    // rectangle.
    EXPECT_EQ((*kept)[1].x, 1.0f);
}

TEST_F(XRPlaneTest, ARepeatedIdInOneReportIsAddedOnce)
{
    // The second record carries the flag, but it neither updates the plane added by the first nor
    // adds another.
    Frame({Plane(7), Plane(7, true)});
    EXPECT_EQ(EventNames(), std::vector<std::string>{"InvokePlaneAddedEvent"});
    EXPECT_EQ(m_Instance->GetPlaneCount(), 1u);
}

TEST_F(XRPlaneTest, StopDropsThePendingJobAndKnownPlanesSurviveARestart)
{
    Frame({Plane(1)});
    // Only the first half of a frame is played, because update would finish the job before Stop
    // could drop it.
    GetXRFrameCallbacks().earlyUpdateLate.Invoke();
    EXPECT_TRUE(m_Instance->HasPendingJob());
    m_Instance->Stop();
    EXPECT_FALSE(m_Instance->HasPendingJob());
    ASSERT_EQ(m_Instance->Start(), 0);
    Frame({Plane(1)});
    // Had Stop forgotten plane 1, this frame would raise an added event for it.
    EXPECT_TRUE(gKindEvents.empty());
}

TEST(XRPlaneIndices, EachInstanceTakesTheNextIndexAlsoAfterADestroyedOne)
{
    XRPlaneSubsystemDescriptor descriptor;
    auto* first = static_cast<XRPlaneSubsystem*>(descriptor.CreateInstance());
    auto* second = static_cast<XRPlaneSubsystem*>(descriptor.CreateInstance());
    // Compared relative to the first index, since instances made by earlier tests have used up
    // numbers as well.
    EXPECT_EQ(second->GetSubsystemIndex(), first->GetSubsystemIndex() + 1);
    EXPECT_EQ(FindXRPlaneSubsystem(first->GetSubsystemIndex()), first);
    const int32_t firstIndex = first->GetSubsystemIndex();
    XRDelete(first);
    EXPECT_EQ(FindXRPlaneSubsystem(firstIndex), nullptr);
    auto* third = static_cast<XRPlaneSubsystem*>(descriptor.CreateInstance());
    // With first at n and second at n + 1, the third gets n + 2 although n is free again. A stale
    // index therefore finds nothing instead of another subsystem.
    EXPECT_EQ(third->GetSubsystemIndex(), firstIndex + 2);
    XRDelete(second);
    XRDelete(third);
}
} // namespace
} // namespace XRTests
