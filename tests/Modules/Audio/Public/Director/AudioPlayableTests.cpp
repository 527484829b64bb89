// The walk over an audio output's playables: visits in depth-first order
// around non-audio playables, a pass-through reached by its second output
// continued through its second input only, and an output without a valid
// source only marked; at the audio system's close every registered output
// gives back its playables' channel groups and leaves the manager's list.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/Public/Director/AudioPlayable.h"
#include "Platform/Audio/KitCallRecord.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"

namespace AudioPlayableTests
{
std::vector<std::string> gVisits;

struct NamedAudioPlayable : AudioPlayable
{
    explicit NamedAudioPlayable(const char* name) : name(name)
    {
        m_Alive = true;
        m_Version = 2;
    }
    void ReleaseResources(KitSystem*) override { gVisits.push_back(std::string("release ") + name); }
    std::string name;
};

void RecordPre(AudioPlayable& playable, AudioPlayableWalkContext&)
{
    gVisits.push_back("pre " + static_cast<NamedAudioPlayable&>(playable).name);
}

void RecordPost(AudioPlayable& playable, AudioPlayableWalkContext&)
{
    gVisits.push_back("post " + static_cast<NamedAudioPlayable&>(playable).name);
}

std::vector<std::string> Walk(PlayableNode& root)
{
    gVisits.clear();
    AudioPlayableWalkContext context;
    context.current = &root;
    AudioPlayableWalk(&RecordPre, &RecordPost, context);
    return gVisits;
}

TEST(AudioPlayableWalk, PassesThroughANonAudioPlayableWithTheInnerPostVisitFirst)
{
    NamedAudioPlayable outer("outer");
    NamedAudioPlayable inner("inner");
    PlayableNode mixer;
    const PlayableInput mixerInputs[] = {{&inner, 1.0f}};
    mixer.m_Inputs = mixerInputs;
    mixer.m_InputCount = 1;
    const PlayableInput outerInputs[] = {{&mixer, 0.5f}};
    outer.m_Inputs = outerInputs;
    outer.m_InputCount = 1;
    EXPECT_EQ(Walk(outer), (std::vector<std::string>{"pre outer", "pre inner", "post inner", "post outer"}));
}

TEST(AudioPlayableWalk, APlayableReachedByItsSecondOutputContinuesThroughItsSecondInputOnly)
{
    NamedAudioPlayable first("first");
    NamedAudioPlayable second("second");
    NamedAudioPlayable other("other");
    PlayableNode passThrough;
    const PlayableInput passInputs[] = {{&first, 1.0f}, {&second, 1.0f}};
    passThrough.m_Inputs = passInputs;
    passThrough.m_InputCount = 2;
    NamedAudioPlayable root("root");
    PlayableNode* const outputs[] = {&other, &root};
    passThrough.m_Outputs = outputs;
    passThrough.m_OutputCount = 2;
    const PlayableInput rootInputs[] = {{&passThrough, 1.0f}};
    root.m_Inputs = rootInputs;
    root.m_InputCount = 1;
    EXPECT_EQ(Walk(root), (std::vector<std::string>{"pre root", "pre second", "post second", "post root"}));
}

TEST(ReleaseAudioPlayableResources, ReleasesEveryAudioPlayableAndMarksTheOutput)
{
    NamedAudioPlayable root("root");
    NamedAudioPlayable leaf("leaf");
    leaf.m_OwnsChannelGroup = true;
    const PlayableInput rootInputs[] = {{&leaf, 1.0f}};
    root.m_Inputs = rootInputs;
    root.m_InputCount = 1;
    AudioPlayableOutput output;
    output.source = HPlayable{&root, root.m_Version};
    gVisits.clear();
    ReleaseAudioPlayableResources(output, nullptr);
    EXPECT_EQ(gVisits, (std::vector<std::string>{"release root", "release leaf"}));
    EXPECT_FALSE(leaf.m_OwnsChannelGroup);
    EXPECT_TRUE(output.needsAudioSetup);
}

TEST(ReleaseAudioPlayableResources, AnOutputWithoutAValidSourceIsOnlyMarked)
{
    NamedAudioPlayable root("root");
    AudioPlayableOutput stale;
    stale.source = HPlayable{&root, root.m_Version + 2};
    AudioPlayableOutput destroyed;
    destroyed.source = HPlayable{&root, root.m_Version};
    gVisits.clear();
    ReleaseAudioPlayableResources(stale, nullptr);
    root.m_Alive = false;
    ReleaseAudioPlayableResources(destroyed, nullptr);
    EXPECT_TRUE(gVisits.empty());
    EXPECT_TRUE(stale.needsAudioSetup);
    EXPECT_TRUE(destroyed.needsAudioSetup);
}

TEST(PlayableHandles, CompareHandleAndVersionComparesBoth)
{
    PlayableNode node;
    EXPECT_TRUE(CompareHandleAndVersion(HPlayable{&node, 4}, HPlayable{&node, 4}));
    EXPECT_FALSE(CompareHandleAndVersion(HPlayable{&node, 4}, HPlayable{&node, 5}));
    EXPECT_FALSE(CompareHandleAndVersion(HPlayable{&node, 4}, HPlayable{nullptr, 4}));
    node.m_PlayState = kPlayablePlaying;
    EXPECT_EQ(GetPlayableState(node), kPlayablePlaying);
    node.m_DelayPending = true;
    EXPECT_EQ(GetPlayableState(node), kPlayableDelayed);
}

class AudioPlayableCloseTest : public AudioManagerTest
{
protected:
    void TearDown() override
    {
        SetKitCallRecorder(nullptr);
        AudioManagerTest::TearDown();
    }
};

TEST_F(AudioPlayableCloseTest, ClosingTheAudioSystemReleasesEveryOutputsChannelGroupsAndEmptiesTheList)
{
    ASSERT_TRUE(Manager().InitKit(0));
    NamedAudioPlayable root("root");
    NamedAudioPlayable borrowing("borrowing");
    const PlayableInput rootInputs[] = {{&borrowing, 1.0f}};
    root.m_Inputs = rootInputs;
    root.m_InputCount = 1;
    ASSERT_EQ(Manager().GetKitSystem()->CreateChannelGroup("PlayableGroup", &root.m_ChannelGroup), kKitOK);
    root.m_OwnsChannelGroup = true;
    borrowing.m_ChannelGroup = root.m_ChannelGroup;
    AudioPlayableOutput output;
    output.source = HPlayable{&root, root.m_Version};
    AudioPlayableOutput withoutSource;
    Manager().GetAudioPlayableOutputs().PushBack(output.m_AudioLink);
    Manager().GetAudioPlayableOutputs().PushBack(withoutSource.m_AudioLink);
    KitCallRecorder recorder;
    SetKitCallRecorder(&recorder);
    gVisits.clear();
    Manager().CloseKit();
    EXPECT_EQ(gVisits, (std::vector<std::string>{"release root", "release borrowing"}));
    EXPECT_EQ(recorder.Count("ChannelGroup.Release PlayableGroup"), 1u) << "only its owner releases it";
    EXPECT_EQ(root.m_ChannelGroup, nullptr);
    EXPECT_FALSE(root.m_OwnsChannelGroup);
    EXPECT_EQ(borrowing.m_ChannelGroup, nullptr);
    EXPECT_TRUE(output.needsAudioSetup);
    EXPECT_TRUE(withoutSource.needsAudioSetup);
    EXPECT_TRUE(Manager().GetAudioPlayableOutputs().IsEmpty());
}
} // namespace AudioPlayableTests
