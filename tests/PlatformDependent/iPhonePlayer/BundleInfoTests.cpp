// The bundle's Info.json as the source of the application's identity: its
// keys, the build's values where it has none, and the version's fallbacks.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "Platform/Shell/ShellBundle.h"
#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"
#include "PlatformDependent/iPhonePlayer/BundleInfo.h"
#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/ApplicationInfoCache.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Turns a null text into "(absent)", because building a std::string from null is undefined. An
// empty text stays empty, so a key with no value and a missing key still compare as different.
std::string TextOrAbsent(const char* text)
{
    return text ? std::string(text) : std::string("(absent)");
}

class BundleInfoTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/quarn-bundle-info-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Bundle = pattern;
        // The path changes before the resets, so whatever is read next comes from this test's
        // folder and not from a bundle that an earlier test left cached.
        ShellSetMainBundlePath(m_Bundle.c_str());
        ResetApplicationBundleSource();
        ResetMainBundleInfoForTests();
        GetApplicationInfoCache().Clear();
    }
    void TearDown() override
    {
        // The slot is emptied so that no later test finds this test's PlayerSettings through the
        // manager table. The test that fills it relies on this and does not clear it itself.
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        ShellSetMainBundlePath("");
        ResetMainBundleInfoForTests();
        GetApplicationInfoCache().Clear();
        std::filesystem::remove_all(m_Bundle);
        ObjectModelTest::TearDown();
    }
    // The next request reads the new file.
    void WriteInfo(const std::string& text) const
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything can read it.
        std::ofstream(m_Bundle + "/Info.json", std::ios::binary) << text;
        ResetMainBundleInfoForTests();
    }

    std::string m_Bundle;
};

TEST_F(BundleInfoTest, TheKeysOfInfoJsonAnswerAndAbsentOnesFallBack)
{
    // A null build or shortVersion expects a null answer. The last row covers wrong values: an
    // empty identifier counts as missing, and the number 7 and the array are not strings, so
    // neither version is taken.
    const struct
    {
        const char* text;
        const char* identifier;
        const char* build;
        const char* shortVersion;
    } cases[] = {
        {"{\"CFBundleIdentifier\": \"com.example.plant\", \"CFBundleVersion\": \"42\", \"CFBundleShortVersionString\": \"1.2\","
         " \"CFBundleName\": \"Plant\"}",
         "com.example.plant", "42", "1.2"},
        // The store's file needs a name: the build's identifier stands in.
        {"{\"CFBundleVersion\": \"7\"}", "com.quarn.player", "7", nullptr},
        {"{\"CFBundleIdentifier\": \"\", \"CFBundleVersion\": 7, \"CFBundleShortVersionString\": [\"1\"]}", "com.quarn.player", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        WriteInfo(c.text);
        const ApplicationBundleValues values = ReadMainBundleInfo();
        EXPECT_EQ(TextOrAbsent(values.bundleIdentifier), c.identifier) << c.text;
        // Both sides go through TextOrAbsent since either can be null; the identifier is never
        // null in the table and is compared directly.
        EXPECT_EQ(TextOrAbsent(values.buildVersion), TextOrAbsent(c.build)) << c.text;
        EXPECT_EQ(TextOrAbsent(values.shortVersion), TextOrAbsent(c.shortVersion)) << c.text;
        EXPECT_EQ(values.installMode, kInstallModeStore);
        EXPECT_EQ(values.installerName, nullptr);
    }
}

TEST_F(BundleInfoTest, WithoutInfoJsonOrWithADamagedOneTheBuildsValuesStandIn)
{
    {
        ScopedLogCapture capture;
        const ApplicationBundleValues values = ReadMainBundleInfo();
        EXPECT_EQ(TextOrAbsent(values.bundleIdentifier), "com.quarn.player");
        EXPECT_EQ(TextOrAbsent(values.buildVersion), "1");
        // A missing file is an ordinary case and logs nothing, unlike the damaged ones below.
        EXPECT_EQ(capture.Count(), 0u);
    }
    // The first text breaks off after its key; the second is valid JSON, but its top level is an
    // array and not an object.
    for (const char* damaged : {"{\"CFBundleIdentifier\": ", "[\"com.example\"]"})
    {
        WriteInfo(damaged);
        ScopedLogCapture capture;
        const ApplicationBundleValues values = ReadMainBundleInfo();
        EXPECT_EQ(TextOrAbsent(values.bundleIdentifier), "com.quarn.player") << damaged;
        ASSERT_EQ(capture.Count(), 1u) << damaged;
        EXPECT_NE(capture.Entry(0).message.find(m_Bundle + "/Info.json"), std::string::npos) << capture.Entry(0).message;
        // The failed read is kept as well: a second request must not parse the file again and
        // repeat the message.
        ReadMainBundleInfo();
        EXPECT_EQ(capture.Count(), 1u) << "read once per bundle";
    }
}

TEST_F(BundleInfoTest, TheVersionFallsBackToTheBuildVersionThenThePlayerSetting)
{
    WriteInfo("{\"CFBundleIdentifier\": \"com.example.plant\", \"CFBundleVersion\": \"42\"}");
    EXPECT_EQ(GetApplicationBundleIdentifier(), "com.example.plant");
    // There is no CFBundleShortVersionString, so the build version "42" answers.
    EXPECT_EQ(GetApplicationShortVersion(), "42");
    EXPECT_EQ(GetApplicationInstallMode(), kInstallModeStore);
    EXPECT_EQ(GetApplicationInstallerName(), "") << "Linux has no store to name";

    WriteInfo("{\"CFBundleIdentifier\": \"com.example.plant\"}");
    // These getters answer from a cache of their own, which WriteInfo does not clear. Without this
    // line "42" from the file before could still answer.
    GetApplicationInfoCache().Clear();
    EXPECT_EQ(GetApplicationShortVersion(), GetPlayerVersionText()) << "before the player settings are loaded";

    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    ASSERT_NE(settings, nullptr);
    settings->m_BundleVersion = "3.1.4";
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    // Cleared once more, since the answer from before the settings existed would otherwise be
    // kept.
    GetApplicationInfoCache().Clear();
    EXPECT_EQ(GetApplicationShortVersion(), "3.1.4");
    // Only the short version falls back; a missing build version is an empty text even with player
    // settings present.
    EXPECT_EQ(GetApplicationBuildVersion(), "");
}
TEST_F(BundleInfoTest, TheInterfaceKeysAreReadWithTheirTypes)
{
    // The flags have three states: -1 is no usable key, 0 is false and 1 is true. A plain bool
    // could not tell "absent" from "false".
    EXPECT_EQ(ReadMainBundleInterfaceKeys().statusBarHidden, -1) << "no Info.json";
    WriteInfo("{\"UIStatusBarHidden\": false, \"UIStatusBarStyle\": \"UIStatusBarStyleLightContent\","
              " \"Quarn_LoadingActivityIndicatorStyle\": 2, \"UIViewControllerBasedStatusBarAppearance\": false,"
              " \"UISupportedInterfaceOrientations\": [\"UIInterfaceOrientationPortrait\", \"UIInterfaceOrientationLandscapeLeft\","
              " \"UIInterfaceOrientationSideways\", 3]}");
    BundleInterfaceKeys keys = ReadMainBundleInterfaceKeys();
    EXPECT_EQ(keys.statusBarHidden, 0);
    EXPECT_TRUE(keys.statusBarLightContent);
    EXPECT_EQ(keys.loadingActivityIndicatorStyle, 2);
    EXPECT_EQ(keys.viewControllerBasedStatusBarAppearance, 0);
    // Each known name sets the bit 1 << its orientation: portrait is 1 and gives 2, landscape left
    // is 4 and gives 16, so the mask is 18.
    EXPECT_EQ(keys.supportedInterfaceOrientations, 2u | 16u) << "unknown names and other types are skipped";
    EXPECT_FALSE(keys.hasLaunchStoryboardName);

    // Every key here has the wrong type. None is converted: "NO" is not a false, "2" is not a 2,
    // and a lone orientation name is not a list of one.
    WriteInfo("{\"UIStatusBarHidden\": \"NO\", \"UIStatusBarStyle\": 1, \"Quarn_LoadingActivityIndicatorStyle\": \"2\","
              " \"UISupportedInterfaceOrientations\": \"UIInterfaceOrientationPortrait\"}");
    keys = ReadMainBundleInterfaceKeys();
    EXPECT_EQ(keys.statusBarHidden, -1);
    EXPECT_FALSE(keys.statusBarLightContent);
    EXPECT_EQ(keys.loadingActivityIndicatorStyle, -1);
    EXPECT_EQ(keys.viewControllerBasedStatusBarAppearance, -1);
    EXPECT_EQ(keys.supportedInterfaceOrientations, 0u);
}

TEST_F(BundleInfoTest, TheLaunchStoryboardNameIsReadOnceAsAKeptTextAndIsNullWithoutItsKey)
{
    ResetDeviceSettingsForTests();
    EXPECT_EQ(QueryLaunchStoryboardName(), nullptr) << "no Info.json";
    // Each step starts with a reset, so that an answer kept from the step before cannot stand in
    // for the new file's.
    ResetDeviceSettingsForTests();
    WriteInfo("{\"UILaunchStoryboardName\": 7}");
    EXPECT_EQ(QueryLaunchStoryboardName(), nullptr) << "not a string";
    ResetDeviceSettingsForTests();
    WriteInfo("{\"UILaunchStoryboardName\": \"LaunchScreen-iPhone\"}");
    const char* name = QueryLaunchStoryboardName();
    EXPECT_STREQ(name, "LaunchScreen-iPhone");
    WriteInfo("{\"UILaunchStoryboardName\": \"LaunchScreen-iPad\"}");
    // The pointers are compared, not the texts. WriteInfo has dropped the bundle's values by now,
    // so the name must be held apart from them to stay valid.
    EXPECT_EQ(QueryLaunchStoryboardName(), name) << "computed once";
    // The kept name is dropped, because another suite in this folder expects a null storyboard
    // name.
    ResetDeviceSettingsForTests();
}
} // namespace
