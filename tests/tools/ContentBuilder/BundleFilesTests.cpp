/*
 * Tests the step that turns the bundle and localization sources into the files beside the Data
 * folder. The fixture writes a small valid source folder, and its tests either build it and read
 * the output with the player's own readers, or damage one file and check the error. Other tests
 * cover a folder without such sources and the path from a Data folder to its bundle folder. The
 * last test runs on the game's own sources and compares the result with files built earlier, so it
 * needs two environment variables and is skipped without them.
 */
#include <gtest/gtest.h>
#include <set>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "Platform/Localization/LocalizationTables.h"
#include "PlatformDependent/iPhonePlayer/BundleInfo.h"
#include "PlatformDependent/iPhonePlayer/SettingsBundleDefaults.h"
#include "tests/Support/ContentFolder.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"
#include "tools/ContentBuilder/BundleFiles.h"
#include "tools/ContentBuilder/ContentSources.h"
#include "tools/ContentBuilder/LocalizedTextKeys.h"

namespace
{
constexpr const char kBundleTestInfo[] = R"({"CFBundleIdentifier": "com.example.game", "CFBundleVersion": "7",
    "UISupportedInterfaceOrientations": ["UIInterfaceOrientationLandscapeLeft"], "UIStatusBarHidden": true})";
// The root pane points to a child pane by file name, and that name has to match More.json in the
// same folder. The child pane entry has no key, so it adds no default of its own.
constexpr const char kBundleTestRoot[] = R"({"PreferenceSpecifiers": [
    {"Type": "PSChildPaneSpecifier", "Title": "More", "File": "More"},
    {"Type": "PSToggleSwitchSpecifier", "Key": "sound", "DefaultValue": true}]})";
constexpr const char kBundleTestMore[] = R"({"PreferenceSpecifiers": [{"Key": "name", "DefaultValue": "player"}]})";
constexpr const char kBundleTestLanguages[] = R"({"languages": [{"code": "en", "name": "English", "displayName": "English"},
    {"code": "de", "name": "Deutsch", "displayName": "Deutsch"}]})";
// Both tables hold the same two keys. The build demands this, so a case that changes one table
// makes the pair faulty.
constexpr const char kBundleTestEnglish[] = R"({"code": "en", "texts": {"Play": "Play", "Quit": "Quit"}})";
constexpr const char kBundleTestGerman[] = R"({"code": "de", "texts": {"Play": "Spielen", "Quit": "Beenden"}})";

// Opens in binary mode so that the text can be compared byte for byte. A file that cannot be
// opened reads as an empty string, which then shows up as a mismatch with the expected bytes.
std::string ReadBundleTestFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BundleFilesTest : public ::testing::Test
{
protected:
    // Writes a complete valid source folder. Tests also call this directly to put the good files
    // back between cases, but it leaves m_Texts, m_Files and m_Error as they were.
    void SetUp() override
    {
        std::filesystem::create_directories(m_Folder.Path() + "/bundle/Settings");
        std::filesystem::create_directories(m_Folder.Path() + "/localization");
        Put("bundle/Info.json", kBundleTestInfo);
        Put("bundle/Settings/Root.json", kBundleTestRoot);
        Put("bundle/Settings/More.json", kBundleTestMore);
        Put("localization/languages.json", kBundleTestLanguages);
        Put("localization/en.json", kBundleTestEnglish);
        Put("localization/de.json", kBundleTestGerman);
    }

    void Put(const std::string& name, const std::string& text) const { m_Folder.Write(name, text); }
    bool Build() { return BuildBundleFiles(m_Folder.Path(), m_Texts, m_Files, m_Error); }

    ContentFolder m_Folder;
    BundleTextRequirements m_Texts;
    std::vector<BundleFile> m_Files;
    ContentError m_Error;
};

TEST_F(BundleFilesTest, WritesTheFilesUnchangedWhereThePlayersReadersFindThem)
{
    // A key the menus would need; both tables hold it, so the requirement is met.
    m_Texts.keys = {"Play"};
    ASSERT_TRUE(Build()) << m_Error.ToString();
    std::vector<std::string> paths;
    for (const BundleFile& file : m_Files)
        paths.push_back(file.path);
    // The order is part of the result. The settings panes come by name, so More precedes Root,
    // while the language tables follow the order of languages.json, which puts en before de.
    EXPECT_EQ(paths, (std::vector<std::string>{"Info.json", "Settings/More.json", "Settings/Root.json",
                                                "AssetCatalog/Localization/languages.json", "AssetCatalog/Localization/en.json",
                                                "AssetCatalog/Localization/de.json"}));
    EXPECT_EQ(m_Files[0].bytes, kBundleTestInfo);

    const std::string bundle = m_Folder.Path() + "/out";
    std::string error;
    // From here on the files are written out and read with the player's readers, which shows that
    // paths and contents suit them and not just the builder.
    ASSERT_TRUE(WriteBundleFiles(m_Files, bundle, error)) << error;
    BundleInfoValues info;
    core::string infoError(kMemTempAlloc);
    ASSERT_TRUE(ReadBundleInfoText(ReadBundleTestFile(bundle + "/Info.json").c_str(), info, infoError));
    EXPECT_STREQ(info.bundleIdentifier.c_str(), "com.example.game");
    EXPECT_STREQ(info.buildVersion.c_str(), "7");
    EXPECT_EQ(info.interfaceKeys.statusBarHidden, 1);

    PlayerPrefsEntries defaults(kMemTempAlloc);
    CollectSettingsFolderDefaults((bundle + "/Settings").c_str(), defaults);
    // Four specifiers give two defaults, since only two of them have a key. The one from More.json
    // comes before the one from Root.json.
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_STREQ(defaults[0].key.c_str(), "name");
    EXPECT_STREQ(defaults[1].key.c_str(), "sound");

    Localization::Catalog catalog;
    core::string catalogError(kMemTempAlloc);
    ASSERT_TRUE(Localization::LoadCatalog((bundle + "/AssetCatalog/Localization/").c_str(), catalog, catalogError))
        << catalogError.c_str();
    EXPECT_EQ(catalog.languages.size(), 2u);
}

TEST_F(BundleFilesTest, RefusesFaultyFilesNamingTheFault)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* message;
    };
    // Each case replaces one file of the valid set and gives the start of the expected error. In
    // the case that adds 'Shop' to the English table, the error names the German file, because
    // that is the one lacking the text.
    const Case cases[] = {
        {"bundle/Info.json", R"({"CFBundleIdentifier": "x", "NSCameraUsageDescription": "y"})",
         "bundle/Info.json:1: key 'NSCameraUsageDescription' is not read by the player"},
        {"bundle/Info.json", R"({"UIStatusBarHidden": "yes"})", "bundle/Info.json:1: key 'UIStatusBarHidden' takes a boolean"},
        {"bundle/Info.json", R"({"UISupportedInterfaceOrientations": ["Sideways"]})",
         "bundle/Info.json:1: 'UISupportedInterfaceOrientations' lists an unknown interface orientation"},
        {"bundle/Info.json", "[1]", "bundle/Info.json:1: takes an object of information-property keys"},
        {"bundle/Settings/Root.json", R"({"PreferenceSpecifiers": [{"File": "Missing"}]})",
         "bundle/Settings/Root.json:1: child pane 'Missing' is not in the Settings folder"},
        {"bundle/Settings/More.json", R"({"PreferenceSpecifiers": [{"DefaultValue": 1}]})",
         "bundle/Settings/More.json:1: a \"DefaultValue\" needs a \"Key\""},
        {"bundle/Settings/More.json", R"({"Specifiers": []})",
         "bundle/Settings/More.json:1: takes an object with a \"PreferenceSpecifiers\" array"},
        {"localization/de.json", R"({"code": "de", "texts": {"Play": "Spielen"}})",
         "localization/de.json: no text for key 'Quit' in language 'de'"},
        {"localization/en.json", R"({"code": "en", "texts": {"Play": "Play", "Quit": "Quit", "Shop": "Shop"}})",
         "localization/de.json: no text for key 'Shop' in language 'de'"},
        {"localization/languages.json", R"({"languages": [{"code": "en"}]})", "localization/languages.json: "},
    };
    for (const Case& test : cases)
    {
        // Restores all six files first, so the fault of the previous case cannot be the one
        // reported for this one.
        SetUp();
        Put(test.file, test.text);
        EXPECT_FALSE(Build()) << test.file << " " << test.text;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. It lets the languages.json case fix the file name and leave the rest of the
        // message open.
        EXPECT_EQ(m_Error.ToString().rfind(test.message, 0), 0u) << m_Error.ToString();
    }
    SetUp();
    // Neither table holds 'Help', and the error names the first language in the list.
    m_Texts.keys = {"Help"};
    EXPECT_FALSE(Build());
    EXPECT_EQ(m_Error.ToString(), "localization/en.json: no text for key 'Help' in language 'en'");
    // The required key 'Help' is still set at this point, yet the missing Root.json is what gets
    // reported, so the settings fault comes ahead of the text fault.
    SetUp();
    std::filesystem::remove(m_Folder.Path() + "/bundle/Settings/Root.json");
    EXPECT_FALSE(Build());
    EXPECT_EQ(m_Error.ToString(), "bundle/Settings: has no Root.json");
}

// A folder with neither bundle nor localization sources succeeds with no files, even though the
// menu's text requirements are passed in.
TEST(BundleFilesOfBareContent, AreNone)
{
    ContentFolder folder;
    std::vector<BundleFile> files;
    ContentError error;
    EXPECT_TRUE(BuildBundleFiles(folder.Path(), GameMenuTextRequirements(), files, error)) << error.ToString();
    EXPECT_TRUE(files.empty());
}

TEST(BundleFolderOfDataFolder, IsTheFolderHoldingData)
{
    // The cases cover a trailing slash, an absolute path and a bare "Data", whose parent is
    // written as "." so that a path can still be appended to it.
    const std::pair<const char*, const char*> cases[] = {
        {"build/gcc/Data", "build/gcc"}, {"build/gcc/Data/", "build/gcc"}, {"/tmp/x/Data", "/tmp/x"}, {"Data", "."}};
    for (const auto& [data, bundle] : cases)
        EXPECT_EQ(BundleFolderOfDataFolder(data), bundle) << data;
}

// The game's own sources: every language holds every key the menus and the
// scenes' localized texts use, and the built bundle files equal those of the
// build's test data.
TEST_F(ContentBuilderTest, TheGamesBundleFilesHoldEveryMenuAndSceneKeyInEveryLanguageAndMatchTheBuildsFiles)
{
    const char* data = getenv("QUARN_TEST_DATA");
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!data || !content)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    BundleTextRequirements texts = GameMenuTextRequirements();
    ContentSources sources;
    ASSERT_TRUE(ReadContentSources(content, sources, m_Error)) << m_Error.ToString();
    // The scenes' keys are collected apart from the menus' keys because the loop at the end looks
    // each of them up in every table.
    const std::vector<std::string> sceneKeys = CollectLocalizedTextKeys(sources);
    // The plant's panels, controls, gauges, signs and incident message, the
    // second scene's quit button and the menu's labels beside its eighty texts.
    EXPECT_EQ(sceneKeys.size(), 115u);
    texts.keys.insert(texts.keys.end(), sceneKeys.begin(), sceneKeys.end());
    // A key may be used by both a menu and a scene. The set counts it once, as a table does, which
    // makes the sizes comparable below.
    const std::set<std::string> everyKey(texts.keys.begin(), texts.keys.end());
    std::vector<BundleFile> files;
    ContentError error;
    ASSERT_TRUE(BuildBundleFiles(content, texts, files, error)) << error.ToString();
    const std::string bundle = BundleFolderOfDataFolder(data);
    size_t tables = 0;
    for (const BundleFile& file : files)
    {
        // Compares the fresh build with the file on disk, at the same relative path under the
        // bundle folder.
        EXPECT_EQ(ReadBundleTestFile(bundle + "/" + file.path), file.bytes) << file.path;
        tables += file.path.rfind("AssetCatalog/Localization/", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(tables, 5u); // the list and four languages
    Localization::Catalog catalog;
    core::string catalogError(kMemTempAlloc);
    ASSERT_TRUE(Localization::LoadCatalog((bundle + "/AssetCatalog/Localization/").c_str(), catalog, catalogError))
        << catalogError.c_str();
    ASSERT_EQ(catalog.languages.size(), 4u);
    // An equal count alone would not show which keys a table holds, so the scene keys are also
    // looked up by name.
    for (const Localization::Table& table : catalog.tables)
    {
        EXPECT_EQ(table.texts.size(), everyKey.size()) << "each table holds the keys in use, and no other";
        for (const std::string& key : sceneKeys)
            EXPECT_NE(table.Find(key.c_str(), key.size()), nullptr) << key;
    }
}
} // namespace
