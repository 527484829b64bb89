// The canvas update registry's frame: queues as sets, the clean step, the
// depth order of the layout phases, the clipping pass between the passes,
// and calls that throw or register while a pass runs.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/CanvasUpdateRegistry.h"
#include "managed/ui/core/ClipperRegistry.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/ui/UITestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;
using UI::CanvasUpdateRegistry;

// A queued element that logs "rebuild T P", "layout-complete T",
// "graphic-complete T"; it may throw, be destroyed, or register and
// unregister others while it rebuilds.
struct RebuildProbe : KavexObject
{
    KavexString* m_Tag;
    // Null unless Probe was given an owner. The registry sorts by it and names it as the context
    // of logged exceptions.
    QuarnEngine::Transform* m_Transform;
    // A plain flag, so a test can make an element count as destroyed without destroying an object.
    bool m_Destroyed;
    int32_t m_ThrowInPhase; // -1: never
    // Applies to both completion calls, layout and graphic.
    bool m_ThrowOnComplete;
    RebuildProbe* m_LayoutToAdd;  // registered for layout in phase 0
    RebuildProbe* m_GraphicToAdd; // tried for graphics in phase 3
    RebuildProbe* m_ToUnregister; // unregistered in phase 1
    // Result of the attempt made in phase 3; it also stays false when no attempt was made.
    bool m_GraphicAdded;

    void Rebuild(QuarnEngine::UI::CanvasUpdate phase);
    QuarnEngine::Transform* get_transform() { return m_Transform; }
    void LayoutComplete();
    void GraphicUpdateComplete();
    bool IsDestroyed() { return m_Destroyed; }
};

// A UI behaviour queued as an element; it logs its rebuilds and completions.
struct BehaviourElement : UI::UIBehaviour
{
    // The phase is logged as its number, 0 to 2 for layout and 3 to 4 for graphics, in the same
    // form as the probe's entries.
    void Rebuild(UI::CanvasUpdate phase) { UIEventLog().push_back("rebuild behaviour " + std::to_string(int32_t(phase))); }
    QuarnEngine::Transform* get_transform() { return nullptr; }
    void LayoutComplete() { UIEventLog().push_back("layout-complete behaviour"); }
    void GraphicUpdateComplete() { UIEventLog().push_back("graphic-complete behaviour"); }
};

// Logs "clip" when the registry's clipping pass reaches it.
struct ClipProbe : KavexObject
{
    void PerformClipping() { UIEventLog().push_back("clip"); }
};

namespace
{
// Converts the managed tag to a C++ string for the log entries and the exception messages.
std::string ProbeTag(RebuildProbe* probe)
{
    return Scripting::ScriptingStringToCoreString(probe->m_Tag).c_str();
}

void LogProfilerBegin(int32_t type) { UIEventLog().push_back("begin " + std::to_string(type)); }
void LogProfilerEnd(int32_t type) { UIEventLog().push_back("end " + std::to_string(type)); }

// The profiler's native members record nothing; these stand-ins log the bracket.
void RegisterRegistryTestBodies(void*)
{
    // The calls are bound by their full managed name, so these strings must match the class and
    // method exactly or the bracket is missing from the log.
    Scripting::AddInternalCall("QuarnEngine.UISystemProfilerApi::BeginSample", reinterpret_cast<const void*>(&LogProfilerBegin));
    Scripting::AddInternalCall("QuarnEngine.UISystemProfilerApi::EndSample", reinterpret_cast<const void*>(&LogProfilerEnd));
}
StaticInitCleanupEntry gRegistryTestBodiesStaticInit(&RegisterRegistryTestBodies, nullptr, 11);
} // namespace

void RebuildProbe::Rebuild(UI::CanvasUpdate phase)
{
    // Logged before anything can throw, so a failing rebuild still leaves its entry and the event
    // counts stay comparable between probes.
    UIEventLog().push_back("rebuild " + ProbeTag(this) + " " + std::to_string(phase));
    if (phase == UI::kCanvasUpdatePreLayout && m_LayoutToAdd)
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(reinterpret_cast<UI::ICanvasElement*>(m_LayoutToAdd));
    if (phase == UI::kCanvasUpdateLayout && m_ToUnregister)
        CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(reinterpret_cast<UI::ICanvasElement*>(m_ToUnregister));
    // Uses the variant that returns a bool, because the refusal itself is what the test checks.
    if (phase == UI::kCanvasUpdatePreRender && m_GraphicToAdd)
        m_GraphicAdded = CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(
            reinterpret_cast<UI::ICanvasElement*>(m_GraphicToAdd));
    // Comes last, so a probe that throws has already done its registering. The tag in the message
    // lets a test find the exception in the captured log.
    if (static_cast<int32_t>(phase) == m_ThrowInPhase)
        CorlibRaise("InvalidOperationException", ("rebuild failed " + ProbeTag(this)).c_str());
}

void RebuildProbe::LayoutComplete()
{
    // As in Rebuild, the entry is written before the throw.
    UIEventLog().push_back("layout-complete " + ProbeTag(this));
    if (m_ThrowOnComplete)
        CorlibRaise("InvalidOperationException", ("layout completion failed " + ProbeTag(this)).c_str());
}

void RebuildProbe::GraphicUpdateComplete()
{
    UIEventLog().push_back("graphic-complete " + ProbeTag(this));
    if (m_ThrowOnComplete)
        CorlibRaise("InvalidOperationException", ("graphic completion failed " + ProbeTag(this)).c_str());
}

// The registry is one shared instance, so whatever a test leaves queued or flagged would carry
// over into the next; TearDown puts it back to idle.
class CanvasUpdateRegistryTest : public UITest
{
protected:
    void TearDown() override
    {
        CanvasUpdateRegistry* registry = CanvasUpdateRegistry::get_instance();
        registry->m_LayoutRebuildQueue->Clear();
        registry->m_GraphicRebuildQueue->Clear();
        // A flag left set would make later tests believe a pass is still running, and their
        // registrations would be refused.
        registry->m_PerformingLayoutUpdate = false;
        registry->m_PerformingGraphicUpdate = false;
        // The clipper registry is shared too. Only tests that called AddClipper have something to
        // take out.
        if (m_Clipper)
            UI::ClipperRegistry::Unregister(reinterpret_cast<UI::IClipper*>(m_Clipper));
        // Last, so the registries are emptied while the base fixture's environment is still up.
        UITest::TearDown();
    }

    RebuildProbe* Probe(const char* tag, ::GameObject* owner = nullptr)
    {
        auto* probe = static_cast<RebuildProbe*>(KavexObjectNew(gKavexClassSlot<RebuildProbe>));
        // The handle keeps the probe alive while only C++ locals point to it.
        KavexGCHandleNew(probe, false);
        KavexGCWriteBarrier(&probe->m_Tag, KavexStringNew(tag));
        // New managed objects start zeroed, and 0 is a real phase. Without this line each probe
        // would throw in phase 0.
        probe->m_ThrowInPhase = -1;
        if (owner)
            KavexGCWriteBarrier(&probe->m_Transform, static_cast<QuarnEngine::Transform*>(
                                                         Scripting::ScriptingWrapperFor(owner->GetTransformPtr())));
        return probe;
    }

    // The two C++ types are unrelated, so the cast has to be a reinterpret_cast. It holds because
    // the class registration below declares that RebuildProbe implements the interface.
    static UI::ICanvasElement* Element(RebuildProbe* probe) { return reinterpret_cast<UI::ICanvasElement*>(probe); }

    void AddClipper()
    {
        m_Clipper = static_cast<ClipProbe*>(KavexObjectNew(gKavexClassSlot<ClipProbe>));
        KavexGCHandleNew(m_Clipper, false);
        // Registered twice, and null once, on purpose: the expected logs contain a single "clip",
        // so duplicates and null must add nothing.
        UI::ClipperRegistry::Register(reinterpret_cast<UI::IClipper*>(m_Clipper));
        UI::ClipperRegistry::Register(reinterpret_cast<UI::IClipper*>(m_Clipper));
        UI::ClipperRegistry::Register(nullptr);
    }

    // The events of the probe ("what T ..."), in order.
    static std::vector<std::string> EventsOf(const std::string& tag)
    {
        std::vector<std::string> events;
        for (const std::string& entry : UIEventLog())
        {
            const size_t space = entry.find(' ');
            // The tag must be the whole second word. In "rebuild T 0" the space is at 7, the tag
            // is compared from 8 and a space must follow at 9; in "layout-complete T" the entry
            // ends there instead. Thus "T" does not match "rebuild Tx 0", and "clip", having no
            // space, is skipped.
            if (space != std::string::npos && entry.compare(space + 1, tag.size(), tag) == 0 &&
                (entry.size() == space + 1 + tag.size() || entry[space + 1 + tag.size()] == ' '))
                events.push_back(entry);
        }
        return events;
    }

    // Null until AddClipper runs; TearDown uses that to decide whether to unregister.
    ClipProbe* m_Clipper = nullptr;
};

TEST_F(CanvasUpdateRegistryTest, OneSubscriptionRebuildsEachQueuedElementOncePerPhaseAroundTheClippingPass)
{
    EXPECT_EQ(CanvasUpdateRegistry::get_instance(), CanvasUpdateRegistry::get_instance());
    AddClipper();
    RebuildProbe* a = Probe("A");
    // The layout and graphic queues refuse duplicates separately: the second layout attempt fails,
    // but the first graphic attempt for the same element still succeeds.
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(Element(a)));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(Element(a)));
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(Element(a)));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(Element(a)));

    // Runs the frame through the canvas event and not through PerformUpdate. If the registry had
    // subscribed twice, the whole sequence would appear twice.
    QuarnEngine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"begin 0", "rebuild A 0", "rebuild A 1", "rebuild A 2", "layout-complete A",
                                                      "clip", "rebuild A 3", "rebuild A 4", "graphic-complete A", "end 0"}));
    UIEventLog().clear();
    QuarnEngine::Canvas::SendWillRenderCanvases(); // the queues are empty again
    // The profiler bracket and the clipping pass run even when nothing is queued.
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"begin 0", "clip", "end 0"}));
}

TEST_F(CanvasUpdateRegistryTest, DestroyedElementsLeaveWithTheirCompletionAndNoRebuild)
{
    RebuildProbe* gone = Probe("gone");
    RebuildProbe* kept = Probe("kept");
    for (RebuildProbe* probe : {gone, kept})
    {
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Element(probe));
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Element(probe));
    }
    // Set after queueing, so it is the pass's clean step that has to notice it, not the
    // registration.
    gone->m_Destroyed = true;
    // A behaviour without its engine object answers destroyed by itself.
    auto* behaviour = static_cast<BehaviourElement*>(KavexObjectNew(gKavexClassSlot<BehaviourElement>));
    KavexGCHandleNew(behaviour, false);
    // BehaviourElement has no destroyed flag of its own; the answer comes from its base class.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(reinterpret_cast<UI::ICanvasElement*>(behaviour));
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(reinterpret_cast<UI::ICanvasElement*>(behaviour));
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    // The element sat in both queues, and each one drops it with its own completion call.
    EXPECT_EQ(EventsOf("gone"), (std::vector<std::string>{"layout-complete gone", "graphic-complete gone"}));
    EXPECT_EQ(EventsOf("behaviour"), (std::vector<std::string>{"layout-complete behaviour", "graphic-complete behaviour"}));
    // Three layout rebuilds and a completion, then two graphic rebuilds and a completion: 3 + 1 +
    // 2 + 1 = 7.
    EXPECT_EQ(EventsOf("kept").size(), 7u);
}

TEST_F(CanvasUpdateRegistryTest, DeeperElementsFollowTheirAncestorsInEveryLayoutPhase)
{
    ::GameObject* root = NewObject("root");
    ::GameObject* middle = NewObject("middle", root);
    ::GameObject* leaf = NewObject("leaf", middle);
    // Queued as leaf, root, middle, so neither the queue order nor its reverse gives the expected
    // root, middle, leaf.
    for (RebuildProbe* probe : {Probe("leaf", leaf), Probe("root", root), Probe("middle", middle)})
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Element(probe));
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    std::vector<std::string> expected{"begin 0"};
    // All elements finish one phase before any starts the next, so the phase is the outer loop.
    for (const char* phase : {"0", "1", "2"})
    {
        for (const char* tag : {"root", "middle", "leaf"})
            expected.push_back(std::string("rebuild ") + tag + " " + phase);
    }
    // Completions follow the same depth order. No "clip" comes after them because this test adds
    // no clipper.
    for (const char* tag : {"root", "middle", "leaf"})
        expected.push_back(std::string("layout-complete ") + tag);
    expected.push_back("end 0");
    EXPECT_EQ(UIEventLog(), expected);
}

TEST_F(CanvasUpdateRegistryTest, ThrowingCallsAreLoggedWithTheTransformAndTheNextFrameRunsNormally)
{
    ::GameObject* owner = NewObject("thrower");
    RebuildProbe* thrower = Probe("T", owner);
    thrower->m_ThrowInPhase = UI::kCanvasUpdateLayout;
    thrower->m_ThrowOnComplete = true;
    // Has no transform and does not throw; it shows that one element's failure leaves the others'
    // calls intact.
    RebuildProbe* other = Probe("O");
    for (RebuildProbe* probe : {thrower, other})
    {
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Element(probe));
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Element(probe));
    }
    {
        ScopedLogCapture capture;
        CanvasUpdateRegistry::get_instance()->PerformUpdate();
        EXPECT_EQ(EventsOf("O").size(), 7u);
        // The thrower gets its full seven too: it throws in phase 1, yet phase 2, the completions
        // and the graphic phases still reach it.
        EXPECT_EQ(EventsOf("T").size(), 7u);
        for (const char* text : {"rebuild failed T", "layout completion failed T", "graphic completion failed T"})
        {
            // Exactly once each, as the rebuild throws in a single phase and each completion runs
            // once.
            ASSERT_EQ(capture.CountContaining(text), 1u) << text;
            for (const CapturedLogEntry& entry : capture.Entries())
            {
                if (entry.message.find(text) != std::string::npos)
                {
                    // The log entry points to the owner's transform, whose instance ID differs
                    // from that of the game object itself.
                    EXPECT_EQ(entry.instanceID, owner->GetTransformPtr()->GetInstanceID()) << text;
                }
            }
        }
    }
    // The flags must be lowered although calls inside both passes threw; otherwise later
    // registrations would be refused.
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingGraphics());

    thrower->m_ThrowInPhase = -1;
    thrower->m_ThrowOnComplete = false;
    UIEventLog().clear();
    // A true result also shows that the failed frame emptied the queues, since an element still
    // queued would be turned down.
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(Element(thrower)));
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(Element(thrower)));
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    EXPECT_EQ(EventsOf("T"), (std::vector<std::string>{"rebuild T 0", "rebuild T 1", "rebuild T 2", "layout-complete T", "rebuild T 3",
                                                       "rebuild T 4", "graphic-complete T"}));
}

TEST_F(CanvasUpdateRegistryTest, RegisteringAndUnregisteringWhileAPassRuns)
{
    ::GameObject* root = NewObject("root");
    // At the root, so it sorts before kept, which is one level deeper. The order matters in phase
    // 1, where the host unregisters kept before kept is rebuilt.
    RebuildProbe* host = Probe("host", root);
    RebuildProbe* late = Probe("late");
    RebuildProbe* refused = Probe("refused");
    RebuildProbe* kept = Probe("kept", NewObject("child", root)); // sorted after the host
    KavexGCWriteBarrier(&host->m_LayoutToAdd, late);
    KavexGCWriteBarrier(&host->m_GraphicToAdd, refused);
    KavexGCWriteBarrier(&host->m_ToUnregister, kept);
    // Only host and kept are queued for layout here; late and refused can get in only through the
    // host's own calls.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Element(host));
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(Element(kept));
    // Without a graphic registration the host would not reach phase 3, and refused would not be
    // tried.
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(Element(host));

    ScopedLogCapture capture;
    CanvasUpdateRegistry::get_instance()->PerformUpdate();
    // Joined in phase 0, so rebuilt in the rest of it and in the later layout phases.
    EXPECT_EQ(EventsOf("late"), (std::vector<std::string>{"rebuild late 0", "rebuild late 1", "rebuild late 2", "layout-complete late"}));
    // Unregistering during the layout pass logs and keeps it in the layout
    // queue; the graphic side, idle, completes it at once.
    EXPECT_EQ(EventsOf("kept"), (std::vector<std::string>{"rebuild kept 0", "graphic-complete kept", "rebuild kept 1", "rebuild kept 2",
                                                          "layout-complete kept"}));
    EXPECT_FALSE(host->m_GraphicAdded);
    EXPECT_TRUE(EventsOf("refused").empty());
    // Comes from the attempt to add refused in phase 3. The next message comes from the removal of
    // kept in phase 1; neither text contains the other, so the counts do not mix.
    EXPECT_EQ(capture.CountContaining("inside a graphic rebuild loop"), 1u);
    EXPECT_EQ(capture.CountContaining("inside a rebuild loop"), 1u);

    // Outside the passes: both completions whether queued or not; none is an error.
    UIEventLog().clear();
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(Element(refused));
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"layout-complete refused", "graphic-complete refused"}));
    void* arguments[] = {nullptr};
    KavexObject* exception = nullptr;
    // The method is static, so there is no target object. Going through the runtime turns the
    // managed exception into a value the test can check.
    KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<CanvasUpdateRegistry>, "UnRegisterCanvasElementForRebuild"), nullptr, arguments,
                       &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "NullReferenceException");
}
} // namespace UITests

using namespace UITests;

// Describes the C++ struct to the managed runtime. KavexObjectNew needs the class this sets up,
// and the registry reaches the methods through the interface declared here.
KX_CLASS(kUITestsImage, "UITests", "RebuildProbe", RebuildProbe, KavexObject)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    kx.Implements<UI::ICanvasElement>();
    // The list holds the struct's fields in their declared order; a field added to the struct
    // belongs here as well.
    KX_FIELD(m_Tag)
    KX_FIELD(m_Transform)
    KX_FIELD(m_Destroyed)
    KX_FIELD(m_ThrowInPhase)
    KX_FIELD(m_ThrowOnComplete)
    KX_FIELD(m_LayoutToAdd)
    KX_FIELD(m_GraphicToAdd)
    KX_FIELD(m_ToUnregister)
    KX_FIELD(m_GraphicAdded)
    kx.Method<&Self::Rebuild>("Rebuild", kVirtual);
    // The names must match the interface's members, as the registry's calls are resolved to these
    // virtual methods.
    kx.Method<&Self::get_transform>("get_transform", kVirtual);
    kx.Method<&Self::LayoutComplete>("LayoutComplete", kVirtual);
    kx.Method<&Self::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    kx.Method<&Self::IsDestroyed>("IsDestroyed", kVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "BehaviourElement", BehaviourElement, UI::UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // The interface also has IsDestroyed, which is not registered here because UIBehaviour
    // supplies it.
    kx.Implements<UI::ICanvasElement>();
    kx.Method<&Self::Rebuild>("Rebuild", kVirtual);
    kx.Method<&Self::get_transform>("get_transform", kVirtual);
    kx.Method<&Self::LayoutComplete>("LayoutComplete", kVirtual);
    kx.Method<&Self::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
KX_END()

KX_CLASS(kUITestsImage, "UITests", "ClipProbe", ClipProbe, KavexObject)
    kx.Flags(kKavexClassPublic);
    // Makes the probe a valid argument for ClipperRegistry::Register, whose pass then calls
    // PerformClipping through this interface.
    kx.Implements<UI::IClipper>();
    kx.Method<&Self::PerformClipping>("PerformClipping", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
