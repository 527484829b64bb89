// Audio mixers built from their "mixer" member: the format's example loads
// in the player with its constant, its groups and snapshots linked by GUID,
// the same in every build; faulty members stop the build at their line.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstantCheck.h"
#include "Modules/Audio/Public/mixer/AudioMixerGroup.h"
#include "Modules/Audio/Public/mixer/AudioMixerParameters.h"
#include "Modules/Audio/Public/mixer/AudioMixerSnapshot.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace MixerContentTests
{
using namespace audio::mixer;

// The global managers' file is part of this build because the result is installed and loaded
// through the persistent manager, not just parsed.
const char* const kManifest = R"({"files": [{"name": "globalgamemanagers", "globalManagers": true},
                                            {"name": "sharedassets0.assets", "source": "shared.json"}]})";

// Takes the first json block after the "## Audio mixers" heading, so the documented example is
// itself the test's input. A missing file or heading gives an empty string, which the test refuses
// before building.
std::string FormatMixerExample()
{
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../../../game/content/FORMAT.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t section = all.find("## Audio mixers");
    // The opening fence and its line break are 8 characters; the JSON runs from behind them to the
    // next fence.
    const size_t open = all.find("```json\n", section);
    const size_t close = all.find("```", open + 8);
    return section == std::string::npos || close == std::string::npos ? std::string() : all.substr(open + 8, close - open - 8);
}

class MixerContentTest : public ContentBuilderTest
{
protected:
    // The file system is replaced by a new one after the base set-up, before a test installs its
    // data folder.
    void SetUp() override
    {
        ContentBuilderTest::SetUp();
        DestroyFileSystem();
        CreateFileSystem();
    }
    void TearDown() override
    {
        ContentBuilderTest::TearDown();
        StopContentTestPlayer(m_Manager);
    }
    // Loads an object of the shared file by its path id. The type is checked before the cast, so
    // an object of another class gives null just as one that does not load. The test has to
    // install the data and set m_Manager first.
    template <class T>
    T* Load(int64_t pathID)
    {
        Object* object = m_Manager->LoadObject(m_Manager->GetInstanceIDFromPathAndLocalID("sharedassets0.assets", pathID));
        return object && object->Is<T>() ? static_cast<T*>(object) : nullptr;
    }
    // Empty until a test starts the player, so the test that only builds never sets it. TearDown
    // hands it to StopContentTestPlayer in both cases.
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(MixerContentTest, TheFormatsExampleLoadsWithItsConstantGroupsAndSnapshots)
{
    const std::string example = FormatMixerExample();
    ASSERT_FALSE(example.empty());
    ASSERT_TRUE(Build(kManifest, {{"shared.json", example}})) << m_Error.ToString();
    // Copies the mixer's stored bytes now, because the second build at the end writes into
    // m_Result again.
    const std::vector<std::vector<uint8_t>> firstBuild = FindStoredObjects(m_Result, "sharedassets0.assets", "AudioMixer");
    std::string error;
    ASSERT_TRUE(m_Folder.InstallData(m_Result, error)) << error;
    m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    SetPersistentManager(m_Manager.get());

    // The ids 700 to 704 used here are those of the documented example, as are the names and
    // values below. Editing that example means editing this test.
    AudioMixer* mixer = Load<AudioMixer>(700);
    ASSERT_NE(mixer, nullptr);
    EXPECT_STREQ(mixer->GetName(), "Main");
    EXPECT_EQ(mixer->GetSuspendThreshold(), -60.0f);
    const AudioMixerConstant* constant = mixer->GetConstant();
    ASSERT_NE(constant, nullptr);
    // Null means that no fault was found. This comes before the checks that index into the
    // constant's arrays.
    EXPECT_EQ(FindMixerConstantFault(*constant), nullptr);

    // Groups: Master (parameters 0, 1), Music (2, 3) and Voices (4, 5) below it.
    ASSERT_EQ(constant->numGroups, 3u);
    // The root has -1 as its parent; the other two groups hold the root's index, 0.
    EXPECT_EQ(constant->groups[0].parentConstantIndex, -1);
    EXPECT_EQ(constant->groups[1].parentConstantIndex, 0);
    EXPECT_EQ(constant->groups[2].parentConstantIndex, 0);
    EXPECT_STREQ(FindNameInBuffer(constant->groupNameBuffer.Get(), constant->groupNameBufferSize, 1), "Music");
    const AudioMixerGroup* master = Load<AudioMixerGroup>(701);
    const AudioMixerGroup* music = Load<AudioMixerGroup>(702);
    ASSERT_TRUE(master && music);
    EXPECT_EQ(mixer->GetMasterGroup(), master);
    EXPECT_EQ(music->GetAudioMixer(), mixer);
    // The group object and the constant are tied by the group's ID: looking it up must lead to
    // index 1, the place where the name Music was found.
    EXPECT_EQ(FindGroupIndex(*constant, music->GetGroupID()), 1);
    ASSERT_EQ(master->GetChildren().size(), 2u);
    // The child reference must resolve to the very object loaded above, not to an equal copy.
    EXPECT_EQ(master->GetChildren()[0].Resolve(), music);

    // Effects: the send's level (6), the duck's seven parameters (7..13), the lowpass's wet (14) and cutoff (15).
    ASSERT_EQ(constant->numEffects, 3u);
    const EffectConstant& send = constant->effects[0];
    EXPECT_EQ(send.type, kMixerEffectSend);
    EXPECT_EQ(send.groupConstantIndex, 1u);
    // The send sits on Music, group 1, and feeds effect 1, the duck.
    EXPECT_EQ(send.sendTargetEffectIndex, 1u);
    // Three groups with two parameters each take the indices 0 to 5, so the first effect parameter
    // is 6.
    EXPECT_EQ(send.wetMixLevelIndex, 6u);
    EXPECT_EQ(constant->effects[1].type, kMixerEffectDuckVolume);
    EXPECT_EQ(constant->effects[1].numParameterIndices, 7u);
    EXPECT_EQ(constant->effects[2].prevEffectIndex, 1u) << "the duck sits before it on Voices";
    EXPECT_EQ(constant->numSideChainBuffers, 1u);
    const SnapshotConstant& start = constant->snapshots[0];
    // 6 group values, 1 for the send, 7 for the duck and 2 for the lowpass make 16.
    ASSERT_EQ(start.numValues, 16u);
    const std::vector<float> defaults(start.values.Get(), start.values.Get() + start.numValues);
    // Read in that order: the pairs 0, 1 and -6, 1 and -3, 1 are volume and pitch of Master, Music
    // and Voices. Then come -10 for the send, seven values from -25 to 1 for the duck, and -3 and
    // 1500 for the lowpass.
    EXPECT_EQ(defaults, (std::vector<float>{0, 1, -6, 1, -3, 1, -10, -25, 3, 0.1f, 0.3f, 0, 10, 1, -3, 1500}));

    // Snapshots: Quiet changes two values, one with its own transition.
    ASSERT_EQ(constant->numSnapshots, 2u);
    EXPECT_EQ(FindSnapshotIndex(*constant, "Quiet"), 1);
    const SnapshotConstant& quiet = constant->snapshots[1];
    // Index 2 is Music's volume, -6 in the start snapshot, and index 14 is the lowpass's wet
    // level, -3 there.
    EXPECT_EQ(quiet.values[2], -20.0f);
    EXPECT_EQ(quiet.values[14], -80.0f);
    // A value that Quiet does not change is still stored in it: Master's volume is 0 as in the
    // start snapshot.
    EXPECT_EQ(quiet.values[0], 0.0f);
    // The transition is listed by parameter index, so the entry for Music's volume holds 2. The
    // changed wet level has no entry.
    ASSERT_EQ(quiet.numTransitions, 1u);
    EXPECT_EQ(quiet.transitionIndices[0], 2u);
    EXPECT_EQ(quiet.transitionTypes[0], static_cast<uint32_t>(kTransitionSmoothstep));
    const AudioMixerSnapshot* first = Load<AudioMixerSnapshot>(704);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mixer->GetStartSnapshot(), first);
    EXPECT_EQ(mixer->GetSnapshots().size(), 2u);
    // The snapshot object and the constant must carry the same GUID, and a valid one, since two
    // empty ones would also be equal.
    EXPECT_EQ(constant->snapshotGUIDs[0], first->GetSnapshotID());
    EXPECT_TRUE(first->GetSnapshotID().IsValid());
    // The lookup gives the position in the list of exposed names, here 0. That slot then holds the
    // parameter index, 2 for Music's volume.
    EXPECT_EQ(FindExposedParameterIndex(*constant, "MusicVolume"), 0);
    EXPECT_EQ(constant->exposedParameterIndices[0], 2u);

    // The loaded objects are not used past this point. The comparison below works on stored bytes
    // alone, so GUIDs that changed from build to build would make it fail.
    StopContentTestPlayer(m_Manager);
    ASSERT_TRUE(Build(kManifest, {{"shared.json", example}})) << m_Error.ToString();
    EXPECT_EQ(FindStoredObjects(m_Result, "sharedassets0.assets", "AudioMixer"), firstBuild) << "equal sources, equal bytes";
}

TEST_F(MixerContentTest, FaultyMixersStopTheBuildAtTheirLine)
{
    // Objects the cases refer to: groups 2 and 3 and snapshot 4. They follow the entry under test,
    // so they do not shift its line numbers.
    const char* const parts = R"(
{"id": 2, "class": "AudioMixerGroup", "fields": {"m_Name": "Master"}},
{"id": 3, "class": "AudioMixerGroup", "fields": {"m_Name": "Music"}},
{"id": 4, "class": "AudioMixerSnapshot", "fields": {"m_Name": "Snapshot"}})";
    const struct
    {
        const char* entry;
        // The start of the expected message, with file and line.
        const char* error;
    } cases[] = {
        {R"({"id": 1, "class": "AudioMixer"})", "shared.json:2: an AudioMixer needs a \"mixer\" member"},
        {R"({"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 2}],
            "snapshots": []}})",
         "shared.json:3: a mixer's \"snapshots\" lists at least one snapshot"},
        {R"({"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 2}, {"ref": 3}], "snapshots": [{"ref": 4}]}})",
         "shared.json:2: a group after the root names an earlier group as its \"parent\""},
        {R"({"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 4}], "snapshots": [{"ref": 4}]}})",
         "shared.json:2: a mixer's AudioMixerGroup: object 4 is a AudioMixerSnapshot, not a AudioMixerGroup"},
        {R"({"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 2}, {"ref": 2, "parent": "Master"}], "snapshots": [{"ref": 4}]}})",
         "shared.json:2: the mixer lists this AudioMixerGroup twice"},
        {R"({"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 2}], "snapshots": [{"ref": 4}],
            "effects": [{"group": "Master", "type": "send", "target": 0}]}})",
         "shared.json:3: a send's \"target\" is the index of a receive or duck effect"},
        {R"({"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 2}], "snapshots": [{"ref": 4}],
            "effects": [{"group": "Elsewhere", "type": "receive"}]}})",
         "shared.json:3: an effect names the \"group\" it sits on"},
        {R"({"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 2}], "snapshots": [{"ref": 4}],
            "effects": [{"group": "Master", "type": "receive", "wet": 0}]}})",
         "shared.json:3: a duck, receive or fader effect has no \"wet\" level"},
        {R"({"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 2}], "snapshots": [{"ref": 4}],
            "effects": [{"group": "Master", "type": 1000}]}})",
         "shared.json:3: an effect's \"type\" is \"send\", \"receive\", \"duck\", \"fader\" or a kit effect type from 1 to 999"},
        {R"({"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 2}], "snapshots": [{"ref": 4,
            "values": [{"group": "Master", "parameter": "wet", "value": 1}]}]}})",
         "shared.json:3: a parameter is {\"group\": name, \"parameter\": \"volume\" or \"pitch\"}"},
        {R"({"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 2}], "snapshots": [{"ref": 4}],
            "exposed": [{"name": "A", "group": "Master", "parameter": "volume"}, {"name": "A", "group": "Master", "parameter": "pitch"}]}})",
         "shared.json:3: the exposed name 'A' is given twice"},
        {R"({"id": 1, "class": "AudioMixer", "fields": {"m_Snapshots": []}, "mixer": {"groups": [{"ref": 2}], "snapshots": [{"ref": 4}]}})",
         "shared.json:2: field 'm_Snapshots' of a AudioMixer comes from its \"mixer\""},
        {R"({"id": 5, "class": "AudioMixerGroup", "mixer": {}})", "shared.json:2: only a AudioMixer takes a \"mixer\", not a AudioMixerGroup"},
    };
    for (const auto& c : cases)
    {
        const std::string source = std::string("[\n") + c.entry + "," + parts + "\n]";
        EXPECT_FALSE(Build(kManifest, {{"shared.json", source}})) << c.error;
        // rfind with position 0 can match only at the very start, so this tests for a prefix and
        // the message may go on after it.
        EXPECT_EQ(m_Error.ToString().rfind(c.error, 0), 0u) << m_Error.ToString();
    }
    // A group's fields cannot set what its mixer sets.
    const std::string claimed = R"([
{"id": 1, "class": "AudioMixer", "mixer": {"groups": [{"ref": 2}], "snapshots": [{"ref": 4}]}},
{"id": 2, "class": "AudioMixerGroup", "fields": {"m_Name": "Master", "m_GroupID": {"data[0]": 1}}},
{"id": 4, "class": "AudioMixerSnapshot", "fields": {"m_Name": "Snapshot"}}
])";
    EXPECT_FALSE(Build(kManifest, {{"shared.json", claimed}}));
    EXPECT_EQ(m_Error.ToString().rfind("shared.json:3: field 'm_GroupID' of a AudioMixerGroup comes from its mixer's \"mixer\"", 0), 0u)
        << m_Error.ToString();
}
} // namespace MixerContentTests
