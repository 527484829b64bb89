// The experience kind: collapsed notifications, the boundary slot and threaded notifications.
#include <thread>
#include "Modules/XR/Subsystems/Experience/XRExperienceSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRKindTestSupport.h"

namespace XRTests
{
namespace
{
// The tests call the subsystem through the plug-in function table, found by its GUID, then invoke
// the postPresent callback and read what was recorded in gKindEvents. A notification raises
// nothing by itself; the event appears at the next postPresent. This SetUp does not call Start, so
// a test that expects events has to start the instance first.
class XRExperienceTest : public XRKindTest<XRExperienceSubsystemDescriptor, XRExperienceSubsystem>
{
protected:
    void SetUp() override
    {
        XRKindTest::SetUp();
        m_Table = &KindTable<IQuarnXRExperience>(kXRExperienceSubsystemGUID);
    }
    const IQuarnXRExperience* m_Table = nullptr;
};

TEST_F(XRExperienceTest, NotificationsCollapseIntoOneEventEachAndThoseBeforeStartAreDiscarded)
{
    m_Table->NotifyBoundaryChanged(m_Instance);
    // A null instance must be tolerated as well: neither this call nor the one above may leave an
    // event for the pump after Start.
    m_Table->NotifyBoundaryChanged(nullptr);
    ASSERT_EQ(m_Instance->Start(), 0);
    GetXRFrameCallbacks().postPresent.Invoke();
    EXPECT_TRUE(gKindEvents.empty());

    for (int i = 0; i < 3; ++i)
        m_Table->NotifyBoundaryChanged(m_Instance);
    m_Table->NotifyExperienceTypeChanged(m_Instance);
    // Four notifications are pending, yet this pump yields two events, with the experience type
    // first although it was notified last. The second pump adds nothing.
    GetXRFrameCallbacks().postPresent.Invoke();
    GetXRFrameCallbacks().postPresent.Invoke();
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"InvokeExperienceTypeChanged", "InvokeBoundaryChanged"}));
    // Raising the event does not clear the dirty flag.
    EXPECT_TRUE(m_Instance->IsBoundaryDirty());

    m_Instance->Stop();
    m_Table->NotifyBoundaryChanged(m_Instance);
    GetXRFrameCallbacks().postPresent.Invoke();
    EXPECT_EQ(gKindEvents.size(), 2u);
}

TEST_F(XRExperienceTest, AllocateBoundaryRefusesForeignHandlesAndFilledOutputsAndTakesZero)
{
    Vector3f* out = nullptr;
    int other = 0;
    // The second argument must be the instance itself; another address or null gives 2 and leaves
    // the output null.
    EXPECT_EQ(m_Table->AllocateBoundary(m_Instance, &other, 4, &out), 2);
    EXPECT_EQ(m_Table->AllocateBoundary(nullptr, nullptr, 4, &out), 2);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_Table->AllocateBoundary(m_Instance, m_Instance, 4, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(m_Instance->GetBoundary().size(), 4u);
    out[3] = Vector3f(1.0f, 2.0f, 3.0f);
    Vector3f* again = out;
    // The copy of the earlier pointer makes this output non-null, which is enough for refusal even
    // though instance and handle are right.
    EXPECT_EQ(m_Table->AllocateBoundary(m_Instance, m_Instance, 2, &again), 2);
    EXPECT_EQ(m_Instance->GetBoundary().size(), 4u) << "untouched when refused";
    Vector3f* empty = nullptr;
    EXPECT_EQ(m_Table->AllocateBoundary(m_Instance, m_Instance, 0, &empty), 0);
    EXPECT_TRUE(m_Instance->GetBoundary().empty());
}

TEST_F(XRExperienceTest, AllOrNothingRegistration)
{
    int user = 0;
    const QuarnXRExperienceProvider noThird{&user, &StartingStart, &StartingStart, nullptr};
    const QuarnXRExperienceProvider complete{&user, &StartingStart, &StartingStart, &StartingStart};
    EXPECT_EQ(m_Table->RegisterExperienceProvider(nullptr, &complete), 2);
    EXPECT_EQ(m_Table->RegisterExperienceProvider(m_Instance, &complete), 0);
    // A table without its third function is refused whole, and the complete one registered before
    // it does not survive: userData returns to null and the first function answers 1.
    EXPECT_EQ(m_Table->RegisterExperienceProvider(m_Instance, &noThird), 2);
    EXPECT_EQ(m_Instance->GetProvider().userData, nullptr);
    EXPECT_EQ(m_Instance->GetProvider().FirstFunction(m_Instance, nullptr), 1);
}

TEST_F(XRExperienceTest, NotificationsFromFourThreadsRaiseOneEventPerPump)
{
    ASSERT_EQ(m_Instance->Start(), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < 100; ++i)
            {
                m_Table->NotifyBoundaryChanged(m_Instance);
                m_Table->NotifyExperienceTypeChanged(m_Instance);
            }
        });
    for (int frame = 0; frame < 20; ++frame)
        GetXRFrameCallbacks().postPresent.Invoke();
    for (std::thread& thread : threads)
        thread.join();
    GetXRFrameCallbacks().postPresent.Invoke();
    EXPECT_GE(gKindEvents.size(), 2u);
    // The loop pumps 20 times and once more after the join, so 21 pumps with at most two events
    // each give the ceiling of 42.
    EXPECT_LE(gKindEvents.size(), 2u * 21u);
    GetXRFrameCallbacks().postPresent.Invoke();
    const size_t settled = gKindEvents.size();
    GetXRFrameCallbacks().postPresent.Invoke();
    EXPECT_EQ(gKindEvents.size(), settled);
}
} // namespace
} // namespace XRTests
