// The walk over an audio output's playables: visits in depth-first order
// around non-audio playables, a pass-through reached by its second output
// continued through its second input only, a long chain and a loop walked
// without recursion, and an output without a valid source only marked; at
// the audio system's close every registered output gives back its
// playables' channel groups and leaves the manager's list.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/Public/Director/AudioPlayable.h"
#include "Platform/Audio/KitCallRecord.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"

namespace AudioPlayableTests
{
// Log shared by the visit callbacks, ReleaseResources and the tests. Walk empties it before each
// walk; a test that calls the release functions directly has to clear it first, or entries left by
// an earlier test end up in its comparison.
std::vector<std::string> gVisits;

// Writes its name to gVisits in place of freeing anything. ReleaseResources ignores its kit
// system, which lets the release tests pass nullptr for it.
class NamedAudioPlayable : public AudioPlayable
{
public:
    explicit NamedAudioPlayable(const char* name) : name(name) {}
    void ReleaseResources(KitSystem*) override { gVisits.push_back(std::string("release ") + name); }
    std::string name;
};

void RecordPre(AudioPlayable& playable, AudioPlayableWalkContext&)
{
    // The cast is unchecked: each audio playable in a walked graph has to be a NamedAudioPlayable.
    // Plain Playable nodes may stand between them, because the walk passes through those without
    // calling the callbacks.
    gVisits.push_back("pre " + static_cast<NamedAudioPlayable&>(playable).name);
}

void RecordPost(AudioPlayable& playable, AudioPlayableWalkContext&)
{
    gVisits.push_back("post " + static_cast<NamedAudioPlayable&>(playable).name);
}

// Walks from root along the inputs and answers a copy of the log, so a later walk that clears
// gVisits does not change a result already taken.
std::vector<std::string> Walk(Playable& root)
{
    gVisits.clear();
    AudioPlayableWalkContext context;
    // The walk takes its starting point from the context, so this has to be set before the call.
    context.current = &root;
    AudioPlayableWalk(&RecordPre, &RecordPost, context);
    return gVisits;
}

TEST(AudioPlayableWalk, PassesThroughANonAudioPlayableWithTheInnerPostVisitFirst)
{
    TestPlayableGraph graph;
    auto* outer = graph->CreatePlayable<NamedAudioPlayable>("outer");
    auto* inner = graph->CreatePlayable<NamedAudioPlayable>("inner");
    Playable* mixer = graph->CreatePlayable<Playable>(kPlayableDataAny);
    // The arguments are source, output index, destination and input index; -1 leaves the choice of
    // input to Connect, which appends a new one. Signal flows inner to mixer to outer, while the
    // walk starts at outer and goes the other way.
    ASSERT_TRUE(Playable::Connect(inner, 0, mixer, -1));
    ASSERT_TRUE(Playable::Connect(mixer, 0, outer, -1));
    EXPECT_EQ(Walk(*outer), (std::vector<std::string>{"pre outer", "pre inner", "post inner", "post outer"}));
}

// The output by which a pass-through is entered selects the input by which the walk leaves it.
// Here root hangs on output 1, so the walk goes on to input 1, which holds second; first on input
// 0 is skipped. The playable other is not visited either, as it is fed by the pass-through and
// does not feed root.
TEST(AudioPlayableWalk, APlayableReachedByItsSecondOutputContinuesThroughItsSecondInputOnly)
{
    TestPlayableGraph graph;
    auto* first = graph->CreatePlayable<NamedAudioPlayable>("first");
    auto* second = graph->CreatePlayable<NamedAudioPlayable>("second");
    auto* other = graph->CreatePlayable<NamedAudioPlayable>("other");
    auto* root = graph->CreatePlayable<NamedAudioPlayable>("root");
    Playable* passThrough = graph->CreatePlayable<Playable>(kPlayableDataAny);
    // Output 0 goes to other and output 1 to root, so two outputs are needed before the
    // connections below.
    passThrough->SetOutputCount(2);
    ASSERT_TRUE(Playable::Connect(first, 0, passThrough, -1));
    // The order of these two connections matters: first takes input 0 and second input 1.
    ASSERT_TRUE(Playable::Connect(second, 0, passThrough, -1));
    ASSERT_TRUE(Playable::Connect(passThrough, 0, other, -1));
    ASSERT_TRUE(Playable::Connect(passThrough, 1, root, -1));
    EXPECT_EQ(Walk(*root), (std::vector<std::string>{"pre root", "pre second", "post second", "post root"}));
}

// A recursive walk would need a stack frame per link and could overflow the stack at this depth.
// The links are non-audio playables, so only the two ends appear in the log.
TEST(AudioPlayableWalk, AChainOfAHundredThousandAndALoopAreWalkedWithoutRecursion)
{
    TestPlayableGraph graph;
    auto* root = graph->CreatePlayable<NamedAudioPlayable>("root");
    Playable* below = root;
    for (int i = 0; i < 100000; ++i)
    {
        Playable* next = graph->CreatePlayable<Playable>(kPlayableDataAny);
        // Each new playable feeds the one before it, so the chain grows away from root and below
        // is its far end.
        ASSERT_TRUE(Playable::Connect(next, 0, below, -1));
        below = next;
    }
    auto* leaf = graph->CreatePlayable<NamedAudioPlayable>("leaf");
    ASSERT_TRUE(Playable::Connect(leaf, 0, below, -1));
    EXPECT_EQ(Walk(*root), (std::vector<std::string>{"pre root", "pre leaf", "post leaf", "post root"}));

    // Two playables feeding each other: each is visited once.
    TestPlayableGraph looped;
    auto* a = looped->CreatePlayable<NamedAudioPlayable>("a");
    auto* b = looped->CreatePlayable<NamedAudioPlayable>("b");
    ASSERT_TRUE(Playable::Connect(a, 0, b, -1));
    ASSERT_TRUE(Playable::Connect(b, 0, a, -1));
    // Coming back to a through b's input ends that branch instead of starting a second visit, so b
    // is finished first and a last.
    EXPECT_EQ(Walk(*a), (std::vector<std::string>{"pre a", "pre b", "post b", "post a"}));
}

// Release runs from the output's source towards the inputs, a playable before those that feed it.
// The ownership flag has to be dropped as well, even though no channel group was created for leaf
// here.
TEST(ReleaseAudioPlayableResources, ReleasesEveryAudioPlayableAndMarksTheOutput)
{
    TestPlayableGraph graph;
    auto* root = graph->CreatePlayable<NamedAudioPlayable>("root");
    auto* leaf = graph->CreatePlayable<NamedAudioPlayable>("leaf");
    leaf->m_OwnsChannelGroup = true;
    ASSERT_TRUE(Playable::Connect(leaf, 0, root, -1));
    auto* output = graph->CreateOutput<AudioPlayableOutput>();
    ASSERT_TRUE(output->SetSourcePlayable(root));
    gVisits.clear();
    ReleaseAudioPlayableResources(*output, nullptr);
    EXPECT_EQ(gVisits, (std::vector<std::string>{"release root", "release leaf"}));
    EXPECT_FALSE(leaf->m_OwnsChannelGroup);
    EXPECT_TRUE(output->needsAudioSetup);
}

TEST(ReleaseAudioPlayableResources, AnOutputWithoutAValidSourceIsOnlyMarked)
{
    TestPlayableGraph graph;
    auto* root = graph->CreatePlayable<NamedAudioPlayable>("root");
    auto* destroyed = graph->CreateOutput<AudioPlayableOutput>();
    ASSERT_TRUE(destroyed->SetSourcePlayable(root));
    auto* none = graph->CreateOutput<AudioPlayableOutput>();
    graph->DestroyPlayable(root->GetHandle());
    // The output still holds the raw pointer to root, as the next check shows, so release has to
    // go through the checked lookup to avoid touching a playable that is going away.
    EXPECT_EQ(GetAudioPlayableOutputSource(*destroyed), nullptr) << "a playable being destroyed is no source";
    EXPECT_EQ(destroyed->GetSourcePlayableUnchecked(), root);
    gVisits.clear();
    ReleaseAudioPlayableResources(*destroyed, nullptr);
    ReleaseAudioPlayableResources(*none, nullptr);
    EXPECT_TRUE(gVisits.empty());
    EXPECT_TRUE(destroyed->needsAudioSetup);
    EXPECT_TRUE(none->needsAudioSetup);
}

// A handle is a node together with a version: the same node with version 5 instead of 4 is another
// playable, and so is version 4 without the node.
TEST(PlayableHandles, CompareHandleAndVersionComparesBoth)
{
    PlayableNode node{};
    EXPECT_TRUE(CompareHandleAndVersion(HPlayable{&node, 4}, HPlayable{&node, 4}));
    EXPECT_FALSE(CompareHandleAndVersion(HPlayable{&node, 4}, HPlayable{&node, 5}));
    EXPECT_FALSE(CompareHandleAndVersion(HPlayable{&node, 4}, HPlayable{nullptr, 4}));
}

class AudioPlayableCloseTest : public AudioManagerTest
{
protected:
    void TearDown() override
    {
        // The recorder is a local of the test body and is already gone here. It has to be detached
        // before the base class tears down, or kit calls made there would be reported to a dead
        // object.
        SetKitCallRecorder(nullptr);
        AudioManagerTest::TearDown();
    }
};

TEST_F(AudioPlayableCloseTest, ClosingTheAudioSystemReleasesEveryOutputsChannelGroupsAndEmptiesTheList)
{
    ASSERT_TRUE(Manager().InitKit(0));
    TestPlayableGraph graph;
    auto* root = graph->CreatePlayable<NamedAudioPlayable>("root");
    auto* borrowing = graph->CreatePlayable<NamedAudioPlayable>("borrowing");
    ASSERT_TRUE(Playable::Connect(borrowing, 0, root, -1));
    // A real group from the kit, so that its release shows up in the recorder.
    ASSERT_EQ(Manager().GetKitSystem()->CreateChannelGroup("PlayableGroup", &root->m_ChannelGroup), kKitOK);
    root->m_OwnsChannelGroup = true;
    // Both playables point to the same group but only root is marked as its owner. Releasing by
    // pointer alone would release the group twice.
    borrowing->m_ChannelGroup = root->m_ChannelGroup;
    auto* output = graph->CreateOutput<AudioPlayableOutput>();
    ASSERT_TRUE(output->SetSourcePlayable(root));
    auto* withoutSource = graph->CreateOutput<AudioPlayableOutput>();
    // The outputs are put on the manager's list by hand; closing the kit reaches only the outputs
    // linked there.
    Manager().GetAudioPlayableOutputs().PushBack(output->m_AudioLink);
    Manager().GetAudioPlayableOutputs().PushBack(withoutSource->m_AudioLink);
    KitCallRecorder recorder;
    // Attached after the group is created, so the recorder sees the calls made from here on.
    SetKitCallRecorder(&recorder);
    gVisits.clear();
    Manager().CloseKit();
    EXPECT_EQ(gVisits, (std::vector<std::string>{"release root", "release borrowing"}));
    EXPECT_EQ(recorder.Count("ChannelGroup.Release PlayableGroup"), 1u) << "only its owner releases it";
    EXPECT_EQ(root->m_ChannelGroup, nullptr);
    EXPECT_FALSE(root->m_OwnsChannelGroup);
    // The borrower's pointer has to be cleared too, or it would dangle once root has released the
    // group.
    EXPECT_EQ(borrowing->m_ChannelGroup, nullptr);
    EXPECT_TRUE(output->needsAudioSetup);
    EXPECT_TRUE(withoutSource->needsAudioSetup);
    // The graph and its outputs die at the end of this body, before the manager is torn down, so
    // the list must not keep links into them.
    EXPECT_TRUE(Manager().GetAudioPlayableOutputs().IsEmpty());
}
} // namespace AudioPlayableTests
