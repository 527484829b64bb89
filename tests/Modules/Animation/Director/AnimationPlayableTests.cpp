// The animation playable base and its output: inputs reached through
// playables of other data types, the inputs-changed mark of public and
// internal connections, reallocation marks, the output's processor phases
// and its attachment to the target Animator.
#include <gtest/gtest.h>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorGraphEvaluation.h"
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Nodes and outputs are created through one graph member, so a test can connect any of them to
// each other without setting up a graph of its own.
class AnimationPlayableTest : public ObjectModelTest
{
protected:
    AnimationPlayable* Node() { return m_Graph->CreatePlayable<AnimationPlayable>(); }
    TestPlayableGraph m_Graph;
};
} // namespace

TEST_F(AnimationPlayableTest, InputsAreReachedThroughPlayablesOfOtherDataTypesAndMissingOnesAreNull)
{
    // mixer input 0 <- any-playable output port 1 <- clip b at its input 1.
    AnimationPlayable* mixer = Node();
    AnimationPlayable* a = Node();
    AnimationPlayable* b = Node();
    // This node is not an AnimationPlayable and carries the "any" data type, so a lookup from the
    // mixer has to pass through it to reach an animation node.
    RecordingPlayable* any = m_Graph->CreatePlayable<RecordingPlayable>("any", nullptr, kPlayableDataAny);
    // Two output ports are needed for the lookup below: the port number the mixer is wired to
    // selects which input of this node is followed.
    any->SetOutputCount(2);
    // An input index of -1 appends: a lands on input 0 and b on input 1.
    ASSERT_TRUE(Playable::Connect(a, 0, any, -1));
    ASSERT_TRUE(Playable::Connect(b, 0, any, -1));
    ASSERT_TRUE(Playable::Connect(any, 1, mixer, -1));
    mixer->SetInputCount(2); // input 1 stays empty

    // The mixer's input 0 is wired to port 1 of the any-playable, so the lookup continues at that
    // node's input 1 and returns b. Returning a would mean the port was ignored.
    EXPECT_EQ(AnimationPlayable::GetAnimationInput(mixer, 0), b);
    EXPECT_EQ(AnimationPlayable::GetAnimationInput(mixer, 1), nullptr);
    // With an input count of 2, index 2 is the first one past the end. It gives null just like the
    // empty input 1, the index -1 and a null node, so callers need one null check for all four
    // cases.
    EXPECT_EQ(AnimationPlayable::GetAnimationInput(mixer, 2), nullptr);
    EXPECT_EQ(AnimationPlayable::GetAnimationInput(mixer, -1), nullptr);
    EXPECT_EQ(AnimationPlayable::GetAnimationInput(nullptr, 0), nullptr);

    dynamic_array<AnimationPlayable*> gathered(kMemTempAlloc);
    mixer->GatherClipNodes(gathered);
    EXPECT_TRUE(gathered.empty()) << "the base gathers nothing itself and its leaves have no inputs";
    // The walk up stops at the playable with two output ports.
    EXPECT_EQ(AnimationPlayable::FindTopAnimationNode(b, kPlayableDataAnimation), b);
    // The requested data type decides where the walk up may end. Asking for animation leaves b as
    // its own top, while asking for "any" accepts the any-playable above it.
    EXPECT_EQ(AnimationPlayable::FindTopAnimationNode(b, kPlayableDataAny), any);
    AnimationPlayable* top = Node();
    ASSERT_TRUE(Playable::Connect(mixer, 0, top, -1));
    // Here the parent is an animation node with a single output, so the walk moves up one step to
    // top.
    EXPECT_EQ(AnimationPlayable::FindTopAnimationNode(mixer, kPlayableDataAnimation), top);
    EXPECT_EQ(AnimationPlayable::FindTopAnimationNode(nullptr, kPlayableDataAnimation), nullptr);
}

TEST_F(AnimationPlayableTest, PublicConnectionsMarkInputsChangedInternalOnesAndTheSnapshotClearIt)
{
    AnimationPlayable* root = Node();
    AnimationPlayable* leaf = Node();
    ASSERT_TRUE(Playable::Connect(leaf, 0, root, -1));
    // Connect puts the mark on the node that received the input, here root, and the subtree query
    // counts the mark of the node it starts from.
    EXPECT_EQ(root->m_InputsChanged, 1);
    EXPECT_TRUE(AnimationPlayable::SubtreeHasInputsChanged(*root));

    const AnimationEvalConstant bindings;
    // The snapshot pass is what resets the mark. A null output buffer is accepted here, since the
    // pass has nothing to copy for this node.
    root->SnapshotPass(bindings, nullptr);
    EXPECT_EQ(root->m_InputsChanged, 0);

    AnimationPlayable* internalRoot = Node();
    AnimationPlayable* internalLeaf = Node();
    ASSERT_TRUE(AnimationPlayable::ConnectInternal(internalLeaf, internalRoot, 0, -1));
    // The edge itself is checked first, so the missing mark below comes from using ConnectInternal
    // and not from a connection that failed.
    EXPECT_EQ(internalRoot->GetInput(0), internalLeaf);
    EXPECT_FALSE(AnimationPlayable::SubtreeHasInputsChanged(*internalRoot));
}

TEST_F(AnimationPlayableTest, MarkingANodeForReallocationMarksItsTopAncestorOnly)
{
    AnimationPlayable* root = Node();
    AnimationPlayable* mid = Node();
    AnimationPlayable* leaf = Node();
    ASSERT_TRUE(Playable::Connect(mid, 0, root, -1));
    ASSERT_TRUE(Playable::Connect(leaf, 0, mid, -1));
    // Two different flags are involved: the node itself gets m_NeedsReallocation, and the top of
    // its chain gets m_SubtreeNeedsReallocation. The node in between stays unmarked, so code
    // looking for pending work must ask the top node, not an arbitrary ancestor.
    AnimationPlayable::MarkNeedsReallocation(*leaf);
    EXPECT_EQ(leaf->m_NeedsReallocation, 1);
    EXPECT_EQ(root->m_SubtreeNeedsReallocation, 1);
    EXPECT_EQ(mid->m_SubtreeNeedsReallocation, 0);

    // Marking works upwards from the given node. Root is flagged for itself and its child mid is
    // not touched.
    AnimationPlayable::MarkNeedsReallocation(*root);
    EXPECT_EQ(root->m_NeedsReallocation, 1);
    EXPECT_EQ(mid->m_NeedsReallocation, 0);
}

TEST_F(AnimationPlayableTest, TheOutputRunsInPhasesZeroAndOneOnlyForAPhysicsTarget)
{
    Animator* animator = NewRegisteredObject<Animator>();
    AnimationPlayableOutput* output = m_Graph->CreateOutput<AnimationPlayableOutput>();
    struct Case
    {
        bool target;
        int32_t updateMode;
        uint32_t first, second;
    };
    // Each row gives target, update mode and the two expected phases. Only the row with a target
    // in mode 1 moves to phases 0 and 1; mode 2, mode 0 and an output without a target stay at 3
    // and 4.
    for (const Case& c : {Case{false, 0, 3, 4}, Case{true, 0, 3, 4}, Case{true, 1, 0, 1}, Case{true, 2, 3, 4}})
    {
        animator->SetUpdateMode(c.updateMode);
        // One output is reused for the whole table, so the phases must follow the current target
        // and mode at each collection and not those of an earlier row.
        output->SetTarget(c.target ? animator : nullptr);
        dynamic_array<PlayableOutputProcessorEntry> entries(kMemTempAlloc);
        output->CollectProcessors(entries);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].phase, c.first) << c.target << " " << c.updateMode;
        EXPECT_EQ(entries[1].phase, c.second) << c.target << " " << c.updateMode;
        // The phase changes with the target but the pair does not: the prepare function always
        // comes first, one phase ahead of the evaluate function.
        EXPECT_EQ(entries[0].function, &PrepareAnimatorOutputs);
        EXPECT_EQ(entries[1].function, &EvaluateAnimatorOutputs);
    }
    // The output lets go of the Animator before the Animator is destroyed; destruction with a
    // target still attached is covered by the next test.
    output->SetTarget(nullptr);
    DestroySingleObject(animator);
}

TEST_F(AnimationPlayableTest, TheOutputReattachesOnEverySourceChangeAndLetsAGoneTargetGo)
{
    Animator* animator = NewRegisteredObject<Animator>();
    AnimationPlayableOutput* first = m_Graph->CreateOutput<AnimationPlayableOutput>();
    AnimationPlayableOutput* second = m_Graph->CreateOutput<AnimationPlayableOutput>();
    AnimationPlayable* root = Node();
    RecordingPlayable* any = m_Graph->CreatePlayable<RecordingPlayable>("any", nullptr, kPlayableDataAny);
    first->SetTarget(animator);
    second->SetTarget(animator);
    ASSERT_TRUE(first->SetSourcePlayable(root));
    EXPECT_EQ(first->GetResolvedSource(), root);
    // Second was attached last, so first can only be at the back because setting its source
    // attached it again.
    EXPECT_EQ(animator->GetBoundPlayables().back().m_OutputObject, first);

    // The same source again still detaches and attaches: the output moves to the end.
    second->SetSourcePlayable(nullptr);
    // Even a null source counts as a change and moves second to the back, which sets up the check
    // that follows.
    ASSERT_EQ(animator->GetBoundPlayables().back().m_OutputObject, second);
    ASSERT_TRUE(first->SetSourcePlayable(root));
    EXPECT_EQ(animator->GetBoundPlayables().back().m_OutputObject, first);
    // The move must not leave the old entry behind: two outputs still give two entries.
    EXPECT_EQ(animator->GetBoundPlayables().size(), 2u);

    // Through a playable of data type 3 the output resolves the node at the input its port names.
    ASSERT_TRUE(Playable::Connect(root, 0, any, -1));
    // Second still uses output port 0, which names input 0 of the any-playable, and that is root.
    ASSERT_TRUE(second->SetSourcePlayable(any));
    EXPECT_EQ(second->GetResolvedSource(), root);
    // Port 1 would name input 1, which the any-playable does not have, so the resolved source
    // becomes null although the source playable is still set.
    second->SetSourceOutputPort(1);
    EXPECT_EQ(second->GetResolvedSource(), nullptr);

    // The flag is cleared first because the attachments above may have raised it. Connecting root
    // to the any-playable marked the receiving side, not root, so a topology change finds nothing
    // new below first.
    animator->ClearBoundOutputsNeedRebind();
    first->OnTopologyChanged();
    EXPECT_FALSE(animator->GetBoundOutputsNeedRebind());
    ASSERT_TRUE(Playable::Connect(Node(), 0, root, -1));
    first->OnTopologyChanged();
    EXPECT_TRUE(animator->GetBoundOutputsNeedRebind()) << "a publicly connected input is still unsnapshotted below";

    first->ReleaseReferencesTo(root->GetAsset());
    EXPECT_EQ(first->GetTarget(), animator) << "another object leaves the target alone";
    DestroySingleObject(animator);
    // Both outputs shared the Animator, so its destruction has to reach each of them and leave
    // null instead of a stale pointer.
    EXPECT_EQ(first->GetTarget(), nullptr);
    EXPECT_EQ(second->GetTarget(), nullptr);
}
