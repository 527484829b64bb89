// Notifications pushed onto a playable output and delivered by its graph to
// managed receivers: every pending notification to each receiver in order,
// gone receivers dropped, disabled components skipped and kept, a delivery
// from inside a receiver delivering nothing, and notifications pushed while
// delivering kept for the next delivery.
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Runtime/Export/ExportTestSupport.h"

namespace ExportTests
{
using QuarnEngine::Playables::PlayableHandle;

// Records "<name> <origin version> <notification's tag> <context's tag>".
std::string NotificationLine(const char* name, const PlayableHandle& origin, KavexObject* notification, KavexObject* context);

// The component receiver of the test. Unlike the sink it only records, so its lines show what
// reached it without influencing the delivery, and because it is a behaviour it can be disabled or
// destroyed.
struct NotificationProbe : QuarnEngine::KavexBehaviour
{
    void OnNotify(PlayableHandle origin, KavexObject* notification, KavexObject* context)
    {
        gExportCalls.push_back(NotificationLine("probe", origin, notification, context));
    }
};

// A plain receiver; the first time, it delivers again and pushes one more.
struct NotificationSink : KavexObject
{
    // Non-null arms the sink for a single call. The test sets it just before the first delivery.
    static PlayableOutput* s_Output;
    void OnNotify(PlayableHandle origin, KavexObject* notification, KavexObject* context)
    {
        gExportCalls.push_back(NotificationLine("sink", origin, notification, context));
        if (PlayableOutput* output = s_Output)
        {
            // Cleared before the nested delivery, so neither that delivery nor the sink's next
            // notification can enter this branch again. Only one notification is therefore pushed
            // back, however many the sink receives.
            s_Output = nullptr;
            output->DeliverNotifications();
            // Context and notification trade places, so the one received as "a b" comes back as "b
            // a" and can't be mistaken for a repeat of the original in the second delivery.
            output->PushNotification(HPlayable{static_cast<PlayableNode*>(origin.m_Handle), origin.m_Version}, context, notification);
        }
    }
};
PlayableOutput* NotificationSink::s_Output = nullptr;
} // namespace ExportTests

// Registration makes the receivers reachable by name: ExportTestClass finds the class and
// ManagedMethod finds OnNotify with its three parameters.
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "NotificationProbe", ExportTests::NotificationProbe, QuarnEngine::KavexBehaviour)
    KX_METHOD(OnNotify)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "NotificationSink", ExportTests::NotificationSink, KavexObject)
    KX_METHOD(OnNotify)
KX_END()

namespace ExportTests
{
namespace
{
// An object's position here is its letter: index 0 reads "a", index 3 reads "d". TagName has four
// letters, so the list must not grow beyond four entries.
std::vector<KavexObject*> gNotificationTags;

const char* TagName(KavexObject* object)
{
    static const char* const kNames[] = {"a", "b", "c", "d"};
    for (size_t i = 0; i < gNotificationTags.size(); ++i)
        if (gNotificationTags[i] == object)
            return kNames[i];
    // An object outside the list shows up as "?" in the recorded line, which then fails the
    // comparison instead of being dropped unnoticed.
    return "?";
}
} // namespace

// For example, a sink called with origin version 5 and the third and fourth tags gives "sink 5 c
// d".
std::string NotificationLine(const char* name, const PlayableHandle& origin, KavexObject* notification, KavexObject* context)
{
    return std::string(name) + " " + std::to_string(origin.m_Version) + " " + TagName(notification) + " " + TagName(context);
}

namespace
{
using PlayableNotificationTest = ExportTest;

TEST_F(PlayableNotificationTest, ReceiversGetEveryNotificationInOrderWhileTheyAreThere)
{
    gNotificationTags.clear();
    for (int i = 0; i < 4; ++i)
        gNotificationTags.push_back(KavexObjectNew(ExportTestClass("NotAComponent")));
    TestPlayableGraph graph;
    ::Playable* origin = graph->CreatePlayable<::Playable>(kPlayableDataAny);
    auto* output = graph->CreateOutput<RecordingOutput>(kPlayableDataAny);
    const HPlayable handle = origin->GetHandle();
    output->PushNotification(handle, gNotificationTags[0], gNotificationTags[1]);
    output->PushNotification(handle, gNotificationTags[2], gNotificationTags[3]);
    EXPECT_TRUE(graph->GetFlags() & kPlayableGraphPendingNotifications);

    KavexClass* probeClass = ExportTestClass("NotificationProbe");
    KavexClass* sinkClass = ExportTestClass("NotificationSink");
    GameObject* active = MakeGameObject("Active");
    KavexBehaviour* probe = AddScript(*active, "NotificationProbe");
    GameObject* other = MakeGameObject("Other");
    KavexBehaviour* disabled = AddScript(*other, "NotificationProbe");
    disabled->SetEnabled(false);
    KavexBehaviour* destroyed = AddScript(*other, "NotificationProbe");
    // The wrapper has to be fetched while the component still exists. The receiver added below is
    // then a managed object whose engine object is gone, a different case from the plain null one.
    KavexObject* destroyedWrapper = Wrapper(destroyed);
    DestroySingleObject(destroyed);
    // The sink goes first, so its nested delivery runs before the probe has received anything. Had
    // that delivery reached a receiver, extra lines would appear between "sink a b" and "sink c
    // d".
    output->AddNotificationReceiver(KavexObjectNew(sinkClass), ManagedMethod(sinkClass, "OnNotify", 3));
    output->AddNotificationReceiver(Wrapper(probe), ManagedMethod(probeClass, "OnNotify", 3));
    output->AddNotificationReceiver(Wrapper(disabled), ManagedMethod(probeClass, "OnNotify", 3));
    output->AddNotificationReceiver(destroyedWrapper, ManagedMethod(probeClass, "OnNotify", 3));
    output->AddNotificationReceiver(nullptr, ManagedMethod(probeClass, "OnNotify", 3));
    NotificationSink::s_Output = output;

    graph->DeliverNotifications();
    const std::string version = std::to_string(handle.m_Version);
    // The lines are grouped by receiver, not by notification: the sink gets both notifications
    // before the probe gets its first.
    EXPECT_EQ(gExportCalls, (std::vector<std::string>{"sink " + version + " a b", "sink " + version + " c d", "probe " + version + " a b",
                                                      "probe " + version + " c d"}))
        << "the delivery from inside the sink delivered nothing";
    // Five receivers were added; the destroyed component and the null one are gone, which leaves
    // the sink and two probes.
    EXPECT_EQ(output->GetNotificationReceiverCount(), 3u) << "the disabled probe is kept, the gone ones are dropped";
    ASSERT_EQ(output->GetPendingNotificationCount(), 1u) << "pushed while delivering";
    EXPECT_TRUE(graph->GetFlags() & kPlayableGraphPendingNotifications);

    gExportCalls.clear();
    // Enabling the component is enough to bring it back, without adding it again. One pending
    // notification for three receivers gives three lines, and as the sink is no longer armed,
    // nothing new is left pending afterwards.
    disabled->SetEnabled(true);
    graph->DeliverNotifications();
    EXPECT_EQ(gExportCalls, (std::vector<std::string>{"sink " + version + " b a", "probe " + version + " b a", "probe " + version + " b a"}));
    EXPECT_EQ(output->GetPendingNotificationCount(), 0u);
    EXPECT_FALSE(graph->GetFlags() & kPlayableGraphPendingNotifications);
    gNotificationTags.clear();
}
} // namespace
} // namespace ExportTests
