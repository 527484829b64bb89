// Playables: connections and their errors, port records growing by class,
// weights, the time advance under each wrap mode, time propagation, handles
// across destruction and node reuse, and which playables an output takes.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A destination port of -1 makes Connect add an input for the link: `first` starts with no inputs
// and ends with `source` at input 0. An output port holds a single link, so the second Connect is
// refused until the first link is undone.
TEST(Playable, ANewPlayableHasNoInputsAndOneFreeOutputThatConnectsOnce)
{
    TestPlayableGraph graph;
    Playable* source = graph->CreatePlayable<Playable>(kPlayableDataAny);
    Playable* first = graph->CreatePlayable<Playable>(kPlayableDataAny);
    Playable* second = graph->CreatePlayable<Playable>(kPlayableDataAny);
    EXPECT_EQ(source->GetInputCount(), 0);
    ASSERT_EQ(source->GetOutputCount(), 1);
    EXPECT_EQ(source->GetOutput(0), nullptr);

    ASSERT_TRUE(Playable::Connect(source, 0, first, -1));
    // Opened after the successful Connect, so the one entry counted below comes from the refused
    // call.
    ScopedLogCapture log;
    EXPECT_FALSE(Playable::Connect(source, 0, second, -1));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message,
              "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first");
    EXPECT_EQ(log.Entry(0).mode & kLogModeError, kLogModeError);
    EXPECT_EQ(source->GetOutput(0), first);
    EXPECT_EQ(first->GetInput(0), source);
    // A refused Connect must leave the destination as it was; an input added before the check of
    // the source port would show up here as a count of 1.
    EXPECT_EQ(second->GetInputCount(), 0);
}

// The two ends fail differently: a bad source port logs an error, while a bad destination port
// only returns false. Port -1 means "append" for the destination, so -2 is the first negative
// value that must be refused.
TEST(Playable, ConnectRefusesPortsThatDoNotExist)
{
    struct Case
    {
        const char* name;
        int32_t sourcePort;
        int32_t destinationPort;
        const char* message; // null: no message
    };
    const Case cases[] = {
        {"source port 5 of one", 5, -1, "attempting to explicitly set an output connection to a non-existing port"},
        {"source port -2", -2, -1, "attempting to explicitly set an output connection to a non-existing port"},
        {"destination input beyond the inputs", 0, 3, nullptr},
        {"destination input -2", 0, -2, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestPlayableGraph graph;
        Playable* source = graph->CreatePlayable<Playable>(kPlayableDataAny);
        Playable* destination = graph->CreatePlayable<Playable>(kPlayableDataAny);
        ScopedLogCapture log;
        EXPECT_FALSE(Playable::Connect(source, c.sourcePort, destination, c.destinationPort));
        // Fatal on purpose: Entry(0) is read next and exists only when the count is 1.
        ASSERT_EQ(log.Count(), c.message ? 1u : 0u);
        if (c.message)
        {
            EXPECT_EQ(log.Entry(0).message, c.message);
        }
        EXPECT_EQ(source->GetOutput(0), nullptr) << "the source's port stays free";
        EXPECT_EQ(destination->GetInputCount(), 0);
    }
}

// Both ports are otherwise free and valid, so the differing graph is the only ground for refusal.
// Neither playable may keep half a link, since each graph destroys its own playables.
TEST(Playable, ConnectRefusesAPlayableOfAnotherGraph)
{
    TestPlayableGraph graph;
    TestPlayableGraph other;
    Playable* source = other->CreatePlayable<Playable>(kPlayableDataAny);
    Playable* destination = graph->CreatePlayable<Playable>(kPlayableDataAny);
    ScopedLogCapture log;
    EXPECT_FALSE(Playable::Connect(source, 0, destination, -1));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Cannot connect playables of different graphs");
    EXPECT_EQ(log.Entry(0).mode & kLogModeError, kLogModeError);
    EXPECT_EQ(source->GetOutput(0), nullptr);
    EXPECT_EQ(destination->GetInputCount(), 0);
}

// A record holds inputs and outputs together, which is why the first move comes at the fourth
// input and not the fifth. With the one default output, three inputs fill the 4 entries of class
// 0; the fourth input needs a fifth entry and moves the record to class 1 with 8.
TEST(Playable, PortRecordsMoveUpAClassWhenFullAndDoubleInPlaceAtTheLast)
{
    TestPlayableGraph graph;
    Playable* mixer = graph->CreatePlayable<Playable>(kPlayableDataAny);
    std::vector<Playable*> sources;
    auto append = [&] {
        Playable* source = graph->CreatePlayable<Playable>(kPlayableDataAny);
        // Stored before the Connect is asserted: a failed ASSERT leaves only this lambda, and the
        // loop up to 70 sources would otherwise not end.
        sources.push_back(source);
        ASSERT_TRUE(Playable::Connect(source, 0, mixer, -1));
    };
    for (int i = 0; i < 3; ++i)
        append();
    EXPECT_EQ(mixer->GetPortRecord().m_CapacityClass, 0);
    EXPECT_EQ(mixer->GetPortRecord().GetCapacity(), 4u);
    append();
    EXPECT_EQ(mixer->GetPortRecord().m_CapacityClass, 1);
    EXPECT_EQ(mixer->GetPortRecord().GetCapacity(), 8u);
    EXPECT_EQ(mixer->GetOutputCount(), 1) << "outputs are copied too";
    while (sources.size() < 70)
        append();
    // 70 inputs and one output need 71 entries. Were each class twice the one before, from 4 in
    // class 0, class 4 would start at 64; a capacity of 128 still in class 4 is the doubling in
    // place.
    EXPECT_EQ(mixer->GetPortRecord().m_CapacityClass, 4);
    EXPECT_EQ(mixer->GetPortRecord().GetCapacity(), 128u);
    ASSERT_EQ(mixer->GetInputCount(), 70);
    // Checks that links and weights survived each move and the growth in place, in the order of
    // connection.
    for (int i = 0; i < 70; ++i)
    {
        EXPECT_EQ(mixer->GetInput(i), sources[i]) << i;
        EXPECT_EQ(mixer->GetInputWeight(i), 1.0f) << i;
    }
}

// An input without a source reads differently by its past. One that was connected and then cut has
// weight 1 and source port -1; one made by SetInputCount has weight 0 and source port 0. Code that
// looks for free inputs should therefore test GetInput for null, not the weight or the port.
TEST(Playable, InputsReadTheirWeightAndPortAsTheyWereMade)
{
    TestPlayableGraph graph;
    Playable* mixer = graph->CreatePlayable<Playable>(kPlayableDataAny);
    Playable* source = graph->CreatePlayable<Playable>(kPlayableDataAny);
    ASSERT_TRUE(Playable::Connect(source, 0, mixer, -1));
    mixer->SetInputWeight(0, 0.25f);
    // Cutting the link keeps the input itself, so the count stays at 1 and the 0.25 set before is
    // dropped for 1.0.
    mixer->DisconnectInput(0);
    EXPECT_EQ(mixer->GetInput(0), nullptr);
    EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
    EXPECT_EQ(mixer->GetInputPort(0).sourcePort, -1);
    EXPECT_EQ(source->GetOutput(0), nullptr) << "the source's port is freed";

    mixer->SetInputCount(2);
    EXPECT_EQ(mixer->GetInputWeight(1), 0.0f);
    EXPECT_EQ(mixer->GetInputPort(1).sourcePort, 0);
    // A negative count changes nothing; both inputs remain.
    mixer->SetInputCount(-1);
    EXPECT_EQ(mixer->GetInputCount(), 2);

    // A negative weight does not get stored, which leaves -1.0 free as the answer for an index
    // outside the inputs.
    mixer->SetInputWeight(0, -0.5f);
    EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
    mixer->SetInputWeight(5, 0.5f);
    EXPECT_EQ(mixer->GetInputWeight(5), -1.0f);
    EXPECT_EQ(mixer->GetInputWeight(-1), -1.0f);

    ScopedLogCapture log;
    mixer->DisconnectInput(-1);
    // The source has one output, port 0, so port 1 is the first one past the end.
    source->DisconnectOutputPort(1);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entry(0).message, "Attempt to disconnect invalid input (-1)");
    EXPECT_EQ(log.Entry(1).message, "Attempt to disconnect invalid output (1)");
}

// Links stay two-sided: a source whose input goes away, by a shorter input
// count or by another source taking the input, no longer holds its port.
TEST(Playable, AnInputThatGoesAwayFreesItsSourcesPort)
{
    TestPlayableGraph graph;
    Playable* mixer = graph->CreatePlayable<Playable>(kPlayableDataAny);
    Playable* a = graph->CreatePlayable<Playable>(kPlayableDataAny);
    Playable* b = graph->CreatePlayable<Playable>(kPlayableDataAny);
    Playable* c = graph->CreatePlayable<Playable>(kPlayableDataAny);
    ASSERT_TRUE(Playable::Connect(a, 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(b, 0, mixer, -1));
    // Cuts input 1, where `b` sits; `a` at input 0 keeps its link until `c` takes that input.
    mixer->SetInputCount(1);
    EXPECT_EQ(b->GetOutput(0), nullptr);
    // An input that is already taken gives way to the new source, unlike a taken output, which
    // refuses. The old source `a` must be told, or it would still hold an output to a mixer that
    // no longer lists it.
    ASSERT_TRUE(Playable::Connect(c, 0, mixer, 0));
    EXPECT_EQ(a->GetOutput(0), nullptr);
    EXPECT_EQ(mixer->GetInput(0), c);
    EXPECT_TRUE(Playable::Connect(a, 0, b, -1)) << "a freed port connects again";

    // A second output port: disconnecting the input frees the port it came from.
    b->SetOutputCount(2);
    // The mixer has one input at this point, so the link lands at input 1. It comes from port 1 of
    // `b`, so freeing port 0 by habit would leave GetOutput(1) set.
    ASSERT_TRUE(Playable::Connect(b, 1, mixer, -1));
    mixer->DisconnectInput(1);
    EXPECT_EQ(b->GetOutput(1), nullptr);
    b->SetOutputCount(1);
    mixer->DisconnectAllInputs();
    EXPECT_EQ(c->GetOutput(0), nullptr);
}

// Each case starts at 1.5 and advances by 1.0, to 2.5 before wrapping. With duration 2, loop gives
// 2.5 - 2 = 0.5, while hold and clamp stop at 2.0 and differ only in the flag. A loop of duration
// 0 must give 0, as a plain remainder by zero would be NaN.
TEST(Playable, AdvanceTimeFollowsTheWrapMode)
{
    struct Case
    {
        const char* name;
        int32_t wrapMode;
        double duration;
        double expected;
        // The one outcome bit expected, or 0 when the end of the duration is not reached.
        uint32_t flag;
    };
    const Case cases[] = {
        {"loop", kPlayableWrapLoop, 2.0, 0.5, kPlayableFlagLooped},
        {"loop of duration 0", kPlayableWrapLoop, 0.0, 0.0, kPlayableFlagLooped},
        {"hold", kPlayableWrapHold, 2.0, 2.0, kPlayableFlagHeld},
        {"clamp", kPlayableWrapClamp, 2.0, 2.0, kPlayableFlagReachedDuration},
        {"clamp of an endless duration", kPlayableWrapClamp, 1.7976931348623157e308, 2.5, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestPlayableGraph graph;
        Playable* playable = graph->CreatePlayable<Playable>(kPlayableDataAny);
        playable->m_WrapMode = c.wrapMode;
        playable->m_Duration = c.duration;
        playable->m_LocalTime = 1.5;
        playable->AdvanceTime(1.0);
        EXPECT_DOUBLE_EQ(playable->m_LocalTime, c.expected);
        EXPECT_DOUBLE_EQ(playable->m_PreviousTime, 1.5);
        // Masks the three outcome bits so that the equality also proves the other two are clear.
        const uint32_t outcome = kPlayableFlagLooped | kPlayableFlagHeld | kPlayableFlagReachedDuration;
        EXPECT_EQ(playable->GetFlags() & outcome, c.flag);
        EXPECT_TRUE(playable->GetFlags() & kPlayableFlagTimeAdvanced);
    }
}

// SetTime wins over the next AdvanceTime, which uses up the set instead of adding its delta. The
// first set saves 1.0 as the previous time and the second must not overwrite it with 0.25. The
// advance after that is an ordinary one: 0.75 + 1.5 = 2.25, which loops at 2 to 0.25.
TEST(Playable, ATimeSetInAFrameIsKeptByTheAdvance)
{
    TestPlayableGraph graph;
    Playable* playable = graph->CreatePlayable<Playable>(kPlayableDataAny);
    playable->m_WrapMode = kPlayableWrapLoop;
    playable->m_Duration = 2.0;
    playable->m_LocalTime = 1.0;
    playable->SetTime(0.25);
    playable->SetTime(0.75);
    playable->AdvanceTime(1.0);
    EXPECT_EQ(playable->m_LocalTime, 0.75);
    EXPECT_EQ(playable->m_PreviousTime, 1.0) << "the time from before the first set";
    // The whole expression is false only if all three bits are clear, so the set has been used up
    // and cannot hold back a second advance.
    EXPECT_FALSE(playable->GetFlags() & (kPlayableFlagTimeAdvanced | kPlayableFlagTimeSet | kPlayableFlagLooped));
    playable->AdvanceTime(1.5);
    EXPECT_EQ(playable->m_LocalTime, 0.25);
    EXPECT_TRUE(playable->GetFlags() & (kPlayableFlagTimeAdvanced | kPlayableFlagLooped));
}

// A playable that records the order in which times reach it.
class TimedPlayable : public Playable
{
public:
    // The list is borrowed and shared by the playables of a test; it must outlive the last SetTime
    // call.
    explicit TimedPlayable(std::vector<TimedPlayable*>* order) : Playable(kPlayableDataAny), m_Order(order) {}
    // Records before calling the base, because the base may pass the time on to inputs; recording
    // afterwards would list a playable behind them.
    void SetTime(double time) override
    {
        m_Order->push_back(this);
        Playable::SetTime(time);
    }
    std::vector<TimedPlayable*>* m_Order;
};

// Propagation has to cope with two shapes: a playable reached by two paths, and a loop back to the
// start. In both, a playable already visited is skipped. Every playable here propagates, so only
// that rule ends the walk.
TEST(Playable, APropagatedTimeReachesEveryInputOnceDepthFirstAlsoRoundALoop)
{
    TestPlayableGraph graph;
    std::vector<TimedPlayable*> order;
    auto make = [&] {
        TimedPlayable* playable = graph->CreatePlayable<TimedPlayable>(&order);
        playable->SetPropagateTime(true);
        return playable;
    };
    // root <- (a <- (c), b <- (c)); c feeds root again: a loop.
    TimedPlayable* root = make();
    TimedPlayable* a = make();
    TimedPlayable* b = make();
    TimedPlayable* c = make();
    // An output port takes one link, so feeding both `a` and `b` takes two ports of `c`.
    c->SetOutputCount(3);
    ASSERT_TRUE(Playable::Connect(a, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(b, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(c, 0, a, -1));
    ASSERT_TRUE(Playable::Connect(c, 1, b, -1));
    ASSERT_TRUE(Playable::Connect(root, 0, c, -1));
    root->SetTime(3.0);
    // `c` comes before `b` because the walk finishes the branch of `a` first. The second way to
    // `c`, through `b`, and the link from `c` back to `root` add no entries.
    EXPECT_EQ(order, (std::vector<TimedPlayable*>{root, a, c, b}));
    for (TimedPlayable* playable : {root, a, b, c})
        EXPECT_EQ(playable->m_LocalTime, 3.0);

    // A chain of 100,000: no recursion.
    TestPlayableGraph chain;
    Playable* top = chain->CreatePlayable<Playable>(kPlayableDataAny);
    top->SetPropagateTime(true);
    Playable* below = top;
    // Each new playable becomes the input of the one before, so `below` ends 100,000 links under
    // `top`; a call per level could exhaust the stack.
    for (int i = 0; i < 100000; ++i)
    {
        Playable* next = chain->CreatePlayable<Playable>(kPlayableDataAny);
        next->SetPropagateTime(true);
        ASSERT_TRUE(Playable::Connect(next, 0, below, -1));
        below = next;
    }
    top->SetTime(1.0);
    EXPECT_EQ(below->m_LocalTime, 1.0);
}

// A handle is a node pointer with a version. Nodes are reused, so the pointer alone cannot tell an
// old playable from a new one; the version must change with each use of the node.
TEST(Playable, AHandleKeptAcrossDestructionFailsAfterItsNodeIsReused)
{
    static_assert(sizeof(HPlayable) == 16);
    TestPlayableGraph graph;
    Playable* playable = graph->CreatePlayable<Playable>(kPlayableDataAny);
    const HPlayable kept = playable->GetHandle();
    EXPECT_TRUE(CompareHandleAndVersion(kept, playable->GetHandle()));
    EXPECT_EQ(kept.m_Version % 2, 0u);
    // Live versions are even here, so setting bit 0 gives a different number that must still count
    // as the same playable.
    EXPECT_TRUE(PlayableHandleIsValid(HPlayable{kept.m_Node, kept.m_Version | 1u})) << "bit 0 is not compared";
    // The handle fails from this call on, although the node is only released for reuse by
    // DeletePendingPlayables.
    graph->DestroyPlayable(kept);
    EXPECT_FALSE(PlayableHandleIsValid(kept));
    EXPECT_EQ(GetPlayableFromHandle(kept), nullptr);
    graph->DeletePendingPlayables();
    const HPlayable reused = graph->CreatePlayable<Playable>(kPlayableDataAny)->GetHandle();
    // Fatal because the rest proves nothing unless the new playable really sits at the old node.
    ASSERT_EQ(reused.m_Node, kept.m_Node);
    EXPECT_NE(reused.m_Version, kept.m_Version);
    EXPECT_FALSE(kept.IsValid());
    EXPECT_TRUE(reused.IsValid());
    EXPECT_FALSE(PlayableHandleIsValid(kNullPlayableHandle));
}

// The types must be equal unless the playable is of kPlayableDataAny. A refused playable leaves
// the output without a source and its topology unmarked. Null is accepted for any output type,
// also when no source was set.
TEST(PlayableOutput, TakesAPlayableOfItsOwnDataTypeOrOfAny)
{
    struct Case
    {
        uint32_t outputType;
        uint32_t playableType;
        bool accepted;
    };
    const Case cases[] = {
        {kPlayableDataAnimation, kPlayableDataAudio, false},
        {kPlayableDataAnimation, kPlayableDataAny, true},
        {kPlayableDataAnimation, kPlayableDataAnimation, true},
        {kPlayableDataAudio, kPlayableDataAudio, true},
        {kPlayableDataAudio, kPlayableDataAnimation, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "output " << c.outputType << ", playable " << c.playableType);
        TestPlayableGraph graph;
        Playable* playable = graph->CreatePlayable<Playable>(c.playableType);
        auto* output = graph->CreateOutput<RecordingOutput>(c.outputType);
        graph->FlushOutputs();
        EXPECT_EQ(output->SetSourcePlayable(playable), c.accepted);
        EXPECT_EQ(output->GetSourcePlayable(), c.accepted ? playable : nullptr);
        EXPECT_EQ(output->IsTopologyChanged(), c.accepted);
        EXPECT_TRUE(output->SetSourcePlayable(nullptr));
        EXPECT_EQ(output->GetSourcePlayable(), nullptr);
    }
}
} // namespace
