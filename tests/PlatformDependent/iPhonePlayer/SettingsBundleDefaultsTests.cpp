// The Settings folder's defaults: panes and child panes, what a default of
// each JSON type becomes, and panes that repeat, loop, leave the folder or
// are damaged.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "Platform/Shell/ShellBundle.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/SettingsBundleDefaults.h"
#include "tests/PlatformDependent/iPhonePlayer/ScopedPreferencesFolder.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Puts a bundle with a Settings folder inside the temporary preference folder. The preferences
// member is built before SetUp and destroyed after TearDown, so the store is redirected for the
// whole test and the bundle path is reset before its folder is deleted.
class SettingsBundleDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = m_Preferences.Root();
        // With an empty root the paths below would begin at "/bundle" in the real file system, so
        // the test must stop.
        ASSERT_FALSE(m_Root.empty());
        std::filesystem::create_directories(m_Root + "/bundle/Settings");
        ShellSetMainBundlePath((m_Root + "/bundle").c_str());
    }
    void TearDown() override { ShellSetMainBundlePath(""); }

    // The specifiers are pasted in as raw JSON, which lets a test add items that are not objects.
    // A name may hold a subfolder, but that folder must exist already, since opening the stream
    // does not create it.
    void WritePane(const std::string& name, const std::string& specifiers) const
    {
        std::ofstream(m_Root + "/bundle/Settings/" + name + ".json", std::ios::binary)
            << "{\"StringsTable\": \"Root\", \"PreferenceSpecifiers\": [" << specifiers << "]}";
    }
    // The file is named without its ".json" ending, which is how panes refer to each other.
    static std::string Child(const std::string& file)
    {
        return "{\"Type\": \"PSChildPaneSpecifier\", \"Title\": \"More\", \"File\": \"" + file + "\"}";
    }
    // Reads the folder straight into a list, without the store, so tests can check which entries
    // were found and in what order.
    PlayerPrefsEntries Collect() const
    {
        PlayerPrefsEntries defaults;
        CollectSettingsFolderDefaults((m_Root + "/bundle/Settings").c_str(), defaults);
        return defaults;
    }
    // Joins the keys with single spaces in list order, so one comparison such as "a b" covers
    // content, order and repeats.
    static std::string Keys(const PlayerPrefsEntries& defaults)
    {
        std::string keys;
        for (const PlayerPrefsEntry& entry : defaults)
            keys += std::string(keys.empty() ? "" : " ") + entry.key.c_str();
        return keys;
    }

    ScopedPreferencesFolder m_Preferences;
    std::string m_Root;
};

TEST_F(SettingsBundleDefaultsTest, RootAndChildPanesGiveTheDefaultsTheStoreAnswers)
{
    // The panes are walked depth first: a child is read at the place where its specifier stands.
    // So "volume" is 3 and then 9 from the child, while "name" is "child" and then "later",
    // because the root goes on after the child. The last value wins in both cases.
    WritePane("Root", "{\"Type\": \"PSGroupSpecifier\", \"Title\": \"Sound\"},"
                      "{\"Type\": \"PSSliderSpecifier\", \"Key\": \"volume\", \"DefaultValue\": 3},"
                      "{\"Type\": \"PSToggleSwitchSpecifier\", \"Key\": \"music\", \"DefaultValue\": true},"
                      "{\"Type\": \"PSToggleSwitchSpecifier\", \"Key\": \"hints\", \"DefaultValue\": false},"
                      "{\"Type\": \"PSSliderSpecifier\", \"Key\": \"ratio\", \"DefaultValue\": 2.5},"
                      "{\"Key\": \"no default\"}," +
                          Child("Child") +
                          ","
                          "{\"Type\": \"PSTextFieldSpecifier\", \"Key\": \"name\", \"DefaultValue\": \"later\"},"
                          "{\"Key\": \"player@one\", \"DefaultValue\": 1}");
    WritePane("Child", "{\"Type\": \"PSMultiValueSpecifier\", \"Key\": \"language\", \"DefaultValue\": \"de\"},"
                       "{\"Type\": \"PSTextFieldSpecifier\", \"Key\": \"name\", \"DefaultValue\": \"child\"},"
                       "{\"Key\": \"volume\", \"DefaultValue\": 9}");
    RegisterSettingsBundleDefaults();

    using namespace PlayerPrefs;
    // A read gives the caller's default both for a missing key and for a value of another type, so
    // HasKey is needed to tell them apart. For "language" the integer read gives -1 and the string
    // read "de". Booleans become 1 and 0.
    const struct
    {
        const char* key;
        int32_t intResult; // with the default -1
        const char* stringResult; // with the default "dflt"
        bool has;
    } cases[] = {
        {"volume", 9, "dflt", true}, // the child pane's later default wins
        {"music", 1, "dflt", true},
        {"hints", 0, "dflt", true},
        {"ratio", -1, "dflt", true}, // 2.5 is no integer, yet the key exists
        {"language", -1, "de", true},
        {"name", -1, "later", true}, // the root's specifier after the child pane wins
        {"no default", -1, "dflt", false},
        {"player@one", -1, "dflt", false}, // keys of the panes are not mapped: reads of "@" ask for "_"
        {"player_one", -1, "dflt", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GetInt(core::string(c.key), -1), c.intResult) << c.key;
        EXPECT_EQ(GetString(core::string(c.key), core::string("dflt")), core::string(c.stringResult)) << c.key;
        EXPECT_EQ(HasKey(core::string(c.key)), c.has) << c.key;
    }

    // Defaults never reach the file; a value set over one does.
    SetInt(core::string("volume"), 4);
    // The set value hides the registered default of 9.
    EXPECT_EQ(GetInt(core::string("volume"), -1), 4);
    ASSERT_TRUE(PlayerPrefsSync());
    // Comparing the whole text shows that "music", "language" and the other defaults were not
    // written along.
    EXPECT_EQ(ScopedPreferencesFolder::StoreFileText(), "{\n  \"volume\": 4\n}\n");
}

TEST_F(SettingsBundleDefaultsTest, RepeatedLoopingAndEscapingPanesAreSkippedWithAWarning)
{
    // Root gives "a" and enters Loop, which gives "b" and names Root and Loop again: two warnings.
    // Back in Root the second Loop is the third. Then "../outside", "sub/pane" and the empty name
    // are refused in turn, and Missing is passed over.
    WritePane("Root", "{\"Key\": \"a\", \"DefaultValue\": 1}," + Child("Loop") + "," + Child("Loop") + "," + Child("../outside") + "," +
                          Child("sub/pane") + "," + Child("") + "," + Child("Missing"));
    WritePane("Loop", "{\"Key\": \"b\", \"DefaultValue\": 2}," + Child("Root") + "," + Child("Loop"));
    // The refused panes really exist and hold valid defaults. If one were followed, its key would
    // appear in the list instead of the refusal passing for a missing file.
    std::filesystem::create_directories(m_Root + "/bundle/Settings/sub");
    WritePane("sub/pane", "{\"Key\": \"sub\", \"DefaultValue\": 1}");
    std::ofstream(m_Root + "/bundle/outside.json") << "{\"PreferenceSpecifiers\": [{\"Key\": \"outside\", \"DefaultValue\": 1}]}";

    ScopedLogCapture capture;
    const PlayerPrefsEntries defaults = Collect();
    // "b" appears once although Loop is named three times.
    EXPECT_EQ(Keys(defaults), "a b");
    // "Root" and "Loop" from Loop, the second "Loop" of Root, then the three
    // names that are not file names of the folder; a missing pane is silent.
    ASSERT_EQ(capture.Count(), 6u);
    // These three come in walk order, so the first is Loop's reference back to Root.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(capture.Entry(i).message.find("is named again"), std::string::npos) << capture.Entry(i).message;
    EXPECT_NE(capture.Entry(0).message.find("'Root'"), std::string::npos);
    EXPECT_NE(capture.Entry(3).message.find("'../outside'"), std::string::npos) << capture.Entry(3).message;
    EXPECT_NE(capture.Entry(4).message.find("'sub/pane'"), std::string::npos);
    for (size_t i = 3; i < 6; ++i)
        EXPECT_NE(capture.Entry(i).message.find("not a file name of the Settings folder"), std::string::npos);
}

TEST_F(SettingsBundleDefaultsTest, DamagedPanesAndOddDefaultsAreLeftOutWithAMessage)
{
    // Only the list default gets a message. The null default, the bare 7 and "text", the numeric
    // key and the numeric file name are dropped silently. "kept" stands last to show that the walk
    // goes on after each of them and after the damaged child panes.
    WritePane("Root", "{\"Key\": \"list\", \"DefaultValue\": [1, 2]}, {\"Key\": \"null\", \"DefaultValue\": null}, 7, \"text\","
                      "{\"Key\": 5, \"DefaultValue\": 1}, {\"Type\": \"PSChildPaneSpecifier\", \"File\": 3}," +
                          Child("Broken") + "," + Child("NotAnObject") + "," + Child("Big") + "," + Child("NoList") +
                          ", {\"Key\": \"kept\", \"DefaultValue\": -12}");
    // The closing brackets are missing. The first specifier is complete, yet "x" must not appear:
    // a malformed pane gives nothing at all.
    std::ofstream(m_Root + "/bundle/Settings/Broken.json") << "{\"PreferenceSpecifiers\": [{\"Key\": \"x\", \"DefaultValue\": 1}";
    std::ofstream(m_Root + "/bundle/Settings/NotAnObject.json") << "[1]";
    // One byte over the limit. The message expected is "cannot be read" rather than "malformed",
    // so size is reported apart from bad JSON.
    std::ofstream(m_Root + "/bundle/Settings/Big.json") << std::string(kSettingsPaneMaxFileSize + 1, ' ');
    // Valid JSON whose specifiers are an object instead of a list. It adds neither a default nor a
    // message, which is why four entries are expected below.
    std::ofstream(m_Root + "/bundle/Settings/NoList.json") << "{\"PreferenceSpecifiers\": {\"Key\": \"y\"}}";

    ScopedLogCapture capture;
    const PlayerPrefsEntries defaults = Collect();
    // Must stop on failure, because the next line indexes the first entry.
    ASSERT_EQ(Keys(defaults), "kept");
    EXPECT_EQ(defaults[0].integer, -12);
    ASSERT_EQ(capture.Count(), 4u);
    EXPECT_NE(capture.Entry(0).message.find("'list'"), std::string::npos) << capture.Entry(0).message;
    EXPECT_NE(capture.Entry(1).message.find("'Broken' is malformed"), std::string::npos) << capture.Entry(1).message;
    EXPECT_NE(capture.Entry(2).message.find("'NotAnObject' is malformed"), std::string::npos) << capture.Entry(2).message;
    EXPECT_NE(capture.Entry(3).message.find("'Big' cannot be read"), std::string::npos) << capture.Entry(3).message;
}

TEST_F(SettingsBundleDefaultsTest, WithoutASettingsFolderNothingIsRegistered)
{
    ScopedLogCapture capture;
    // SetUp has made the Settings folder, but it holds no Root pane. The second call runs after
    // the bundle path is emptied. Both must return without a log entry, as having no settings is a
    // normal case.
    RegisterSettingsBundleDefaults();
    ShellSetMainBundlePath("");
    RegisterSettingsBundleDefaults();
    EXPECT_EQ(capture.Count(), 0u);
    // Also shows that defaults registered by another test do not last into this one.
    EXPECT_FALSE(PlayerPrefs::HasKey(core::string("volume")));
}
} // namespace
