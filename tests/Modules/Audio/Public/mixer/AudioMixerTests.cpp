// The mixer asset with its groups and snapshots: their stored forms and the
// references they hand out; the guarded operations and their messages;
// routing into the manager's effects group or another mixer's group, mute
// and solo, exposed parameters and snapshots; deleting a mixer unloads the
// mixers routed into it; a routing cycle is reported once and broken; every
// block goes at unload; new GUIDs for objects made by code.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Modules/Audio/Public/mixer/AudioMixerParameters.h"
#include "Modules/Audio/Public/mixer/MixerEffects.h"
#include "Modules/Audio/Public/mixer/MixerMath.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "tests/Modules/Audio/Public/mixer/AudioMixerAssetTestSupport.h"
#include "tests/Modules/Audio/Public/mixer/MixerRuntimeTestSupport.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace AudioMixerTests
{
using namespace audio::mixer;
using MixerRuntimeTestSupport::AddParameter;
using MixerRuntimeTestSupport::TwoGroupMixer;

// Records the references a remap walk hands out.
struct ReferenceRecorder : GenerateIDFunctor
{
    // Keeps repeats and the order of the walk, because the tests compare the whole list and expect
    // a start snapshot to appear twice.
    std::vector<int32_t> ids;
    // Hands back the ID it was given, so each reference maps to itself and the walk serves only to
    // list them.
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override
    {
        ids.push_back(instanceID);
        return instanceID;
    }
};

// Lists the direct children of the type tree's root in the order the object transfers them. Fields
// nested inside a child, such as the contents of m_MixerConstant, are not listed.
std::vector<std::string> FieldNames(Object& object)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0, &object, object.GetType()->GetSize());
    object.VirtualTransfer(builder);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

// Walks the object through its own VirtualTransfer, so the IDs come in stored field order. The
// remap holds a pointer to the recorder, which must live until the walk is over.
std::vector<int32_t> References(Object& object)
{
    ReferenceRecorder recorder;
    PPtrRemapTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&recorder);
    object.VirtualTransfer(remap);
    return recorder.ids;
}

class AudioMixerTest : public AudioMixerAssetTest
{
};

// The mixer is routed into a second mixer first, so that m_OutputGroup holds a real reference when
// the fields are walked and when they are written and read back.
TEST_F(AudioMixerTest, TheThreeClassesStoreTheirFieldsInOrderAndHandOutTheirReferencesInOrder)
{
    MixerAssets assets = MakeMixer(TwoGroupMixer());
    AudioMixer& mixer = *assets.mixer;
    MixerAssets target = MakeMixer(TwoGroupMixer(), "Target");
    mixer.SetOutputGroup(target.groups[1]);
    mixer.SetSuspendThreshold(-40.0f);
    mixer.SetEnableSuspend(false);
    mixer.SetUpdateMode(AudioMixer::kMixerUpdateUnscaledTime);

    EXPECT_EQ(FieldNames(mixer), (std::vector<std::string>{"m_Name", "m_OutputGroup", "m_MasterGroup", "m_Snapshots", "m_StartSnapshot",
                                                           "m_SuspendThreshold", "m_EnableSuspend", "m_UpdateMode", "m_MixerConstant"}));
    EXPECT_EQ(FieldNames(*assets.groups[0]), (std::vector<std::string>{"m_Name", "m_AudioMixer", "m_GroupID", "m_Children"}));
    EXPECT_EQ(FieldNames(*assets.snapshots[0]), (std::vector<std::string>{"m_Name", "m_AudioMixer", "m_SnapshotID"}));
    // The four IDs are the output group, the master group, the single entry of m_Snapshots and
    // then m_StartSnapshot, which names that same snapshot again.
    EXPECT_EQ(References(mixer), (std::vector<int32_t>{target.groups[1]->GetInstanceID(), assets.groups[0]->GetInstanceID(),
                                                       assets.snapshots[0]->GetInstanceID(), assets.snapshots[0]->GetInstanceID()}));
    // Master refers back to its mixer and down to its one child, Music. The parent link is not
    // stored; only m_Children gives the tree.
    EXPECT_EQ(References(*assets.groups[0]), (std::vector<int32_t>{mixer.GetInstanceID(), assets.groups[1]->GetInstanceID()}));
    EXPECT_EQ(References(*assets.snapshots[0]), (std::vector<int32_t>{mixer.GetInstanceID()}));

    // Written and read back, with a runtime built on the first read constant (released before the next read).
    MixerAssets copy = MakeMixer(MixerConstantDescription{}, "Copy", false);
    ReadStoredObject(*copy.mixer, WriteStoredObject(mixer));
    // The copy was made with the name "Copy", so "Mixer" can only have come from the stored bytes.
    EXPECT_STREQ(copy.mixer->GetName(), "Mixer");
    // References are read back as references: the copy points at the same group and snapshot
    // objects as the source and gets none of its own.
    EXPECT_EQ(copy.mixer->GetOutputGroup(), target.groups[1]);
    EXPECT_EQ(copy.mixer->GetMasterGroup(), assets.groups[0]);
    EXPECT_EQ(copy.mixer->GetStartSnapshot(), assets.snapshots[0]);
    EXPECT_EQ(copy.mixer->GetSuspendThreshold(), -40.0f);
    EXPECT_FALSE(copy.mixer->GetEnableSuspend());
    EXPECT_EQ(copy.mixer->GetUpdateMode(), AudioMixer::kMixerUpdateUnscaledTime);
    ASSERT_NE(copy.mixer->GetConstant(), nullptr);
    EXPECT_EQ(copy.mixer->GetConstant()->numGroups, 2u);
    // Starts a runtime on the constant just read, so that the second read has something to
    // release.
    ASSERT_TRUE(copy.mixer->EnsureRuntime());
    ReadStoredObject(*copy.mixer, WriteStoredObject(mixer));
    EXPECT_EQ(copy.mixer->GetRuntime(), nullptr);
    // The constant from the second read must be able to carry a runtime of its own, after the one
    // before it is gone.
    EXPECT_TRUE(copy.mixer->EnsureRuntime());

    AudioMixerGroup* groupCopy = NewRegisteredObject<AudioMixerGroup>();
    ReadStoredObject(*groupCopy, WriteStoredObject(*assets.groups[0]));
    EXPECT_EQ(groupCopy->GetGroupID(), GUID(1, 0, 0, 0));
    EXPECT_EQ(groupCopy->GetAudioMixer(), &mixer);
    ASSERT_EQ(groupCopy->GetChildren().size(), 1u);
    // A child is held as a stored reference and has to be resolved to reach the object; here it
    // leads to the original Music group.
    EXPECT_EQ(groupCopy->GetChildren()[0].Resolve(), assets.groups[1]);
    AudioMixerSnapshot* snapshotCopy = NewRegisteredObject<AudioMixerSnapshot>();
    ReadStoredObject(*snapshotCopy, WriteStoredObject(*assets.snapshots[0]));
    EXPECT_EQ(snapshotCopy->GetSnapshotID(), GUID(3, 0, 0, 0));
    EXPECT_STREQ(snapshotCopy->GetName(), "Snapshot");
}

// A mixer that has no constant still has to produce a complete stored form, so the write reports
// the problem and goes on with an empty constant.
TEST_F(AudioMixerTest, WritingAMixerWithoutConstantReportsItAndWritesAnEmptyOne)
{
    MixerAssets assets = MakeMixer(TwoGroupMixer(), "Bare", false);
    ScopedLogCapture log;
    const dynamic_array<uint8_t> bytes = WriteStoredObject(*assets.mixer);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Unable to generate valid runtime data for serialization of AudioMixer: Bare.");
    // Guards the iterator arithmetic below: end() - 48 must not fall before the start of the
    // array.
    ASSERT_GE(bytes.size(), 48u);
    // The constant is the last field of a mixer, so its bytes are the last ones written. Twelve
    // words of 4 bytes make 48, all of them zero for an empty constant.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 48, bytes.end()), std::vector<uint8_t>(48, 0)) << "twelve zero words last";
    // The write also leaves its mark on the mixer, which now holds a constant where it had none.
    ASSERT_NE(assets.mixer->GetConstant(), nullptr);
}

// Each case takes away one thing a runtime needs, then makes the same three calls twice over: with
// audio enabled, where each call reports, and with audio disabled, where none does.
TEST_F(AudioMixerTest, GuardedOperationsReportAMixerThatCannotStartAndSayNothingWhileAudioIsDisabled)
{
    struct Case
    {
        const char* name;
        bool constant;
        // Swaps the valid constant for one without snapshots after the mixer has been made.
        bool breakRule;
        bool startSnapshot;
        // The rule message expected ahead of the others, or null where the mixer fails to start
        // without breaking a rule of the constant.
        const char* firstError;
    };
    const Case cases[] = {
        {"no constant", false, false, true, nullptr},
        {"a constant without snapshots", true, true, true, "AudioMixer constant breaks a rule of the runtime: a mixer has at least one snapshot"},
        {"no start snapshot", true, false, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MixerConstantDescription description = TwoGroupMixer();
        // Made from the unbroken description, so the group and snapshot objects exist in each case
        // and only the constant or the start snapshot differs.
        MixerAssets assets = MakeMixer(description, c.name, c.constant);
        if (c.breakRule)
        {
            description.snapshots.clear();
            // The new constant is written with the mixer's own allocator, since the mixer takes it
            // over and frees it at unload.
            assets.mixer->SetConstant(WriteMixerConstant(description, assets.mixer->GetAllocator()));
        }
        if (!c.startSnapshot)
            assets.mixer->SetStartSnapshot(nullptr);
        // Opened after SetConstant, so the rule message counted below is one logged by the calls
        // that follow, when the mixer first tries to start.
        ScopedLogCapture log;
        assets.mixer->Update(0.0f);
        EXPECT_FALSE(assets.mixer->SetExposedParameter("Anything", 1.0f));
        EXPECT_EQ(assets.mixer->GetGroupChannelGroup(GUID(1, 0, 0, 0)), nullptr);
        const size_t ruleErrors = c.firstError ? 1 : 0;
        // The broken constant gives 1 + 3 = 4 entries, the other two cases 0 + 3 = 3. Were the
        // rule reported at each attempt to start, the first of these would be 6.
        ASSERT_EQ(log.Count(), ruleErrors + 3) << "the rule once, then each call";
        if (c.firstError)
        {
            EXPECT_EQ(log.Entry(0).message, c.firstError);
        }
        // Starts behind the rule message, if there is one, so that what remains is one entry for
        // each of the three calls.
        for (size_t i = ruleErrors; i < log.Count(); ++i)
        {
            EXPECT_EQ(log.Entry(i).message, "Mixer is not initialized");
            EXPECT_EQ(log.Entry(i).instanceID, assets.mixer->GetInstanceID());
        }
        EXPECT_EQ(assets.mixer->GetRuntime(), nullptr);

        // The mixer is still unable to start, so an empty log shows that the disabled state is
        // what silences it.
        Manager().SetDisableAudio(true);
        log.Clear();
        assets.mixer->Update(0.0f);
        EXPECT_FALSE(assets.mixer->SetExposedParameter("Anything", 1.0f));
        assets.mixer->ResumeChain();
        EXPECT_EQ(log.Count(), 0u) << "audio disabled";
        // The manager is shared by the cases of this loop; left disabled, it would keep the next
        // case from logging its messages.
        Manager().SetDisableAudio(false);
    }
}

// Three routes in turn: no output group, a group of a mixer that can start, and a group of a mixer
// that cannot.
TEST_F(AudioMixerTest, OutputGoesToTheEffectsGroupOrTheOutputGroupAndAnOutputMixerThatCannotStartIsReported)
{
    ScopedLogCapture log;
    MixerAssets plain = MakeMixer(TwoGroupMixer(), "Plain");
    ASSERT_TRUE(plain.mixer->EnsureRuntime());
    EXPECT_EQ(OutputOf(*plain.mixer), Manager().GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(log.Count(), 0u) << "a null output plays through FX_UseVol without a word";

    MixerAssets into = MakeMixer(TwoGroupMixer(), "Into");
    into.mixer->SetOutputGroup(plain.groups[1]);
    into.mixer->Update(0.0f);
    // Into's output lands on the channel group that Plain's runtime made for Music, so Plain needs
    // a runtime before Into can be routed.
    EXPECT_EQ(OutputOf(*into.mixer), plain.mixer->GetRuntime()->groupChannelGroups[1]);

    // Has its group objects but no constant: its Music group is a valid reference to set as an
    // output, while no channel group can be made for it.
    MixerAssets empty = MakeMixer(TwoGroupMixer(), "Empty", false);
    MixerAssets broken = MakeMixer(TwoGroupMixer(), "Broken");
    broken.mixer->SetOutputGroup(empty.groups[1]);
    log.Clear();
    broken.mixer->Update(0.0f);
    // The output mixer is asked to re-route and for its group: each time it cannot start.
    ASSERT_GE(log.Count(), 2u);
    // Leaves out the last entry, which is Broken's own message. The number of entries before it is
    // left open, as it depends on how often the output mixer is asked.
    for (size_t i = 0; i + 1 < log.Count(); ++i)
    {
        EXPECT_EQ(log.Entry(i).message, "Mixer is not initialized");
        // These messages carry the ID of Empty, the mixer that could not start, and not that of
        // Broken, which asked it.
        EXPECT_EQ(log.Entry(i).instanceID, empty.mixer->GetInstanceID());
    }
    EXPECT_EQ(log.Entries().back().message, "Invalid AudioMixerGroup output for mixer: Broken, routing directly to device output.");
    EXPECT_EQ(log.CountContaining("Invalid AudioMixerGroup output"), 1u);
    // Broken still starts and is heard: a failed output only changes where it plays, to the same
    // group a mixer without an output uses.
    EXPECT_EQ(OutputOf(*broken.mixer), Manager().GetChannelGroup_FX_UseVolume());
}

// GetGroupChannelGroup gives a source the channel group to play into. For a muted group it answers
// with the runtime's mute group, while the group's own channel group stays wired to its parent.
TEST_F(AudioMixerTest, ASoloedChildMutesItsSiblingsAndTheMasterForDirectSourcesWhileItsOwnPathStaysOpen)
{
    MixerConstantDescription description = TwoGroupMixer();
    // The first number is the index of the parent: Voices lies under Master, and Lead, with 2,
    // under Voices. That gives Music a sibling and the sibling a child.
    description.groups.push_back({"Voices", 0, 0, 1, 0, false, false, false, GUID(5, 0, 0, 0)});
    description.groups.push_back({"Lead", 2, 0, 1, 0, false, false, false, GUID(6, 0, 0, 0)});
    struct Case
    {
        const char* name;
        // Index of the group to solo, or -1 for none; mute works the same way.
        int32_t solo;
        int32_t mute;
        // True where the group is expected to answer with the mute group.
        std::vector<bool> muted; // Master, Music, Voices, Lead
    };
    // With Music soloed, Master answers muted to sources playing straight into it, though Music
    // still passes through it. Voices is off the soloed path and takes Lead with it. Muting Voices
    // alone also reaches down to Lead, and muting Master reaches all four. Solo and mute together
    // give the same answers as the solo alone, because Voices was already silent.
    const Case cases[] = {
        {"nothing", -1, -1, {false, false, false, false}},
        {"Music soloed", 1, -1, {true, false, true, true}},
        {"Music soloed, Voices muted", 1, 2, {true, false, true, true}},
        {"Voices muted", -1, 2, {false, false, true, true}},
        {"Master muted", -1, 0, {true, true, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that flags set for one do not carry over into the next.
        MixerConstantDescription mixer = description;
        if (c.solo >= 0)
            mixer.groups[c.solo].solo = true;
        if (c.mute >= 0)
            mixer.groups[c.mute].mute = true;
        MixerAssets assets = MakeMixer(mixer, c.name);
        ASSERT_TRUE(assets.mixer->EnsureRuntime());
        const AudioMixerRuntime& runtime = *assets.mixer->GetRuntime();
        for (size_t i = 0; i < mixer.groups.size(); ++i)
        {
            KitChannelGroup* answer = assets.mixer->GetGroupChannelGroup(mixer.groups[i].guid);
            EXPECT_EQ(answer == runtime.muteGroup, c.muted[i]) << mixer.groups[i].name;
            // An open group must answer with its own channel group; being different from the mute
            // group would not be enough.
            if (!c.muted[i])
            {
                EXPECT_EQ(answer, runtime.groupChannelGroups[i]) << mixer.groups[i].name;
            }
        }
        // The soloed group still reaches the output through its parents.
        EXPECT_EQ(ParentOf(runtime.groupChannelGroups[1]), runtime.groupChannelGroups[0]);
        // Holds in each case, even with Master muted: the tree of channel groups keeps its
        // connection to the output whatever the flags say.
        EXPECT_EQ(OutputOf(*assets.mixer), Manager().GetChannelGroup_FX_UseVolume());
    }
}

// Parameter 2 is followed throughout. It is -6 in the start snapshot, -30 in Quiet, and whatever
// the exposed name sets while that is in force.
TEST_F(AudioMixerTest, ExposedParametersAndSnapshotsGoByNameWithTheirMessagesAndResetReturnsToTheStart)
{
    MixerConstantDescription description = TwoGroupMixer();
    description.snapshots.push_back({"Quiet", {0.0f, 1.0f, -30.0f, 1.0f}, {}, GUID(4, 0, 0, 0)});
    // Binds the name to parameter 2, which is why the checks below read currentValues[2].
    description.exposed = {{"MusicVolume", 2}};
    MixerAssets assets = MakeMixer(description);
    AudioMixer& mixer = *assets.mixer;
    ScopedLogCapture log;
    EXPECT_FALSE(mixer.SetExposedParameter("NoSuchName", 1.0f));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Exposed name does not exist: NoSuchName");
    EXPECT_EQ(log.Entry(0).logType, LogType::Warning);
    EXPECT_EQ(log.Entry(0).instanceID, mixer.GetInstanceID());
    EXPECT_FALSE(mixer.ClearExposedParameter("NoSuchName"));
    EXPECT_EQ(log.Count(), 2u);

    // Needs a runtime to be in place. The test makes no call to EnsureRuntime and relies on the
    // two operations above to have started it.
    const AudioMixerRuntime& runtime = *mixer.GetRuntime();
    EXPECT_TRUE(mixer.SetExposedParameter("MusicVolume", -12.0f));
    EXPECT_EQ(runtime.parameters->currentValues[2], -6.0f) << "applies at the next update";
    mixer.Update(0.0f);
    EXPECT_EQ(runtime.parameters->currentValues[2], -12.0f);

    // Passes null if the second snapshot object was not made, instead of reading past the end of
    // the vector.
    mixer.SetCurrentSnapshot(assets.snapshots.size() > 1 ? assets.snapshots[1] : nullptr);
    // Clearing hands the parameter back to the snapshot, so the next update gives Quiet's -30.
    // With the exposed value still in force it would stay at -12.
    EXPECT_TRUE(mixer.ClearExposedParameter("MusicVolume"));
    mixer.Update(0.0f);
    EXPECT_EQ(runtime.parameters->currentValues[2], -30.0f);

    AudioMixerSnapshot* stranger = NewRegisteredObject<AudioMixerSnapshot>();
    stranger->SetName("Stranger");
    log.Clear();
    // An unknown snapshot falls back to index 0, which is a valid index too; the message is what
    // tells a miss from a hit.
    EXPECT_EQ(mixer.GetSnapshotIndex(stranger), 0);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Snapshot name does not exist: Stranger");

    mixer.SetExposedParameter("MusicVolume", 3.0f);
    // No update follows. The exposed 3 is dropped before it was ever applied, and the start
    // snapshot's -6 must be in currentValues when the call returns.
    mixer.ResetToStartState();
    EXPECT_EQ(runtime.parameters->currentSnapshot, 0);
    EXPECT_EQ(runtime.parameters->currentValues[2], -6.0f) << "exposed cleared, start snapshot at once";
}

TEST_F(AudioMixerTest, CheckConsistencyTakesTheFirstSnapshotForAMissingStartSnapshot)
{
    MixerConstantDescription description = TwoGroupMixer();
    description.snapshots.push_back({"Second", {0.0f, 1.0f, 0.0f, 1.0f}, {}, GUID(4, 0, 0, 0)});
    MixerAssets assets = MakeMixer(description);
    // Moved to the second snapshot, so that keeping it and falling back to the first give
    // different results.
    assets.mixer->SetStartSnapshot(assets.snapshots[1]);
    assets.mixer->CheckConsistency();
    EXPECT_EQ(assets.mixer->GetStartSnapshot(), assets.snapshots[1]) << "a resolving start snapshot stays";
    // The stored reference remains but no longer resolves, which counts as missing just as null
    // does.
    DestroySingleObject(assets.snapshots[1]);
    assets.mixer->CheckConsistency();
    EXPECT_EQ(assets.mixer->GetStartSnapshot(), assets.snapshots[0]);
    // With no snapshots left there is nothing to fall back on, so the start snapshot stays null.
    assets.mixer->GetSnapshotsForChange().clear();
    assets.mixer->SetStartSnapshot(nullptr);
    assets.mixer->CheckConsistency();
    EXPECT_EQ(assets.mixer->GetStartSnapshot(), nullptr);
}

// A mixer routed into a deleted one loses its runtime and its constant as well, so it cannot start
// itself again.
TEST_F(AudioMixerTest, DeletingAMixerUnloadsTheMixersThatOutputIntoItAndTheyThenCannotStart)
{
    MixerAssets target = MakeMixer(TwoGroupMixer(), "Target");
    MixerAssets into = MakeMixer(TwoGroupMixer(), "Into");
    MixerAssets aside = MakeMixer(TwoGroupMixer(), "Aside");
    into.mixer->SetOutputGroup(target.groups[0]);
    into.mixer->Update(0.0f);
    // Started as well but not routed into Target, so it shows that only dependent mixers are
    // unloaded.
    aside.mixer->Update(0.0f);
    ASSERT_NE(into.mixer->GetRuntime(), nullptr);
    DestroySingleObject(target.mixer);
    EXPECT_EQ(into.mixer->GetRuntime(), nullptr);
    EXPECT_EQ(into.mixer->GetConstant(), nullptr);
    EXPECT_NE(aside.mixer->GetRuntime(), nullptr) << "a mixer routed elsewhere stays";
    // Three mixers were registered and only Target has left. Into is unloaded but stays in the
    // manager's list.
    EXPECT_EQ(Manager().GetMixers().Size(), 2u);
    ScopedLogCapture log;
    into.mixer->Update(0.0f);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Mixer is not initialized");
}

// Routing walks from mixer to output mixer, so a closed loop would never end by itself. Each
// operation that follows the chain is run here on such a loop.
TEST_F(AudioMixerTest, MixersRoutedIntoEachOtherAreReportedOnceAndPlayThroughTheEffectsGroup)
{
    MixerAssets first = MakeMixer(TwoGroupMixer(), "First");
    MixerAssets second = MakeMixer(TwoGroupMixer(), "Second");
    // First plays into Second and Second into First, so the chain from either one comes back to
    // where it began.
    first.mixer->SetOutputGroup(second.groups[1]);
    second.mixer->SetOutputGroup(first.groups[1]);
    EXPECT_TRUE(first.mixer->IsInRoutingCycle());
    EXPECT_TRUE(second.mixer->IsInRoutingCycle());
    ScopedLogCapture log;
    first.mixer->Update(0.0f);
    second.mixer->Update(0.0f);
    // These two calls go along the chain once more; they must return, and must not report the
    // cycle again.
    first.mixer->ResumeChain();
    first.mixer->Reroute();
    EXPECT_EQ(OutputOf(*first.mixer), Manager().GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(OutputOf(*second.mixer), Manager().GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(log.Count(), 2u) << "once per mixer";
    EXPECT_EQ(log.CountContaining("AudioMixer First outputs into itself through its output group, routing directly to device output."), 1u);
    EXPECT_EQ(log.CountContaining("AudioMixer Second outputs into itself through its output group, routing directly to device output."), 1u);

    // A third mixer routed into the cycle is no part of it.
    MixerAssets third = MakeMixer(TwoGroupMixer(), "Third");
    // The chain runs Third, First, Second, First and so on. It never comes back to Third, which
    // therefore keeps its real output in First.
    third.mixer->SetOutputGroup(first.groups[0]);
    EXPECT_FALSE(third.mixer->IsInRoutingCycle());
    third.mixer->Update(0.0f);
    EXPECT_EQ(OutputOf(*third.mixer), first.mixer->GetRuntime()->groupChannelGroups[0]);
    // Enters the cycle from outside: the walk has to stop although it meets neither a null output
    // nor its own starting mixer.
    third.mixer->ResumeChain();

    // Second and Third both play into First and are unloaded with it. First also played into
    // Second, so the unloading would come round again if it did not stop at a mixer already dealt
    // with.
    DestroySingleObject(first.mixer);
    EXPECT_EQ(second.mixer->GetConstant(), nullptr) << "unloaded once, the cycle ends";
    EXPECT_EQ(third.mixer->GetConstant(), nullptr);
}

TEST_F(AudioMixerTest, UnloadFreesTheConstantAndTheRuntimeToTheLastBlock)
{
    MixerConstantDescription description = TwoGroupMixer();
    // Returns the index of the new parameter, which the send below uses as its level.
    const uint32_t level = AddParameter(description, 0.0f);
    // The send's target, 1, is the position of the ducking effect in this same list. Having both
    // effects gives the runtime side-chain and effect blocks to free.
    description.effects = {{kMixerEffectSend, 1, 1, level, false, {}, GUID(10, 0, 0, 0)},
                           {kMixerEffectDuckVolume, 0, kNoIndex, kNoIndex, false, {}, GUID(11, 0, 0, 0)}};
    MixerAssets assets = MakeMixer(description, "Counted", false, kMemAudioData);
    // Begins before the constant is written, so the blocks of the constant and of the runtime both
    // fall under the watch.
    LabelAllocationWatch watch(kMemAudioData);
    assets.mixer->SetConstant(WriteMixerConstant(description, assets.mixer->GetAllocator()));
    ASSERT_TRUE(assets.mixer->EnsureRuntime());
    // Makes sure the label is really in use; otherwise the zeros after Unload would prove nothing.
    EXPECT_GT(watch.Blocks(), 10);
    assets.mixer->Unload();
    EXPECT_EQ(watch.Blocks(), 0);
    EXPECT_EQ(watch.Bytes(), 0);
}

TEST_F(AudioMixerTest, GroupsAndSnapshotsMadeByCodeTakeNewGUIDsAndLoadedOnesKeepTheirs)
{
    struct Case
    {
        int32_t mode;
        bool fresh;
    };
    // The created-from-code mode is tried alone and joined with the activation bit, because it has
    // to be recognised as a bit in the mode and not by comparing the whole value.
    for (const Case& c : {Case{kAwakeFromLoadDefault, false}, Case{kAwakeFromLoadCreatedFromCode, true},
                          Case{kAwakeFromLoadCreatedFromCode | kAwakeFromLoadActivation, true}, Case{kAwakeFromLoadReload, false}})
    {
        SCOPED_TRACE(c.mode);
        const GUID stored(7, 7, 7, 7);
        AudioMixerGroup* group = NewRegisteredObject<AudioMixerGroup>();
        AudioMixerSnapshot* snapshot = NewRegisteredObject<AudioMixerSnapshot>();
        // Group and snapshot start from the same GUID, so any change shows as a difference from
        // it.
        group->SetGroupID(stored);
        snapshot->SetSnapshotID(stored);
        group->AwakeFromLoad(c.mode);
        snapshot->AwakeFromLoad(c.mode);
        EXPECT_EQ(group->GetGroupID() != stored, c.fresh);
        EXPECT_EQ(snapshot->GetSnapshotID() != stored, c.fresh);
        if (c.fresh)
        {
            EXPECT_TRUE(group->GetGroupID().IsValid());
            // Each object draws its own GUID; one shared between them would pass the checks above.
            EXPECT_NE(group->GetGroupID(), snapshot->GetSnapshotID());
        }
    }
}

TEST_F(AudioMixerTest, TheManagersUpdateRunsEveryRegisteredMixerTheLastAwokenFirst)
{
    MixerConstantDescription description = TwoGroupMixer();
    description.snapshots.push_back({"Quiet", {-20.0f, 1.0f, -6.0f, 1.0f}, {}, GUID(4, 0, 0, 0)});
    MixerAssets first = MakeMixer(description, "First");
    MixerAssets second = MakeMixer(description, "Second");
    // The last mixer to awake stands at the front. The list holds mixers by their AudioFrameClient
    // base, hence the cast before comparing.
    EXPECT_EQ(Manager().GetMixers().Front(), static_cast<AudioFrameClient*>(second.mixer));
    for (const MixerAssets* assets : {&first, &second})
    {
        ASSERT_TRUE(assets->mixer->EnsureRuntime());
        // Both mixers are sent to snapshot 1, Quiet, whose parameter 0 is -20. Neither is updated
        // directly; that is left to the manager.
        AudioMixerRuntime::TransitionToSnapshot(*assets->mixer->GetRuntime(), 1, 0.0f);
    }
    Manager().Update();
    for (const MixerAssets* assets : {&first, &second})
        EXPECT_EQ(assets->mixer->GetRuntime()->parameters->currentValues[0], -20.0f) << assets->mixer->GetName();
}
} // namespace AudioMixerTests
