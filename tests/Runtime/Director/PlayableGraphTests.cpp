// Playable graphs: the prepare traversal (shared playables, delays, play
// states handed down, several outputs, connection changes reported to their
// output), the no-outputs warning, cycle checks, the recursion guard, the
// process pass of Evaluate, and destruction in two steps, also of long
// chains and of playables shared by two outputs.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A manual evaluation of one frame.
void EvaluateFrame(PlayableGraph& graph, double deltaTime)
{
    graph.Evaluate(0, 0, deltaTime);
}

// The output has no processor, so tests using this helper look only at what the prepare pass
// leaves behind.
RecordingOutput* OutputOf(TestPlayableGraph& graph, Playable* source)
{
    auto* output = graph->CreateOutput<RecordingOutput>(kPlayableDataAny);
    output->SetSourcePlayable(source);
    return output;
}

TEST(PlayableGraph, APlayableFeedingTwoMixInputsAdvancesOncePerFrame)
{
    TestPlayableGraph graph;
    Playable* root = graph->CreatePlayable<RecordingPlayable>();
    Playable* left = graph->CreatePlayable<RecordingPlayable>();
    Playable* right = graph->CreatePlayable<RecordingPlayable>();
    auto* shared = graph->CreatePlayable<RecordingPlayable>();
    // Each connection takes its own output port, so feeding both left and right needs two.
    shared->SetOutputCount(2);
    // Input -1 adds a new input at the end: left becomes input 0 of root, right becomes input 1.
    ASSERT_TRUE(Playable::Connect(left, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(right, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(shared, 0, left, -1));
    ASSERT_TRUE(Playable::Connect(shared, 1, right, -1));
    root->SetInputWeight(0, 0.5f);
    left->SetInputWeight(0, 0.5f);
    OutputOf(graph, root);
    EvaluateFrame(*graph, 0.25);
    EvaluateFrame(*graph, 0.25);
    EXPECT_EQ(shared->m_PrepareFrames, 2);
    // Two frames of 0.25 give 0.5; advancing once per path would give 1.0.
    EXPECT_DOUBLE_EQ(shared->m_LocalTime, 0.5);
    // Root to left is 0.5 and left to shared is 0.5, so the product is 0.25.
    EXPECT_FLOAT_EQ(shared->m_LastWeight, 0.25f) << "the weights along the first path it was reached by";
}

TEST(PlayableGraph, ADelayRunsOutInTheFrameItEndsAndThePlayableAdvancesByTheRest)
{
    std::vector<std::string> log;
    TestPlayableGraph graph;
    auto* root = graph->CreatePlayable<RecordingPlayable>("root", &log);
    auto* delayed = graph->CreatePlayable<RecordingPlayable>("delayed", &log);
    ASSERT_TRUE(Playable::Connect(delayed, 0, root, -1));
    delayed->m_Delay = 0.5;
    OutputOf(graph, root);
    // Two frames of 0.2 bring the delay from 0.5 to 0.3 and then to 0.1, so it is still waiting
    // after both.
    for (int frame = 0; frame < 2; ++frame)
    {
        EvaluateFrame(*graph, 0.2);
        EXPECT_EQ(delayed->GetEffectivePlayState(), kPlayableDelayed) << frame;
        EXPECT_EQ(delayed->m_LocalTime, 0.0) << frame;
    }
    // The third frame spends 0.1 on what is left of the delay and hands the other 0.1 to the local
    // time.
    EvaluateFrame(*graph, 0.2);
    EXPECT_EQ(delayed->GetEffectivePlayState(), kPlayablePlaying);
    // Sums of 0.2 are not exact in binary, hence the tolerance here, while the untouched time
    // above can be compared with zero exactly.
    EXPECT_NEAR(delayed->m_LocalTime, 0.1, 1e-9);
    EXPECT_NEAR(root->m_LocalTime, 0.6, 1e-9);
    EXPECT_EQ(delayed->m_States, (std::vector<int32_t>{kPlayableDelayed, kPlayablePlaying})) << "one delay notice";
    // PrepareFrame is not called during the two delayed frames, only in the one where the delay
    // ends.
    EXPECT_EQ(delayed->m_PrepareFrames, 1);
}

TEST(PlayableGraph, APausedOrDelayedParentHandsItsStateDown)
{
    struct Case
    {
        const char* name;
        int32_t parentState;
        double parentDelay;
        double childDelay;
        int32_t childState;
        int32_t grandchildState;
    };
    // The child's own delay wins over the pause it would inherit, and the grandchild, which has no
    // settings of its own, takes whatever the child ended up with. The delays of 1.0 are longer
    // than the single frame of 0.1, so none runs out during a case.
    const Case cases[] = {
        {"paused parent", kPlayablePaused, 0.0, 0.0, kPlayablePaused, kPlayablePaused},
        {"paused parent, child with a delay", kPlayablePaused, 0.0, 1.0, kPlayableDelayed, kPlayableDelayed},
        {"delayed parent", kPlayablePlaying, 1.0, 0.0, kPlayableDelayed, kPlayableDelayed},
        {"playing parent", kPlayablePlaying, 0.0, 0.0, kPlayablePlaying, kPlayablePlaying},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestPlayableGraph graph;
        auto* root = graph->CreatePlayable<RecordingPlayable>();
        auto* parent = graph->CreatePlayable<RecordingPlayable>();
        auto* child = graph->CreatePlayable<RecordingPlayable>();
        auto* grandchild = graph->CreatePlayable<RecordingPlayable>();
        ASSERT_TRUE(Playable::Connect(parent, 0, root, -1));
        ASSERT_TRUE(Playable::Connect(child, 0, parent, -1));
        ASSERT_TRUE(Playable::Connect(grandchild, 0, child, -1));
        parent->m_PlayState = c.parentState;
        parent->m_Delay = c.parentDelay;
        child->m_Delay = c.childDelay;
        OutputOf(graph, root);
        EvaluateFrame(*graph, 0.1);
        // One frame must bring exactly one notice, and the assertion also guards the indexing that
        // follows.
        ASSERT_EQ(child->m_States.size(), 1u);
        EXPECT_EQ(child->m_States[0], c.childState);
        ASSERT_EQ(grandchild->m_States.size(), 1u);
        EXPECT_EQ(grandchild->m_States[0], c.grandchildState);
        // Local time moves only for a playing grandchild, so the state handed down has to act on
        // time as well as be reported.
        EXPECT_EQ(grandchild->m_LocalTime > 0.0, c.grandchildState == kPlayablePlaying);
    }
}

// Each output's tree starts below a playing parent, whatever the tree
// walked before it left behind.
TEST(PlayableGraph, TheSecondOutputsTreeIsNotPausedByTheFirstOnes)
{
    TestPlayableGraph graph;
    auto* first = graph->CreatePlayable<RecordingPlayable>();
    auto* pausedLeaf = graph->CreatePlayable<RecordingPlayable>();
    // The pause sits on the leaf, at the bottom of the first tree, so a state left over from that
    // walk would be a paused one.
    pausedLeaf->Pause();
    ASSERT_TRUE(Playable::Connect(pausedLeaf, 0, first, -1));
    auto* second = graph->CreatePlayable<RecordingPlayable>();
    OutputOf(graph, first);
    OutputOf(graph, second);
    EvaluateFrame(*graph, 0.5);
    // A leaked pause would show up here as kPlayablePaused and below as a local time of zero.
    EXPECT_EQ(second->m_States, (std::vector<int32_t>{kPlayablePlaying}));
    EXPECT_EQ(second->m_LocalTime, 0.5);
}

TEST(PlayableGraph, AConnectionChangeAtAnyDepthReachesOnlyTheOutputWhoseTreeHoldsIt)
{
    TestPlayableGraph graph;
    Playable* root = graph->CreatePlayable<RecordingPlayable>();
    Playable* middle = graph->CreatePlayable<RecordingPlayable>();
    Playable* leaf = graph->CreatePlayable<RecordingPlayable>();
    Playable* other = graph->CreatePlayable<RecordingPlayable>();
    ASSERT_TRUE(Playable::Connect(middle, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(leaf, 0, middle, -1));
    RecordingOutput* tree = OutputOf(graph, root);
    RecordingOutput* alone = OutputOf(graph, other);
    // Building the tree may itself be reported, so one frame runs before the starting counts are
    // taken.
    EvaluateFrame(*graph, 0.1);
    const int treeBefore = tree->m_TopologyChanges;
    const int aloneBefore = alone->m_TopologyChanges;
    int expected = treeBefore;
    // Changes are tried two levels, one level and no level below the root; each must add exactly
    // one to the tree's count, making treeBefore + 3 at the end.
    for (Playable* changed : {leaf, middle, root})
    {
        // Marks only the playable whose ports change.
        changed->SetOutputCount(changed->GetOutputCount() + 1);
        EvaluateFrame(*graph, 0.1);
        EXPECT_EQ(tree->m_TopologyChanges, ++expected) << (changed == leaf ? "leaf" : changed == middle ? "middle" : "root");
        // A frame without a new change must leave the count alone, which shows that the mark was
        // cleared by the frame before.
        EvaluateFrame(*graph, 0.1);
        EXPECT_EQ(tree->m_TopologyChanges, expected) << "reported once";
    }
    EXPECT_EQ(alone->m_TopologyChanges, aloneBefore);
}

TEST(PlayableGraph, AGraphWithoutOutputsWarnsOnEveryPrepareAndAdvancesNothing)
{
    TestPlayableGraph graph;
    auto* playable = graph->CreatePlayable<RecordingPlayable>();
    ScopedLogCapture log;
    EvaluateFrame(*graph, 0.5);
    EvaluateFrame(*graph, 0.5);
    // Two evaluations give two warnings, so this one is repeated, unlike the cycle warning. The
    // assertion also keeps Entry(i) in range.
    ASSERT_EQ(log.Count(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(log.Entry(i).message, "PlayableGraph being evaluated with no outputs. Playables will not be updated");
        EXPECT_EQ(log.Entry(i).mode, kLogModeWarningWithFileLine);
    }
    EXPECT_EQ(playable->m_LocalTime, 0.0);
    EXPECT_EQ(playable->m_PrepareFrames, 0);
}

// Processors are plain functions without a user pointer, so they count in a global, which each
// test using it resets before evaluating.
int gProcessorCalls = 0;
void CountProcessorCalls(PlayableOutput* const*, uint32_t count)
{
    // Adds the number of outputs handed over; with the single output of the cycle test that equals
    // the number of calls.
    gProcessorCalls += static_cast<int>(count);
}

TEST(PlayableGraph, ACycleIsReportedOnceAndSkipsTheProcessPassUntilItIsBroken)
{
    TestPlayableGraph graph;
    Playable* a = graph->CreatePlayable<RecordingPlayable>();
    Playable* b = graph->CreatePlayable<RecordingPlayable>();
    a->SetOutputCount(2);
    // The two connections close the loop: a feeds b, and b feeds a.
    ASSERT_TRUE(Playable::Connect(a, 0, b, -1));
    ASSERT_TRUE(Playable::Connect(b, 0, a, -1));
    auto* output = graph->CreateOutput<RecordingOutput>(kPlayableDataAny, &CountProcessorCalls);
    output->SetSourcePlayable(a);
    gProcessorCalls = 0;
    ScopedLogCapture log;
    EvaluateFrame(*graph, 0.1);
    EvaluateFrame(*graph, 0.1);
    // Both frames meet the same cycle, but only the first one logs it.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "A cycle has been detected in an unnamed PlayableGraph; cycles are not supported.");
    EXPECT_EQ(log.Entry(0).mode, kLogModeWarningWithFileLine);
    EXPECT_TRUE(graph->HasCycle());
    EXPECT_EQ(gProcessorCalls, 0);

    // Input 0 of a is the link from b, so removing it leaves just a feeding b.
    a->DisconnectInput(0);
    // Disconnecting asks for a new check through this flag, which is read before HasCycle() gives
    // its answer for the changed links.
    EXPECT_TRUE(graph->GetFlags() & kPlayableGraphCycleCheckNeeded);
    EXPECT_FALSE(graph->HasCycle());
    EvaluateFrame(*graph, 0.1);
    EXPECT_EQ(gProcessorCalls, 1);
    // The count is still the one from the first frame: breaking the cycle logs nothing more.
    EXPECT_EQ(log.Count(), 1u);

    // A sub-tree reached through two inputs is no cycle.
    Playable* shared = graph->CreatePlayable<RecordingPlayable>();
    shared->SetOutputCount(2);
    // Now b is reached from shared both directly and by way of a. A check that took every second
    // visit for a cycle would fail here; only a playable found again on its own path counts.
    ASSERT_TRUE(Playable::Connect(shared, 0, a, -1));
    ASSERT_TRUE(Playable::Connect(shared, 1, b, -1));
    EXPECT_FALSE(graph->HasCycle());
}

TEST(PlayableGraph, TwoPassThroughPlayablesInALoopDoNotHang)
{
    TestPlayableGraph graph;
    auto* a = graph->CreatePlayable<RecordingPlayable>();
    auto* b = graph->CreatePlayable<RecordingPlayable>();
    // Pass-through mode is set on both, so no playable in the loop uses another traversal mode
    // that could end the walk.
    a->SetTraversalMode(kPlayableTraversalPassThrough);
    b->SetTraversalMode(kPlayableTraversalPassThrough);
    ASSERT_TRUE(Playable::Connect(a, 0, b, -1));
    ASSERT_TRUE(Playable::Connect(b, 0, a, -1));
    OutputOf(graph, a);
    ScopedLogCapture log;
    EvaluateFrame(*graph, 0.1);
    // The loop leads back to a, yet each playable is prepared once; getting here at all shows that
    // the walk ended.
    EXPECT_EQ(a->m_PrepareFrames, 1);
    EXPECT_EQ(b->m_PrepareFrames, 1);
    EXPECT_TRUE(graph->HasCycle());
}

// Used as the m_OnPrepare hook, so it calls Evaluate while the graph's prepare pass is still
// running.
void EvaluateOwnGraph(RecordingPlayable& playable)
{
    playable.GetGraph()->Evaluate(0, 0, 0.0);
}

// A processor receives only outputs, so the graph it evaluates is passed in here and must be set
// before the frame starts.
PlayableGraph* gEvaluatedByProcessor = nullptr;
void EvaluateFromProcessor(PlayableOutput* const*, uint32_t)
{
    ++gProcessorCalls;
    gEvaluatedByProcessor->Evaluate(0, 0, 0.0);
}

TEST(PlayableGraph, EvaluatingAGraphFromItsOwnPassLogsAndReturns)
{
    TestPlayableGraph graph;
    auto* playable = graph->CreatePlayable<RecordingPlayable>();
    playable->m_OnPrepare = &EvaluateOwnGraph;
    auto* output = graph->CreateOutput<RecordingOutput>(kPlayableDataAny, &EvaluateFromProcessor);
    output->SetSourcePlayable(playable);
    gEvaluatedByProcessor = graph.Get();
    gProcessorCalls = 0;
    ScopedLogCapture log;
    EvaluateFrame(*graph, 0.1);
    // Each nested call logs and returns without starting a pass, and the outer evaluation carries
    // on. That is why the prepare and processor counts below are both 1, not 2.
    ASSERT_EQ(log.Count(), 2u) << "once from the prepare pass, once from the process pass";
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(log.Entry(i).message, "A PlayableGraph is being directly or indirectly evaluated recursively.");
        EXPECT_EQ(log.Entry(i).mode, kLogModeError);
    }
    EXPECT_EQ(playable->m_PrepareFrames, 1);
    EXPECT_EQ(gProcessorCalls, 1);
    // Evaluating by hand must not leave the graph marked as playing.
    EXPECT_EQ(graph->GetFlags() & kPlayableGraphPlaying, 0u);
    // Only the prepare hook is removed. The processor still calls Evaluate, so the next frame logs
    // again, but the test looks only at whether the playable is prepared a second time.
    playable->m_OnPrepare = nullptr;
    EvaluateFrame(*graph, 0.1);
    EXPECT_EQ(playable->m_PrepareFrames, 2) << "the guard was released";
}

void RunFirst(PlayableOutput* const* outputs, uint32_t count);
void RunSecond(PlayableOutput* const* outputs, uint32_t count);
std::vector<std::string> gProcessed;
// Writes one line per call: the name, then the phase of each output in the order received, as in
// "first 3 3". The cast is unchecked and holds because the outputs here are all RecordingOutputs.
void Record(const char* name, PlayableOutput* const* outputs, uint32_t count)
{
    std::string line = name;
    for (uint32_t i = 0; i < count; ++i)
        line += " " + std::to_string(static_cast<RecordingOutput*>(outputs[i])->m_Phase);
    gProcessed.push_back(line);
}
void RunFirst(PlayableOutput* const* outputs, uint32_t count)
{
    Record("first", outputs, count);
}
void RunSecond(PlayableOutput* const* outputs, uint32_t count)
{
    Record("second", outputs, count);
}

TEST(PlayableGraph, EvaluateCallsEachProcessorOncePerPhaseWithAllItsOutputs)
{
    TestPlayableGraph graph;
    Playable* source = graph->CreatePlayable<RecordingPlayable>();
    struct Made
    {
        PlayableOutputProcessor function;
        uint32_t phase;
    };
    // The outputs are made out of phase order on purpose. Phase 3 gathers two outputs for RunFirst
    // into one call and one for RunSecond; phase 4 then calls RunSecond again with its other
    // output.
    const Made made[] = {{&RunSecond, 4}, {&RunFirst, 3}, {&RunSecond, 3}, {&RunFirst, 3}, {&RunFirst, 9}};
    for (const Made& m : made)
        graph->CreateOutput<RecordingOutput>(kPlayableDataAny, m.function, m.phase)->SetSourcePlayable(source);
    // The vector is global and would otherwise keep lines from an earlier run in the same process.
    gProcessed.clear();
    // A time step of zero is enough, as the process pass runs all the same.
    EvaluateFrame(*graph, 0.0);
    EXPECT_EQ(gProcessed, (std::vector<std::string>{"first 3 3", "second 3", "second 4"})) << "phase 9 is ignored";
}

TEST(PlayableGraph, DestroyedPlayablesFailAtOnceAndAreDeletedLater)
{
    TestPlayableGraph graph;
    auto* root = graph->CreatePlayable<RecordingPlayable>();
    auto* leaf = graph->CreatePlayable<RecordingPlayable>();
    ASSERT_TRUE(Playable::Connect(leaf, 0, root, -1));
    RecordingOutput* output = OutputOf(graph, root);
    // The handle is copied because it is used again after the playable is destroyed.
    const HPlayable rootHandle = root->GetHandle();
    graph->DestroyPlayable(rootHandle);
    EXPECT_FALSE(PlayableHandleIsValid(rootHandle));
    // The output already answers null although the playable object still exists; its stored node
    // is cleared only by the drain below.
    EXPECT_EQ(output->GetSourcePlayable(), nullptr);
    EXPECT_EQ(leaf->GetOutput(0), nullptr) << "disconnected at once";
    EXPECT_EQ(graph->GetPlayableCount(), 2) << "deleted later";
    graph->DestroyPlayable(rootHandle); // a second destruction changes nothing
    // Runs the queued deletion, which takes the count from 2 to 1.
    GetDirectorManager().DrainCommands();
    EXPECT_EQ(graph->GetPlayableCount(), 1);
    EXPECT_EQ(output->GetSource().m_Node, nullptr) << "the output let go of its source";
    // DestroyPlayable takes only the playable it is given, so the leaf that fed it lives on.
    EXPECT_EQ(graph->GetFirstPlayable(), leaf);
}

TEST(PlayableGraph, DestroyingASubgraphTakesEverythingBelowAlsoWhatAnotherOutputShares)
{
    TestPlayableGraph graph;
    auto* root = graph->CreatePlayable<RecordingPlayable>();
    auto* middle = graph->CreatePlayable<RecordingPlayable>();
    auto* shared = graph->CreatePlayable<RecordingPlayable>();
    auto* otherRoot = graph->CreatePlayable<RecordingPlayable>();
    auto* kept = graph->CreatePlayable<RecordingPlayable>();
    shared->SetOutputCount(2);
    ASSERT_TRUE(Playable::Connect(middle, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(shared, 0, middle, -1));
    ASSERT_TRUE(Playable::Connect(shared, 1, otherRoot, -1));
    ASSERT_TRUE(Playable::Connect(kept, 0, otherRoot, -1));
    OutputOf(graph, root);
    RecordingOutput* other = OutputOf(graph, otherRoot);
    graph->DestroySubgraph(root->GetHandle());
    // The casts give the braced list one element type. IsDestroyed() may be read through these
    // pointers only before the drain, which deletes the three playables.
    for (Playable* playable : {static_cast<Playable*>(root), static_cast<Playable*>(middle), static_cast<Playable*>(shared)})
        EXPECT_TRUE(playable->IsDestroyed());
    EXPECT_FALSE(otherRoot->IsDestroyed());
    // The lost connection leaves an empty input 0, and kept stays at input 1 instead of moving
    // down.
    EXPECT_EQ(otherRoot->GetInput(0), nullptr);
    EXPECT_EQ(otherRoot->GetInput(1), kept);
    GetDirectorManager().DrainCommands();
    EXPECT_EQ(graph->GetPlayableCount(), 2);
    // This frame has to get past an output without a source and an empty input before it reaches
    // kept.
    EvaluateFrame(*graph, 0.1);
    EXPECT_EQ(other->GetSourcePlayable(), otherRoot);
    EXPECT_EQ(kept->m_PrepareFrames, 1);
}

// A walk that called itself once per level could exhaust the stack at this depth, so preparing,
// cycle checking and destroying are each run over the whole chain.
TEST(PlayableGraph, AChainOfAHundredThousandIsPreparedCheckedAndDestroyed)
{
    TestPlayableGraph graph;
    auto* root = graph->CreatePlayable<RecordingPlayable>();
    Playable* below = root;
    for (int i = 0; i < 100000; ++i)
    {
        // The links in between need no recording, so they are plain playables; only the two ends
        // are recorders.
        Playable* next = graph->CreatePlayable<Playable>(kPlayableDataAny);
        ASSERT_TRUE(Playable::Connect(next, 0, below, -1));
        below = next;
    }
    auto* leaf = graph->CreatePlayable<RecordingPlayable>();
    ASSERT_TRUE(Playable::Connect(leaf, 0, below, -1));
    OutputOf(graph, root);
    EvaluateFrame(*graph, 0.25);
    // The full time step must arrive at the far end, and 0.25 is exact in binary, so equality is
    // fine.
    EXPECT_EQ(leaf->m_LocalTime, 0.25);
    EXPECT_FALSE(graph->HasCycle());
    graph->DestroySubgraph(root->GetHandle());
    // Has to be read before the pending playables are deleted, as leaf dangles after that.
    EXPECT_TRUE(leaf->IsDestroyed());
    // Deletes directly instead of draining the manager's commands; root, leaf and the 100000
    // between them all go in this one call.
    graph->DeletePendingPlayables();
    EXPECT_EQ(graph->GetPlayableCount(), 0);
}
} // namespace
