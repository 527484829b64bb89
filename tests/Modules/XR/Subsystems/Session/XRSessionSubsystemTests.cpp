// The session kind: the provider's per-frame calls, tracking-state events and pause handling.
#include "Modules/XR/Subsystems/Session/XRSessionSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRKindTestSupport.h"

namespace XRTests
{
namespace
{
// Each provider function below appends its name here, so a test can compare which calls were made
// and in what order.
std::vector<std::string> gSessionCalls;
// The tracking state that the next SessionState call will answer. Tests change it between frames.
int32_t gSessionState = 0;

int32_t SessionState(void*, void*)
{
    gSessionCalls.push_back("state");
    return gSessionState;
}
void SessionBegin(void*, void*)
{
    gSessionCalls.push_back("begin");
}
void SessionUpdateCall(void*, void*)
{
    gSessionCalls.push_back("update");
}
void SessionPause(void*, void*)
{
    gSessionCalls.push_back("pause");
}
void SessionResume(void*, void*)
{
    gSessionCalls.push_back("resume");
}
const QuarnXRSessionProvider kSessionProvider{nullptr, &SessionState, &SessionBegin, &SessionUpdateCall, &SessionPause, &SessionResume};

class XRSessionTest : public XRKindTest<XRSessionSubsystemDescriptor, XRSessionSubsystem>
{
protected:
    // Registers the provider but does not start the session. The tests call Start themselves, as
    // one of them must first exchange the lifecycle provider.
    void SetUp() override
    {
        XRKindTest::SetUp();
        gSessionCalls.clear();
        gSessionState = 0;
        ASSERT_EQ(KindTable<IQuarnXRSession>(kXRSessionSubsystemGUID).RegisterSessionProvider(m_Instance, &kSessionProvider), 0);
    }
    // Lists the state of each recorded event in order. An event of another kind becomes -1, so it
    // spoils the comparison instead of going unnoticed.
    std::vector<int32_t> StatesOfEvents() const
    {
        std::vector<int32_t> states;
        for (const RecordedKindEvent& event : gKindEvents)
            states.push_back(event.method == "InvokeTrackingStateChangedEvent" ? event.ints.at(0) : -1);
        return states;
    }
};

TEST_F(XRSessionTest, RegistrationNeedsAllFiveFunctions)
{
    const IQuarnXRSession& table = KindTable<IQuarnXRSession>(kXRSessionSubsystemGUID);
    // A copy of the complete provider with one function taken out, so the null OnResume is the
    // only possible reason for a refusal.
    QuarnXRSessionProvider missing = kSessionProvider;
    missing.OnResume = nullptr;
    EXPECT_EQ(table.RegisterSessionProvider(nullptr, &kSessionProvider), 2);
    EXPECT_EQ(table.RegisterSessionProvider(m_Instance, nullptr), 2);
    EXPECT_EQ(table.RegisterSessionProvider(m_Instance, &missing), 2);
    EXPECT_EQ(m_Instance->GetProvider().GetTrackingState(m_Instance, nullptr), 0);
    // The 0 above proves little, because SessionState would answer 0 as well. The changed function
    // pointer shows that the provider from SetUp was replaced.
    EXPECT_NE(m_Instance->GetProvider().BeginFrame, &SessionBegin);
}

TEST_F(XRSessionTest, OnlyChangedStatesRaiseEventsAndTheCallsFollowTheLists)
{
    ASSERT_EQ(m_Instance->Start(), 0);
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    lists.earlyUpdate.Invoke();
    lists.frameStarted.Invoke();
    EXPECT_EQ(gSessionCalls, (std::vector<std::string>{"begin", "update", "state"}));
    EXPECT_TRUE(gKindEvents.empty()) << "a first 0 is no change";
    // Starting from 0, the states 2, 3 and 2 are changes and the last 2 is a repeat, so four
    // frames give three events.
    for (int32_t state : {2, 3, 2, 2})
    {
        gSessionState = state;
        lists.frameStarted.Invoke();
    }
    EXPECT_EQ(StatesOfEvents(), (std::vector<int32_t>{2, 3, 2}));

    gSessionCalls.clear();
    lists.pauseChanged.Invoke(true);
    lists.pauseChanged.Invoke(false);
    EXPECT_EQ(gSessionCalls, (std::vector<std::string>{"pause", "resume"}));

    // Stopped: none of the three lists reaches the provider; the state survives a restart.
    m_Instance->Stop();
    // Cleared after Stop, so only calls that come through the lists are counted.
    gSessionCalls.clear();
    lists.earlyUpdate.Invoke();
    lists.frameStarted.Invoke();
    lists.pauseChanged.Invoke(true);
    lists.pauseChanged.Invoke(false);
    EXPECT_TRUE(gSessionCalls.empty());
    ASSERT_EQ(m_Instance->Start(), 0);
    lists.frameStarted.Invoke();
    // The provider still answers 2. If the restart had reset the stored state to 0, this frame
    // would raise a fourth event.
    EXPECT_EQ(gKindEvents.size(), 3u);
    EXPECT_EQ(m_Instance->GetTrackingState(), 2);
}

// What the lifecycle's Stop finds on the session's three lists.
uint32_t gListedAtStop = 99;
void CountListedAtStop(void*, void*)
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    gListedAtStop = lists.pauseChanged.GetCount() + lists.frameStarted.GetCount() + lists.earlyUpdate.GetCount();
}

TEST_F(XRSessionTest, StopTakesTheSessionOffItsThreeListsBeforeTheProvidersStop)
{
    XRFrameCallbacks& lists = GetXRFrameCallbacks();
    // Other code may be on these lists too, so the test works with differences from this count.
    const uint32_t before = lists.pauseChanged.GetCount() + lists.frameStarted.GetCount() + lists.earlyUpdate.GetCount();
    // A copy of the starting lifecycle with its Stop exchanged for the counting function, set
    // before Start.
    QuarnLifecycleProvider lifecycle = kStartingProvider;
    lifecycle.Stop = &CountListedAtStop;
    m_Descriptor.SetLifecycleProvider(lifecycle);
    ASSERT_EQ(m_Instance->Start(), 0);
    // Shows that the session did join the lists. Without this the final check would pass for a
    // session that never registered.
    EXPECT_EQ(lists.pauseChanged.GetCount() + lists.frameStarted.GetCount() + lists.earlyUpdate.GetCount(), before + 3);
    m_Instance->Stop();
    // The count was taken inside the provider's Stop, and it is already back to the starting
    // value. No frame callback can therefore reach a session whose provider is stopping.
    EXPECT_EQ(gListedAtStop, before);
}
} // namespace
} // namespace XRTests
