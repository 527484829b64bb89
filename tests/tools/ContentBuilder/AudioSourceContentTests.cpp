// Audio sources built from sources start from the component's stored
// defaults: what the content leaves out is the reset's value (rolloff curve,
// 2D pan level), what it sets is kept.
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace AudioSourceContentTests
{
// The manifest names a single file, so both audio sources below end up stored in level0.
const char* const kSourceManifest = R"({"files": [{"name": "level0", "source": "level0.json"}]})";
// One game object carries two audio sources that leave out opposite things. Object 3 sets the
// volume and is silent on the curves, while object 4 sets the rolloff mode and a one-key pan level
// curve and is silent on the volume.
const char* const kSourceLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Name": "Speaker", "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}},
        {"component": {"ref": 4}}]}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "AudioSource", "fields": {"m_GameObject": {"ref": 1}, "m_Volume": 0.5}},
    {"id": 4, "class": "AudioSource", "fields": {"m_GameObject": {"ref": 1}, "rolloffMode": 1,
        "panLevelCustomCurve": {"m_Curve": [{"time": 0, "value": 1, "inSlope": 0, "outSlope": 0, "weightedMode": 0, "inWeight": 0.3333333,
            "outWeight": 0.3333333}], "m_PreInfinity": 2, "m_PostInfinity": 2, "m_RotationOrder": 4}}}
])";

// Reads the stored bytes straight into a new object and does not call Reset, so the values the
// test sees are those the build wrote. The failure check is an EXPECT because a gtest ASSERT
// cannot be used in a function that returns a value.
AudioSource* ReadSource(const std::vector<uint8_t>& stored)
{
    AudioSource* source = NewRegisteredObject<AudioSource>();
    BinaryReadTransfer reader(0, stored.data(), stored.size());
    source->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    return source;
}

TEST_F(ContentBuilderTest, ASourceAudioSourceHasTheResetsValuesWhereTheContentIsSilentAndItsOwnElsewhere)
{
    ASSERT_TRUE(Build(kSourceManifest, {{"level0.json", kSourceLevel}})) << m_Error.ToString();
    const std::vector<std::vector<uint8_t>> stored = FindStoredObjects(m_Result, "level0", "AudioSource");
    // Fatal, since both entries are indexed below: stored[0] is object 3 and stored[1] is object
    // 4.
    ASSERT_EQ(stored.size(), 2u);
    AudioSource* reset = NewRegisteredObject<AudioSource>();
    reset->Reset();
    // More than one key is required so that the key-by-key comparison below has a real curve to
    // match.
    ASSERT_GT(reset->GetRolloffCurve().GetKeyCount(), 1) << "the default rolloff is a curve";

    const AudioSource* silent = ReadSource(stored[0]);
    EXPECT_EQ(silent->GetVolume(), 0.5f);
    EXPECT_EQ(silent->GetRolloffMode(), 0);
    // The counts must agree before the loop, which uses the reset's count to index both curves.
    ASSERT_EQ(silent->GetRolloffCurve().GetKeyCount(), reset->GetRolloffCurve().GetKeyCount());
    for (int32_t i = 0; i < reset->GetRolloffCurve().GetKeyCount(); ++i)
    {
        EXPECT_EQ(silent->GetRolloffCurve().GetKey(i).time, reset->GetRolloffCurve().GetKey(i).time) << i;
        EXPECT_EQ(silent->GetRolloffCurve().GetKey(i).value, reset->GetRolloffCurve().GetKey(i).value) << i;
    }
    ASSERT_EQ(silent->GetPanLevelCurve().GetKeyCount(), 1);
    EXPECT_EQ(silent->GetPanLevelCurve().GetKey(0).value, 0.0f) << "2D unless the content says otherwise";

    const AudioSource* set = ReadSource(stored[1]);
    EXPECT_EQ(set->GetRolloffMode(), 1);
    ASSERT_EQ(set->GetPanLevelCurve().GetKeyCount(), 1);
    EXPECT_EQ(set->GetPanLevelCurve().GetKey(0).value, 1.0f);
    // Object 4 gives no volume, so 1 is the default here, where object 3 kept its own 0.5.
    EXPECT_EQ(set->GetVolume(), 1.0f);
}
} // namespace AudioSourceContentTests
