// The gesture kind: the queue's limit, payloads, pushes while stopped, during
// the pump and from several threads, and the provider rule.
#include <thread>
#include "Modules/XR/Subsystems/Gesture/XRGestureSubsystem.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "tests/Modules/XR/XRKindTestSupport.h"

namespace XRTests
{
namespace
{
// These tests push gestures through the plug-in function table into the instance's queue and drain
// it by invoking earlyUpdateLate, which raises one recorded event per known gesture and calls the
// provider's Update. SetUp registers a provider that counts those calls and then starts the
// instance, so a test begins with a running subsystem. A payload's first byte usually serves as a
// tag that shows which push an event came from.
int gGestureUpdates = 0;
void CountGestureUpdate(void*, void*)
{
    ++gGestureUpdates;
}

class XRGestureTest : public XRKindTest<XRGestureSubsystemDescriptor, XRGestureSubsystem>
{
protected:
    void SetUp() override
    {
        XRKindTest::SetUp();
        gGestureUpdates = 0;
        m_Table = &KindTable<IQuarnXRGesture>(kXRGestureSubsystemGUID);
        // Four of the five functions are null and registration still succeeds, so a gesture
        // provider may be partial. Update is the last member.
        const QuarnXRGestureProvider provider{nullptr, nullptr, nullptr, nullptr, &CountGestureUpdate};
        ASSERT_EQ(m_Table->RegisterGestureProvider(m_Instance, &provider), 0);
        ASSERT_EQ(m_Instance->Start(), 0);
    }
    static NativeGestureTappedEvent Tap(uint8_t value)
    {
        NativeGestureTappedEvent tap;
        // Every byte gets the same value, so reading payload byte 0 is enough to identify the tap.
        std::memset(tap.bytes, value, sizeof(tap.bytes));
        return tap;
    }
    const IQuarnXRGesture* m_Table = nullptr;
};

TEST_F(XRGestureTest, FortyNinePushesBetweenPumpsDeliverTheFirst48InOrder)
{
    for (int i = 0; i < 49; ++i)
    {
        const NativeGestureTappedEvent tap = Tap(static_cast<uint8_t>(i));
        // The 49th push also returns 0, so a caller cannot tell from the result that the queue was
        // full.
        EXPECT_EQ(m_Table->PushTappedEvent(m_Instance, &tap), 0) << i;
    }
    GetXRFrameCallbacks().earlyUpdateLate.Invoke();
    ASSERT_EQ(gKindEvents.size(), 48u);
    // Payloads 0 to 47 arrive, which means the newest gesture is dropped at the limit and not the
    // oldest.
    for (size_t i = 0; i < 48; ++i)
        EXPECT_EQ(gKindEvents[i].payloads[0][0], i);
    EXPECT_EQ(gKindEvents[0].method, "InvokeTappedChanged");
    // Update runs once for the pump, not once for each of the 48 events.
    EXPECT_EQ(gGestureUpdates, 1);
}

TEST_F(XRGestureTest, EachTypeReachesItsMethodWithItsPayloadAndUnknownCodesAreSkipped)
{
    NativeGestureNavigationEvent navigation;
    // The bytes run from 1 to 72, all different, so a shifted or shortened copy would fail the
    // comparison below.
    for (size_t i = 0; i < sizeof(navigation.bytes); ++i)
        navigation.bytes[i] = static_cast<uint8_t>(i + 1);
    const NativeGestureHoldEvent hold{};
    const NativeGestureManipulationEvent manipulation{};
    const NativeGestureRecognitionEvent recognition{};
    m_Table->PushHoldEvent(m_Instance, &hold);
    m_Table->PushManipulationEvent(m_Instance, &manipulation);
    // Pushing directly allows a type code that matches no event method. It sits in the middle of
    // the queue to prove that skipping it does not hold back the navigation and recognition events
    // behind it.
    m_Instance->Push(3, &hold, sizeof(hold));
    m_Table->PushNavigationEvent(m_Instance, &navigation);
    m_Table->PushRecognitionEvent(m_Instance, &recognition);
    const NativeGestureTappedEvent tap = Tap(0);
    EXPECT_EQ(m_Table->PushTappedEvent(nullptr, &tap), 2);
    EXPECT_EQ(m_Table->PushTappedEvent(m_Instance, nullptr), 2);
    EXPECT_EQ(m_Table->PushNavigationEvent(m_Instance, nullptr), 2);
    GetXRFrameCallbacks().earlyUpdateLate.Invoke();
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"InvokeHoldChanged", "InvokeManipulationChanged", "InvokeNavigationChanged",
                                                      "InvokeRecognitionChanged"}));
    ASSERT_EQ(gKindEvents[2].payloads[0].size(), 72u);
    EXPECT_EQ(std::memcmp(gKindEvents[2].payloads[0].data(), navigation.bytes, 72), 0);
}

TEST_F(XRGestureTest, PushesWhileStoppedWaitForTheNextStartAndAfterUpdate)
{
    m_Instance->Stop();
    const NativeGestureTappedEvent tap = Tap(5);
    m_Table->PushTappedEvent(m_Instance, &tap);
    // While stopped, the pump neither drains the queue nor calls Update, and the tap is still
    // there after Start.
    GetXRFrameCallbacks().earlyUpdateLate.Invoke();
    EXPECT_TRUE(gKindEvents.empty());
    EXPECT_EQ(gGestureUpdates, 0);
    ASSERT_EQ(m_Instance->Start(), 0);
    GetXRFrameCallbacks().earlyUpdateLate.Invoke();
    ASSERT_EQ(gKindEvents.size(), 1u);
    EXPECT_EQ(gGestureUpdates, 1);
}

// The recorder is installed as a plain function pointer and cannot capture the fixture, so the
// instance and table reach it through these globals. They must be set before the pump.
XRGestureSubsystem* gPushAgainFrom = nullptr;
const IQuarnXRGesture* gPushAgainTable = nullptr;
void PushAgainOnFirst(XRSubsystem& instance, const char* method, const XRKindEventArgument* arguments, size_t count)
{
    RecordKindEvent(instance, method, arguments, count);
    // The event is recorded first, so the size is 1 only for the first event. The pushed hold
    // makes it 2 and pushes nothing more; without this check each event would queue another.
    if (gKindEvents.size() == 1)
    {
        const NativeGestureHoldEvent hold{};
        gPushAgainTable->PushHoldEvent(gPushAgainFrom, &hold);
    }
}

TEST_F(XRGestureTest, AGesturePushedDuringThePumpArrivesInThatPump)
{
    gPushAgainFrom = m_Instance;
    gPushAgainTable = m_Table;
    SetXRKindEventRecorderForTests(&PushAgainOnFirst);
    const NativeGestureTappedEvent tap = Tap(1);
    m_Table->PushTappedEvent(m_Instance, &tap);
    // A single pump has to return both events, so the queue is read again after each event is
    // raised.
    GetXRFrameCallbacks().earlyUpdateLate.Invoke();
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"InvokeTappedChanged", "InvokeHoldChanged"}));
}

TEST_F(XRGestureTest, FourThreadsPushingBetweenPumpsLoseNothingBelowTheLimit)
{
    std::vector<std::thread> threads;
    for (uint8_t t = 0; t < 4; ++t)
    {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 12; ++i)
            {
                const NativeGestureTappedEvent tap = Tap(t);
                m_Table->PushTappedEvent(m_Instance, &tap);
            }
        });
    }
    // Joining before the pump means all 4 x 12 = 48 taps are queued, exactly the limit, so one
    // lost push would show in the count.
    for (std::thread& thread : threads)
        thread.join();
    GetXRFrameCallbacks().earlyUpdateLate.Invoke();
    ASSERT_EQ(gKindEvents.size(), 48u);
    int perThread[4] = {};
    // Byte 0 is the pushing thread's number, 0 to 3, and so indexes the tally directly.
    for (const RecordedKindEvent& event : gKindEvents)
        ++perThread[event.payloads[0][0]];
    for (int count : perThread)
        EXPECT_EQ(count, 12);
}

TEST_F(XRGestureTest, TheCopyRuleKeepsGivenFunctionsAndRefusesNulls)
{
    const QuarnXRGestureProvider empty{};
    EXPECT_EQ(m_Table->RegisterGestureProvider(nullptr, &empty), 2);
    EXPECT_EQ(m_Table->RegisterGestureProvider(m_Instance, nullptr), 2);
    EXPECT_EQ(m_Table->RegisterGestureProvider(m_Instance, &empty), 0);
    // Registering an all-null table succeeds but overwrites nothing: the Update given in SetUp
    // stays. The first function was never supplied, and calling it still works and answers 0.
    EXPECT_EQ(m_Instance->GetProvider().Update, &CountGestureUpdate);
    EXPECT_EQ(m_Instance->GetProvider().FirstFunction(m_Instance, nullptr), 0);
}
} // namespace
} // namespace XRTests
