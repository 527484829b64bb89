// The player settings' stored form, the tolerant read of older data, the
// consistency rules and the accessors the engine reads.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Writes through the same VirtualTransfer that the reads use. CompleteWriting comes before the
// return, so the array is handed out only when the writer is done with it.
dynamic_array<uint8_t> WritePlayerSettings(PlayerSettings& settings)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    settings.VirtualTransfer(writer);
    writer.CompleteWriting();
    return bytes;
}

// Older stored data: only the fields a case names, under the given version.
struct StoredPlayerSettings
{
    // The current version, the same number that the type tree test finds on the root node.
    int16_t version = 18;
    // The flags that start with has decide whether a field is stored at all. A width that is not
    // stored, for example, ends up as 960.
    bool hasColor = false;
    ColorRGBAf color{0, 0, 0, 0};
    bool hasOldWidth = false;
    int32_t oldWidth = 0;
    int32_t colorSpace = 0;
    int32_t density = 0;
    // The full length of the list. A case that stores 4 leaves two entries for the settings to
    // fill in.
    int32_t stackTraceCount = 6;
    bool hasLegacyClamp = false;
    bool legacyClamp = false;
};

// The tolerant read of the bytes as the tree describes them.
void ReadThroughStoredTree(PlayerSettings& settings, const StoredTreeBuilder& tree, const StoredBytes& bytes)
{
    // The tree gives names, types and sizes, while the bytes hold the bare values, so the two must
    // have been built in the same order.
    StoredLayoutReader layout(tree, bytes);
    settings.VirtualTransfer(layout.Reader());
}

// Builds the tree and the bytes side by side. The bytes carry no names, so a field has to go into
// both or into neither, at the same place and with the same size; otherwise the fields after it
// would be read from the wrong position.
void ReadStored(PlayerSettings& settings, const StoredPlayerSettings& stored)
{
    StoredTreeBuilder tree;
    StoredBytes bytes;
    tree.Open("Base", "PlayerSettings", false, stored.version);
    if (stored.hasColor)
    {
        tree.Open("m_SplashScreenBackgroundColor", "ColorRGBA");
        for (const char* channel : {"r", "g", "b", "a"})
            tree.Leaf(channel, "float", 4);
        tree.Close();
        bytes.Put(stored.color.r).Put(stored.color.g).Put(stored.color.b).Put(stored.color.a);
    }
    if (stored.hasOldWidth)
    {
        tree.Leaf("defaultWebScreenWidth", "int", 4);
        bytes.Put(stored.oldWidth);
    }
    // These two are stored in each case, as 0 when the case does not name them.
    tree.Leaf("m_ActiveColorSpace", "int", 4);
    tree.Leaf("targetPixelDensity", "int", 4);
    bytes.Put(stored.colorSpace).Put(stored.density);
    // A vector is stored as its length followed by its elements. Six entries take 4 + 6 * 4 = 28
    // bytes, so the alignment adds no padding here.
    tree.Open("m_StackTraceTypes", "vector").OpenArray().Leaf("data", "int", 4).Close().Close().Align();
    bytes.Put(stored.stackTraceCount);
    // Stored entries are 2, so they can be told from the entries that the settings add themselves,
    // which are 1.
    for (int32_t i = 0; i < stored.stackTraceCount; ++i)
        bytes.Put<int32_t>(2);
    if (stored.hasLegacyClamp)
    {
        // A single byte without padding, which works because no field follows it.
        tree.Leaf("legacyClampBlendShapeWeights", "bool", 1);
        bytes.Put<uint8_t>(stored.legacyClamp ? 1 : 0);
    }
    tree.Close();
    ReadThroughStoredTree(settings, tree, bytes);
}

// The former default background and the current one.
const ColorRGBAf kFormerSplashColor{34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f};
const ColorRGBAf kCurrentSplashColor{35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f};
// Equal to neither of the two above, so the conversion has to leave it alone.
const ColorRGBAf kOtherSplashColor{0.5f, 0.25f, 0.125f, 1.0f};

// Gives each test a registered settings object that is not in the manager slot, so the global
// accessors do not find it until a test puts it there.
class PlayerSettingsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Settings = NewRegisteredObject<PlayerSettings>();
        ASSERT_NE(m_Settings, nullptr);
    }
    PlayerSettings* m_Settings = nullptr;
};

TEST_F(PlayerSettingsTest, TheStoredFormReadsBackByteForByteWithEveryField)
{
    PlayerSettings& settings = *m_Settings;
    // The fields set from here on are of different kinds: GUID, strings, numbers, flags, lists and
    // nested blocks. They lie far apart in the layout, so a wrong size or padding in between shows
    // up in a later one.
    settings.m_ProductGUID = GUID(1, 2, 3, 4);
    settings.m_CompanyName = "Company";
    settings.m_ProductName = "Plant";
    settings.m_AccelerometerFrequency = 30;
    settings.m_MTRendering = false;
    settings.m_MobileMTRenderingBaked = true;
    settings.m_StackTraceTypes.push_back(2);
    // Two logos with a change in the second alone, so the list's length and the step from one
    // element to the next are both tested.
    settings.m_SplashScreen.m_SplashScreenLogos.resize(2);
    settings.m_SplashScreen.m_SplashScreenLogos[1].m_Duration = 2.5f;
    settings.m_SplashScreen.m_ShowQuarnSplashLogo = false;
    settings.m_VRSettings.lumin.glCacheMaxBlobSize = 7;
    settings.m_VRSettings.oculus.v2Signing = true;
    settings.m_ColorGamuts.push_back(3);
    settings.m_CloudProjectId = "cloud";
    settings.m_LegacyClampBlendShapeWeights = true;
    const dynamic_array<uint8_t> stored = WritePlayerSettings(settings);

    PlayerSettings* read = NewRegisteredObject<PlayerSettings>();
    BinaryReadTransfer reader(0, stored.data(), stored.size());
    read->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    // Stopping short of the end or running past it would mean that reading and writing disagree on
    // a field or its padding.
    EXPECT_EQ(reader.End(), stored.size()) << "every byte the writer wrote is read, mobileMTRenderingBaked included";
    EXPECT_TRUE(read->m_MobileMTRenderingBaked);
    EXPECT_FALSE(read->m_MTRendering);
    EXPECT_EQ(read->m_CloudProjectId, "cloud");
    EXPECT_EQ(read->m_VRSettings.lumin.glCacheMaxBlobSize, 7u);
    EXPECT_FLOAT_EQ(read->m_SplashScreen.m_SplashScreenLogos[1].m_Duration, 2.5f);
    EXPECT_TRUE(read->m_LegacyClampBlendShapeWeights);
    // Writing the read object again compares the stored fields that have no check of their own
    // above, since a lost value would change the bytes.
    const dynamic_array<uint8_t> again = WritePlayerSettings(*read);
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), std::vector<uint8_t>(stored.begin(), stored.end()));
}

TEST_F(PlayerSettingsTest, TheTypeTreeNamesEveryFieldInOrderWithTheSplashInline)
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0, m_Settings, static_cast<int32_t>(sizeof(PlayerSettings)));
    m_Settings->VirtualTransfer(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "PlayerSettings");
    EXPECT_EQ(root.GetNode().m_Version, 18);
    std::vector<std::string> names;
    std::vector<std::string> aligned;
    // Visits the direct children alone, so what lies inside vrSettings or the GUID is not counted.
    // The splash fields do appear here, because they are stored inline and not under a node of
    // their own.
    for (TypeTreeIterator child = root.Children(); !child.IsNull(); child = child.Next())
    {
        names.push_back(child.Name());
        // The flag marks a field that is followed by padding in the stored data.
        if (child.GetNode().m_MetaFlag & StoredTreeBuilder::kAlignAfter)
            aligned.push_back(child.Name());
    }
    ASSERT_EQ(names.size(), 129u) << "112 fields and the 17 of the splash block";
    EXPECT_EQ(names.front(), "productGUID");
    EXPECT_EQ(names[12], "m_SplashScreenBackgroundColor");
    EXPECT_EQ(names[28], "m_VirtualRealitySplashScreen");
    EXPECT_EQ(names[29], "m_HolographicTrackingLossScreen");
    EXPECT_EQ(names[36], "m_MTRendering");
    EXPECT_EQ(names[37], "mobileMTRenderingBaked");
    EXPECT_EQ(names[61], "Prepare IOS For Recording");
    EXPECT_EQ(names.back(), "legacyClampBlendShapeWeights");
    for (const char* field : {"AndroidEnableSustainedPerformanceMode", "accelerometerFrequency", "m_ShowQuarnSplashLogo",
                              "m_SplashScreenDrawMode", "mobileMTRenderingBaked", "vrSettings", "androidMaxAspectRatio"})
        EXPECT_NE(std::find(aligned.begin(), aligned.end(), field), aligned.end()) << field;
    // This flag sits right before mobileMTRenderingBaked, at positions 36 and 37. Padding comes
    // only after the second, so the two are stored next to each other.
    EXPECT_EQ(std::find(aligned.begin(), aligned.end(), "m_MTRendering"), aligned.end());
    // The first child is productGUID, whose parts are named with an index in brackets.
    const TypeTreeIterator guid = root.Children();
    EXPECT_STREQ(guid.Type(), "GUID");
    EXPECT_STREQ(guid.Children().Name(), "data[0]");
}

TEST_F(PlayerSettingsTest, OlderDataConvertsAndTheConsistencyRulesHold)
{
    struct Case
    {
        const char* what;
        StoredPlayerSettings stored;
        ColorRGBAf color;
        // True wherever the data does not store the field. The one case that stores it has false
        // and must keep that.
        bool legacyClamp;
        int32_t width;
        // Ends up as 0 or 1: a stored 5 gives 1 and a stored -3 gives 0.
        int32_t colorSpace;
        // Kept between 30 and 1000: 2000 gives 1000, 500 stays, and the 0 of the cases that name
        // no density gives 30.
        int32_t density;
    };
    // The first three cases belong together: at version 12 the former default colour becomes the
    // current one, at version 13 the same colour stays, and at version 12 a colour other than the
    // former default stays too.
    const Case cases[] = {
        {"version 12 with the former colour", {.version = 12, .hasColor = true, .color = kFormerSplashColor}, kCurrentSplashColor, true, 960, 0, 30},
        {"version 13 keeps it", {.version = 13, .hasColor = true, .color = kFormerSplashColor, .hasLegacyClamp = true, .legacyClamp = false},
         kFormerSplashColor, false, 960, 0, 30},
        {"version 12 with another colour", {.version = 12, .hasColor = true, .color = kOtherSplashColor}, kOtherSplashColor, true, 960, 0, 30},
        {"the old width name", {.hasOldWidth = true, .oldWidth = 800}, kCurrentSplashColor, true, 800, 0, 30},
        {"colour space 5 and density 2000", {.colorSpace = 5, .density = 2000}, kCurrentSplashColor, true, 960, 1, 1000},
        {"colour space -3 and four stack traces", {.colorSpace = -3, .density = 500, .stackTraceCount = 4}, kCurrentSplashColor, true, 960, 0, 500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new object per case, so no value read by an earlier case can pass for a default.
        PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
        ReadStored(*settings, c.stored);
        // Called by hand after the read, since the expected values are those after both steps.
        settings->CheckConsistency();
        EXPECT_EQ(settings->m_SplashScreen.m_SplashScreenBackgroundColor, c.color);
        EXPECT_EQ(settings->m_LegacyClampBlendShapeWeights, c.legacyClamp);
        EXPECT_EQ(settings->m_DefaultScreenWidthWeb, c.width);
        EXPECT_EQ(settings->GetColorSpace(), c.colorSpace);
        EXPECT_EQ(settings->m_TargetPixelDensity, c.density);
        ASSERT_EQ(settings->m_StackTraceTypes.size(), 6u);
        // Index 3 is stored in each case, even in the one with four entries, so filling the list
        // up must not overwrite it.
        EXPECT_EQ(settings->m_StackTraceTypes[3], 2);
        // With four stored entries, index 5 exists only because the list was filled up to six, and
        // it then holds 1 instead of the stored 2.
        EXPECT_EQ(settings->m_StackTraceTypes[5], c.stored.stackTraceCount == 4 ? 1 : 2);
    }
}

// One field stored under an older name, then the colour space.
void ReadRenamedField(PlayerSettings& settings, const char* oldName, const char* type, const StoredBytes& value)
{
    StoredTreeBuilder tree;
    tree.Open("Base", "PlayerSettings", false, 18);
    // A string has no fixed size and gets a call of its own. The other types are leaves whose size
    // is taken from the case's bytes: 4 for an int, 1 for a bool.
    if (std::string(type) == "string")
        tree.String(oldName);
    else
        tree.Leaf(oldName, type, static_cast<int32_t>(value.Bytes().size())).Align();
    tree.Leaf("m_ActiveColorSpace", "int", 4);
    tree.Close();
    // A copy, because the padding and the colour space are appended to it while the case's value
    // stays as it is.
    StoredBytes bytes = value;
    // Matches the alignment in the tree: a bool of 1 byte gets 3 bytes of padding before the next
    // int. The 1 stored last shows that the reader is still in step after the renamed field.
    bytes.Align4().Put<int32_t>(1);
    ReadThroughStoredTree(settings, tree, bytes);
}

TEST_F(PlayerSettingsTest, OlderFieldNamesReadIntoTheirNewFields)
{
    struct Case
    {
        const char* oldName;
        const char* type;
        StoredBytes value;
        // Tells whether the value reached its new field; the last case instead checks that an
        // unrelated field kept its default.
        bool (*check)(const PlayerSettings&);
    };
    const Case cases[] = {
        {"defaultWebScreenHeight", "int", StoredBytes().Put<int32_t>(480), [](const PlayerSettings& s) { return s.m_DefaultScreenHeightWeb == 480; }},
        {"iPhoneBundleVersion", "string", StoredBytes().PutString("2.5"), [](const PlayerSettings& s) { return s.m_BundleVersion == "2.5"; }},
        {"enableHWStatistics", "bool", StoredBytes().Put<uint8_t>(0), [](const PlayerSettings& s) { return !s.m_SubmitAnalytics; }},
        {"Override IPod Music", "bool", StoredBytes().Put<uint8_t>(1), [](const PlayerSettings& s) { return s.m_MuteOtherAudioSources; }},
        {"singlePassStereoRendering", "int", StoredBytes().Put<int32_t>(2), [](const PlayerSettings& s) { return s.m_StereoRenderingPath == 2; }},
        // Its new name is no field of this layout: skipped, and what follows still reads.
        {"preloadShaders", "bool", StoredBytes().Put<uint8_t>(1), [](const PlayerSettings& s) { return s.m_BundleVersion == "1.0"; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.oldName);
        PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
        // Gives the defaults, among them the bundle version 1.0 that the preloadShaders case
        // expects to find unchanged.
        settings->Reset();
        // The enableHWStatistics case stores 0 and expects false, so the field starts as true and
        // only the read can change it.
        settings->m_SubmitAnalytics = true;
        ReadRenamedField(*settings, c.oldName, c.type, c.value);
        EXPECT_TRUE(c.check(*settings));
        EXPECT_EQ(settings->m_ActiveColorSpace, 1);
    }
}

TEST_F(PlayerSettingsTest, AccessorsOrientationAndStackTraceModes)
{
    PlayerSettings& settings = *m_Settings;
    settings.m_AllowedAutorotateToLandscapeRight = false;
    EXPECT_TRUE(settings.GetAllowedAutorotateTo(0));
    // Index 2 stands for landscape right, the one orientation switched off above.
    EXPECT_FALSE(settings.GetAllowedAutorotateTo(2));
    {
        ScopedLogCapture capture;
        // The valid orientations end at 3, so 4 is logged and answered with false.
        EXPECT_FALSE(settings.GetAllowedAutorotateTo(4));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "orientation out of range");
        EXPECT_EQ(capture.Entry(0).file, "./Runtime/Misc/PlayerSettings");
        // The line is compared as well, so the logged position has to stay 372 even when the code
        // around it moves.
        EXPECT_EQ(capture.Entry(0).line, 372);
    }

    // Without settings in the manager slot, the global accessors answer with -1, null and false
    // instead of failing.
    EXPECT_EQ(GetActiveColorSpace(), -1);
    EXPECT_EQ(GetPlayerSplashScreenSettings(), nullptr);
    PlayerSettingsForPlatform platform;
    EXPECT_FALSE(GetPlayerSettingsForPlatform(platform));
    settings.m_ActiveColorSpace = 1;
    settings.m_DefaultScreenOrientation = 7;
    SetManagerAtIndex(kManagerPlayerSettings, &settings);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    // Compares addresses, so the accessor has to return the block inside the settings and not a
    // copy.
    EXPECT_EQ(GetPlayerSplashScreenSettings(), &settings.GetSplashScreenSettings());
    ASSERT_TRUE(GetPlayerSettingsForPlatform(platform));
    EXPECT_EQ(platform.defaultScreenOrientation, 7);
    EXPECT_FALSE(platform.allowedAutorotateToLandscapeRight);
    settings.SetDeepLinkURL("quarn://level/3");
    EXPECT_EQ(settings.GetDeepLinkURL(), "quarn://level/3");

    // The stack trace modes are global to the process, so they are saved here and put back once
    // the checks are done.
    int32_t before[kLogTypeCount];
    for (int32_t type = 0; type < kLogTypeCount; ++type)
        before[type] = GetStackTraceMode(static_cast<LogType>(type));
    // Cut to four entries, so the list has none for Debug and the fallback shows.
    settings.m_StackTraceTypes.resize(4);
    settings.m_StackTraceTypes[0] = 0;
    settings.m_StackTraceTypes[1] = 2;
    // Carries the list over to the global modes: index 0 is Error and index 1 is Assert, hence the
    // 0 and the 2 below.
    settings.AwakeFromLoad(0);
    EXPECT_EQ(GetStackTraceMode(LogType::Error), 0);
    EXPECT_EQ(GetStackTraceMode(LogType::Assert), 2);
    EXPECT_EQ(GetStackTraceMode(LogType::Debug), 1) << "an entry the list lacks is 1";
    for (int32_t type = 0; type < kLogTypeCount; ++type)
        SetStackTraceMode(static_cast<LogType>(type), before[type]);
    // The slot points at the fixture's object, and this fixture has no TearDown that would empty
    // it.
    SetManagerAtIndex(kManagerPlayerSettings, nullptr);
}

TEST_F(PlayerSettingsTest, ResetGivesTheDefaultsAndKeepsTheIdentity)
{
    PlayerSettings& settings = *m_Settings;
    // The product name must survive the reset, while the orientation and the colour gamut below
    // are moved off their defaults so that there is something to undo.
    settings.m_ProductName = "Plant";
    settings.m_DefaultScreenOrientation = 1;
    settings.m_ColorGamuts.push_back(3);
    settings.Reset();
    EXPECT_EQ(settings.m_ProductName, "Plant");
    EXPECT_EQ(settings.m_DefaultScreenOrientation, 4);
    // The list is replaced and not added to: the 3 is gone and a single 0 is left.
    EXPECT_EQ(std::vector<int32_t>(settings.m_ColorGamuts.begin(), settings.m_ColorGamuts.end()), std::vector<int32_t>{0});
    EXPECT_EQ(std::vector<int32_t>(settings.m_StackTraceTypes.begin(), settings.m_StackTraceTypes.end()), std::vector<int32_t>(6, 1));
    EXPECT_EQ(settings.m_BundleVersion, "1.0");
    EXPECT_EQ(settings.m_MacAppStoreCategory, "public.app-category.games");
    EXPECT_FLOAT_EQ(settings.m_AndroidMaxAspectRatio, 2.1f);
    EXPECT_EQ(settings.m_SwitchNVNShaderPoolsGranularity, 33554432);
    EXPECT_EQ(settings.m_VRSettings.hololens.depthFormat, 1);
    // The splash block points back at the settings that hold it, and after a reset that pointer
    // still has to name this object.
    EXPECT_EQ(settings.m_SplashScreen.GetOwner(), &settings);
}
} // namespace
