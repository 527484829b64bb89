// The script methods of playable behaviour objects as the playable runtime
// finds and raises them: one table per class, the base's empty methods never
// counted, tables of a cleared cache never used, and the order, arguments
// and frame information of each raise.
#include <string>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Director/ScriptCallbackCache.h"
#include "Runtime/Director/ScriptPlayableCallbacks.h"
#include "managed/CoreModule/CorePlayables.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Runtime/Export/ExportTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ExportTests
{
using QuarnEngine::Playables::Playable;
using QuarnEngine::Playables::PlayableBehaviour;
using QuarnEngine::Playables::ScriptFrameInfo;

// Every callback a script may implement, recorded as "<tag> <method>"; the
// frame information and player data of the last call are kept.
struct RecordingBehaviour : PlayableBehaviour
{
    // Static so that a test can read the last call without knowing which object received it. Each
    // call that takes frame information overwrites it, so read it before raising anything further.
    static ScriptFrameInfo s_LastFrame;
    // Written by ProcessFrame alone; other callbacks leave the previous value in place.
    static KavexObject* s_LastPlayerData;
    static Playable s_LastPlayable;

    int32_t m_Tag;
    // Makes PrepareFrame raise an exception after it has recorded its call.
    bool m_Throws;

    // With tag 1, OnGraphStart is stored as "1 OnGraphStart". The shared list gExportCalls keeps
    // the order across several objects.
    void Record(const char* method, Playable playable)
    {
        s_LastPlayable = playable;
        gExportCalls.push_back(std::to_string(m_Tag) + " " + method);
    }
    void RecordFrame(const char* method, Playable playable, const ScriptFrameInfo& frame)
    {
        s_LastFrame = frame;
        Record(method, playable);
    }
    void PrepareData(Playable p, ScriptFrameInfo f) { RecordFrame("PrepareData", p, f); }
    void PrepareFrame(Playable p, ScriptFrameInfo f)
    {
        // Recorded before the exception, so a throwing call still shows in the list.
        RecordFrame("PrepareFrame", p, f);
        if (m_Throws)
            Scripting::RaiseArgumentException("thrown by a behaviour");
    }
    void ProcessFrame(Playable p, ScriptFrameInfo f, KavexObject* playerData)
    {
        s_LastPlayerData = playerData;
        RecordFrame("ProcessFrame", p, f);
    }
    void OnPlayableDestroy(Playable p) { Record("OnPlayableDestroy", p); }
    void OnPlayableCreate(Playable p) { Record("OnPlayableCreate", p); }
    void OnBehaviourDelay(Playable p, ScriptFrameInfo f) { RecordFrame("OnBehaviourDelay", p, f); }
    void OnBehaviourPlay(Playable p, ScriptFrameInfo f) { RecordFrame("OnBehaviourPlay", p, f); }
    void OnBehaviourPause(Playable p, ScriptFrameInfo f) { RecordFrame("OnBehaviourPause", p, f); }
    void OnGraphStart(Playable p) { Record("OnGraphStart", p); }
    void OnGraphStop(Playable p) { Record("OnGraphStop", p); }
};
ScriptFrameInfo RecordingBehaviour::s_LastFrame{};
KavexObject* RecordingBehaviour::s_LastPlayerData = nullptr;
Playable RecordingBehaviour::s_LastPlayable{};

// Implements one callback and leaves the rest to the engine's base, so its table should hold a
// single entry.
struct ProcessOnlyBehaviour : PlayableBehaviour
{
    void ProcessFrame(Playable, ScriptFrameInfo, KavexObject*) { gExportCalls.push_back("process only"); }
};
// Stands between the engine's base and InheritsStart, to show that a method inherited from a
// script class counts while one from PlayableBehaviour does not.
struct StartingBase : PlayableBehaviour
{
    void OnGraphStart(Playable) { gExportCalls.push_back("inherited start"); }
};
struct InheritsStart : StartingBase {};
struct SilentBehaviour : PlayableBehaviour {};
} // namespace ExportTests

// The class name given here is the one tests pass to ExportTestClass and Scripted.
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "RecordingBehaviour", ExportTests::RecordingBehaviour,
         QuarnEngine::Playables::PlayableBehaviour)
    kx.Field("m_Tag", &Self::m_Tag);
    kx.Field("m_Throws", &Self::m_Throws);
    // A callback has to be listed to be found by the runtime; the C++ member alone is not enough.
    // All ten are listed so that a test sees every raise, including any it did not expect.
    KX_METHOD(PrepareData)
    KX_METHOD(PrepareFrame)
    KX_METHOD(ProcessFrame)
    KX_METHOD(OnPlayableDestroy)
    KX_METHOD(OnPlayableCreate)
    KX_METHOD(OnBehaviourDelay)
    KX_METHOD(OnBehaviourPlay)
    KX_METHOD(OnBehaviourPause)
    KX_METHOD(OnGraphStart)
    KX_METHOD(OnGraphStop)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "ProcessOnlyBehaviour", ExportTests::ProcessOnlyBehaviour,
         QuarnEngine::Playables::PlayableBehaviour)
    KX_METHOD(ProcessFrame)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "StartingBase", ExportTests::StartingBase, QuarnEngine::Playables::PlayableBehaviour)
    KX_METHOD(OnGraphStart)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "InheritsStart", ExportTests::InheritsStart, ExportTests::StartingBase)
KX_END()
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "SilentBehaviour", ExportTests::SilentBehaviour,
         QuarnEngine::Playables::PlayableBehaviour)
KX_END()

namespace ExportTests
{
namespace
{
class ScriptPlayableCallbacksTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // Classes of earlier tests may sit at the same addresses.
        GetDirectorManager().ClearScriptCallbackCache();
    }

    ::Playable* Scripted(TestPlayableGraph& graph, const char* className, int32_t tag = 0)
    {
        ::Playable* playable = graph->CreatePlayable<::Playable>(kPlayableDataAny);
        // The class decides which callbacks the playable gets; the native side is a plain Playable
        // in every case.
        KavexClass* klass = ExportTestClass(className);
        KavexObject* behaviour = KavexObjectNew(klass);
        // Only RecordingBehaviour has the tag field. Writing it through this cast on another class
        // would write outside that object's own fields.
        if (klass == ExportTestClass("RecordingBehaviour"))
            static_cast<RecordingBehaviour*>(behaviour)->m_Tag = tag;
        // The playable holds the object strongly, as nothing else keeps it reachable for the
        // garbage collector once this function returns.
        playable->m_BehaviourObject.AcquireStrong(behaviour);
        return playable;
    }
    // The cast is unchecked: use it only for playables made with "RecordingBehaviour".
    static RecordingBehaviour& Recording(::Playable& playable)
    {
        return *static_cast<RecordingBehaviour*>(static_cast<KavexObject*>(playable.m_BehaviourObject.Resolve()));
    }
    // GetCallbackIndex performs the lookup if it has not happened yet, so the table can be asked
    // for at any time. An index of -1 leads to the empty table.
    static const ScriptCallbackTable& TableOf(::Playable& playable)
    {
        return GetDirectorManager().GetScriptCallbacks().GetCallbackTable(GetCallbackIndex(playable));
    }
    // Swapping empties the shared list, so each check sees just the calls made since the previous
    // one.
    static std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(gExportCalls);
        return calls;
    }
};

using Calls = std::vector<std::string>;

// Records the field data and time it is evaluated with, among the script calls.
class RecordingFieldEvaluator : public IAnimatedPropertyEvaluator
{
public:
    // Writes to the same list as the script callbacks, which lets a test check its place among
    // them.
    void Evaluate(void* data, float time) override
    {
        m_Data = data;
        gExportCalls.push_back("fields " + std::to_string(time));
    }
    void* m_Data = nullptr;
};

// The animation module as the playable's clean-up reaches it.
class EvaluatorReleasingAnimation : public IKinoraAnimation
{
public:
    void RegisterCustomBinding(const Type*, int32_t, IAnimationBinding*) override {}
    // Takes the pointer by reference so that the owner's copy is null after the delete and cannot
    // be released twice.
    void DestroyPropertyEvaluator(IAnimatedPropertyEvaluator*& evaluator) override
    {
        delete evaluator;
        evaluator = nullptr;
        ++m_Destroyed;
    }
    int m_Destroyed = 0;
};

// An index packs two values: the generation of the cache in the low two bits and the table's place
// above them. The value 0 means no lookup was made and -1 means the class implements nothing, so a
// real table has an index above 0.
TEST_F(ScriptPlayableCallbacksTest, TablesHoldOnlyWhatTheClassOrAnIntermediateBaseImplements)
{
    TestPlayableGraph graph;
    ::Playable* processOnly = Scripted(graph, "ProcessOnlyBehaviour");
    EXPECT_FALSE(processOnly->IsJobEligible());
    const int16_t index = GetCallbackIndex(*processOnly);
    ASSERT_GT(index, 0);
    EXPECT_EQ(index & 3, GetDirectorManager().GetScriptCallbackGeneration());
    const ScriptCallbackTable& table = TableOf(*processOnly);
    for (int32_t i = 0; i < kScriptPlayableCallbackCount; ++i)
        EXPECT_EQ(table.methods[i] != nullptr, i == kScriptProcessFrame) << kScriptPlayableCallbackNames[i];

    // Another playable of the class shares the table; another class gets the next one.
    EXPECT_EQ(GetCallbackIndex(*Scripted(graph, "ProcessOnlyBehaviour")), index);
    ::Playable* inherits = Scripted(graph, "InheritsStart");
    // The next class gets the next place in the same generation. An index of 5, for example, is
    // place 1 in generation 1; the class after it gets 2 << 2 | 1 = 9.
    EXPECT_EQ(GetCallbackIndex(*inherits), ((index >> 2) + 1) << 2 | (index & 3));
    ScriptingMethodPtr start = TableOf(*inherits).methods[kScriptOnGraphStart];
    ASSERT_NE(start, nullptr);
    // The entry points at the method of the intermediate base, since InheritsStart declares none
    // itself.
    EXPECT_EQ(Scripting::GetMethodClass(start), ExportTestClass("StartingBase"));
    EXPECT_EQ(TableOf(*inherits).methods[kScriptOnGraphStop], nullptr);

    // The base's own empty methods are never found: -1, the empty table.
    ::Playable* base = graph->CreatePlayable<::Playable>(kPlayableDataAny);
    base->m_BehaviourObject.AcquireStrong(KavexObjectNew(CoreModuleClass("PlayableBehaviour", "QuarnEngine.Playables")));
    for (::Playable* none : {base, Scripted(graph, "SilentBehaviour")})
    {
        EXPECT_EQ(GetCallbackIndex(*none), -1);
        for (ScriptingMethodPtr method : TableOf(*none).methods)
            EXPECT_EQ(method, nullptr);
    }
    // Without a behaviour object nothing is looked up or kept.
    ::Playable* plain = graph->CreatePlayable<::Playable>(kPlayableDataAny);
    // Stays 0 rather than -1, so a behaviour object given later can still be looked up.
    EXPECT_EQ(GetCallbackIndex(*plain), 0);
    EXPECT_EQ(plain->m_CallbackIndex, 0);
    // With no script to call, the playable may be prepared on a job; the ones with a behaviour
    // object above may not.
    EXPECT_TRUE(plain->IsJobEligible());
}

// A playable stores its index, and clearing the cache does not visit playables to reset it. The
// stale index must lead to no call at all, because the table it named may belong to another class
// or be gone.
TEST_F(ScriptPlayableCallbacksTest, AfterTheCacheIsClearedAPlayableLookedUpBeforeGetsNothing)
{
    TestPlayableGraph graph;
    RecordingOutput* output = graph->CreateOutput<RecordingOutput>();
    ::Playable* old = Scripted(graph, "RecordingBehaviour", 1);
    output->SetSourcePlayable(old);
    const int16_t index = GetCallbackIndex(*old);
    ASSERT_GT(index, 0);
    GetDirectorManager().ClearScriptCallbackCache();
    // Confirms the stale index is still there, so the silence that follows comes from the check at
    // the raise and not from a reset.
    EXPECT_EQ(old->m_CallbackIndex, index);
    graph->Evaluate(0, 0, 0.1);
    EXPECT_EQ(TakeCalls(), Calls{});

    // A playable looked up after the clear is called as usual.
    ::Playable* fresh = Scripted(graph, "RecordingBehaviour", 2);
    EXPECT_EQ(GetCallbackIndex(*fresh) & 3, GetDirectorManager().GetScriptCallbackGeneration());
    output->SetSourcePlayable(fresh);
    graph->Evaluate(0, 0, 0.1);
    // A first evaluation starts the graph by itself, without Play: start and play are raised ahead
    // of the first PrepareFrame.
    EXPECT_EQ(TakeCalls(), (Calls{"2 OnGraphStart", "2 OnBehaviourPlay", "2 PrepareFrame"}));
}

// A playable is prepared before its inputs, and the inputs go by index. The class without
// PrepareFrame adds nothing to the list, and the exception from tag 1 is logged without keeping
// tag 3 from its turn.
TEST_F(ScriptPlayableCallbacksTest, PrepareFrameRunsInOrderPastClassesWithoutItAndPastExceptions)
{
    TestPlayableGraph graph;
    RecordingOutput* output = graph->CreateOutput<RecordingOutput>();
    ::Playable* root = Scripted(graph, "RecordingBehaviour", 1);
    ::Playable* processOnly = Scripted(graph, "ProcessOnlyBehaviour");
    ::Playable* last = Scripted(graph, "RecordingBehaviour", 3);
    Recording(*root).m_Throws = true;
    ASSERT_TRUE(::Playable::Connect(processOnly, 0, root, -1));
    ASSERT_TRUE(::Playable::Connect(last, 0, root, -1));
    // Input 1 is `last`; input 0 is the process-only playable, connected first.
    root->SetInputWeight(1, 0.25f);
    output->SetSourcePlayable(root);
    ScopedLogCapture log;
    graph->Evaluate(0, 0, 0.1);
    EXPECT_EQ(TakeCalls(), (Calls{"1 OnGraphStart", "1 OnBehaviourPlay", "1 PrepareFrame", "3 OnGraphStart", "3 OnBehaviourPlay",
                                  "3 PrepareFrame"}));
    EXPECT_EQ(log.CountContaining("thrown by a behaviour"), 1u);

    // The frame information of the last input's PrepareFrame.
    const ScriptFrameInfo& frame = RecordingBehaviour::s_LastFrame;
    // The graph's counter has already moved on when Evaluate returns, so the frame just played is
    // one less.
    EXPECT_EQ(frame.m_FrameID, graph->GetFrameID() - 1);
    EXPECT_DOUBLE_EQ(frame.m_DeltaTime, 0.1);
    EXPECT_FLOAT_EQ(frame.m_Weight, 0.25f);
    // The effective weight includes the weights on the way down from the output. The root counts
    // in full, so 1 x 0.25 leaves the input's own weight.
    EXPECT_FLOAT_EQ(frame.m_EffectiveWeight, 0.25f);
    // Compared for equality, so a delay or set-time flag would fail too. The manual flag is there
    // because the test calls Evaluate itself.
    EXPECT_EQ(frame.m_Flags, kScriptFrameManualEvaluation | kScriptFramePlaying);
    const HPlayableOutput outputHandle = output->GetHandle();
    EXPECT_EQ(frame.m_Output.m_Handle, outputHandle.m_Node);
    EXPECT_EQ(frame.m_Output.m_Version, outputHandle.m_Version);
    const HPlayable lastHandle = last->GetHandle();
    EXPECT_EQ(RecordingBehaviour::s_LastPlayable.m_Handle.m_Handle, lastHandle.m_Node);
    EXPECT_EQ(RecordingBehaviour::s_LastPlayable.m_Handle.m_Version, lastHandle.m_Version);

    // ProcessFrame takes the frame information's delta time and player data.
    KavexObject* playerData = KavexObjectNew(ExportTestClass("SilentBehaviour"));
    // The frame ID 7, the delta 0.5 and the player data should arrive unchanged. No output is
    // given, so the script should see a null output handle.
    PlayableFrameInfo info{7, 0.5, 0, 0, playerData, 1.0f, 1.0f, 0.0, 1.0f, kPlayablePlaying, 1.0f, kPlayablePlaying, 0, 0, nullptr};
    processOnly->ProcessFrame(nullptr, info);
    last->ProcessFrame(nullptr, info);
    EXPECT_EQ(TakeCalls(), (Calls{"process only", "3 ProcessFrame"}));
    // Only `last` stores player data, so this value went through its call and not through the
    // process-only one.
    EXPECT_EQ(RecordingBehaviour::s_LastPlayerData, playerData);
    EXPECT_EQ(RecordingBehaviour::s_LastFrame.m_FrameID, 7u);
    EXPECT_DOUBLE_EQ(RecordingBehaviour::s_LastFrame.m_DeltaTime, 0.5);
    EXPECT_EQ(RecordingBehaviour::s_LastFrame.m_Output.m_Handle, nullptr);
}

// Start and stop come in pairs: a stop is raised only for a playable that was started. Destruction
// must respect this too, giving a started playable its stop before OnPlayableDestroy and a stopped
// one only the destroy.
TEST_F(ScriptPlayableCallbacksTest, EachPlayRaisesGraphStartAndEachStopGraphStopOnce)
{
    TestPlayableGraph graph;
    RecordingOutput* output = graph->CreateOutput<RecordingOutput>();
    ::Playable* playable = Scripted(graph, "RecordingBehaviour", 1);
    output->SetSourcePlayable(playable);
    DirectorManager& manager = GetDirectorManager();
    // The second round shows that a stop makes the playable ready to be started again.
    for (int round = 0; round < 2; ++round)
    {
        graph->Play();
        // The manager's commands are drained after Play and again after Stop, so each takes effect
        // before the next is requested. No frame is evaluated, hence no PrepareFrame in the list.
        manager.DrainCommands();
        graph->Stop();
        manager.DrainCommands();
        EXPECT_EQ(TakeCalls(), (Calls{"1 OnGraphStart", "1 OnBehaviourPlay", "1 OnBehaviourPause", "1 OnGraphStop"})) << round;
    }
    // Destroyed while stopped: no second stop.
    graph->DestroyPlayable(playable->GetHandle());
    graph->DeletePendingPlayables();
    EXPECT_EQ(TakeCalls(), Calls{"1 OnPlayableDestroy"});

    // Destroyed while started: the stop first.
    ::Playable* started = Scripted(graph, "RecordingBehaviour", 2);
    output->SetSourcePlayable(started);
    // A delta of 0 is enough to start the playable; the calls this raises are dropped so that only
    // those of the destruction remain.
    graph->Evaluate(0, 0, 0.0);
    TakeCalls();
    graph->DestroyPlayable(started->GetHandle());
    graph->DeletePendingPlayables();
    EXPECT_EQ(TakeCalls(), (Calls{"2 OnGraphStop", "2 OnPlayableDestroy"}));
}

// The delay shrinks by each delta: 0.5, 0.3, 0.1. At 0.3 it is still above the lead time of 0.25,
// so only OnBehaviourDelay is raised; at 0.1 PrepareData follows. The third delta of 0.2 uses up
// the last 0.1 and plays the other 0.1.
TEST_F(ScriptPlayableCallbacksTest, ADelayedPlayablePreparesItsDataOnceTheDelayIsWithinItsLeadTime)
{
    TestPlayableGraph graph;
    RecordingOutput* output = graph->CreateOutput<RecordingOutput>();
    ::Playable* playable = Scripted(graph, "RecordingBehaviour", 1);
    playable->m_Delay = 0.5;
    playable->m_LeadTime = 0.25f;
    output->SetSourcePlayable(playable);
    graph->Evaluate(0, 0, 0.2); // 0.3 left
    EXPECT_EQ(TakeCalls(), (Calls{"1 OnGraphStart", "1 OnBehaviourDelay"}));
    // Its time has not advanced yet: it counts as set.
    EXPECT_EQ(RecordingBehaviour::s_LastFrame.m_Flags, kScriptFrameManualEvaluation | kScriptFrameTimeSet | kScriptFrameDelayed);
    EXPECT_DOUBLE_EQ(RecordingBehaviour::s_LastFrame.m_DeltaTime, 0.0);
    graph->Evaluate(0, 0, 0.2); // 0.1 left
    EXPECT_EQ(TakeCalls(), Calls{"1 PrepareData"});
    EXPECT_DOUBLE_EQ(RecordingBehaviour::s_LastFrame.m_DeltaTime, 0.0);
    EXPECT_EQ(RecordingBehaviour::s_LastFrame.m_Flags & kScriptFrameDelayed, kScriptFrameDelayed);
    graph->Evaluate(0, 0, 0.2); // runs out: 0.1 of the frame played
    EXPECT_EQ(TakeCalls(), (Calls{"1 OnBehaviourPlay", "1 PrepareFrame"}));
    // Compared with a tolerance because taking 0.2 from 0.5 repeatedly is not exact in binary
    // floating point.
    EXPECT_NEAR(RecordingBehaviour::s_LastFrame.m_DeltaTime, 0.1, 1e-9);
}
TEST_F(ScriptPlayableCallbacksTest, AnimatedFieldsAreWrittenForTheLocalTimeBeforePrepareFrame)
{
    // Lives outside the inner block so that it outlasts the graph, whose clean-up calls into it.
    EvaluatorReleasingAnimation animation;
    IKinoraAnimation* const previous = GetKinoraAnimation();
    SetKinoraAnimation(&animation);
    {
        TestPlayableGraph graph;
        RecordingOutput* output = graph->CreateOutput<RecordingOutput>();
        ::Playable* playable = Scripted(graph, "RecordingBehaviour", 1);
        auto* fields = new RecordingFieldEvaluator;
        // Hands the evaluator over to the playable; the module deletes it when the playable goes,
        // so `fields` must not be read after the destruction below.
        playable->SetAnimatedFields(fields);
        playable->m_LocalTime = 0.25;
        output->SetSourcePlayable(playable);
        graph->Evaluate(0, 0, 0.5);
        // 0.25 + 0.5 = 0.75: the fields are evaluated at the time after the advance, and before
        // PrepareFrame so that the script reads values of the current frame.
        EXPECT_EQ(TakeCalls(), (Calls{"1 OnGraphStart", "1 OnBehaviourPlay", "fields " + std::to_string(0.75f), "1 PrepareFrame"}));
        // The evaluator gets the address of the object's first field, past the object header, and
        // not the object itself.
        EXPECT_EQ(fields->m_Data, reinterpret_cast<char*>(playable->m_BehaviourObject.Resolve()) + kKavexObjectHeaderSize);

        // Gone with the playable, through the module.
        graph->DestroyPlayable(playable->GetHandle());
        graph->DeletePendingPlayables();
        EXPECT_EQ(animation.m_Destroyed, 1);
    }
    // The global would otherwise keep pointing at a local object that ends with this test.
    SetKinoraAnimation(previous);
}
} // namespace
} // namespace ExportTests
