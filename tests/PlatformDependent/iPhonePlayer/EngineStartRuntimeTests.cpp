/*
 * Starts the engine runtime with different arguments and data folders, then reads back the boot
 * configuration, command line, data folder path and preferences it set up. The fixture gives every
 * test its own temporary folder with a Data folder inside, and tests write the files they need
 * there before calling EngineStartRuntime. What the start fills in is global, so TearDown resets
 * it along with removing the folder.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Platform/Shell/ShellBundle.h"
#include "PlatformDependent/iPhonePlayer/EngineStartRuntime.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/PlatformDependent/iPhonePlayer/ScopedPreferencesFolder.h"
#include "tests/Support/LogCapture.h"

namespace
{
class EngineStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/quarn-start-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        std::filesystem::create_directory(m_Folder + "/Data");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_Folder);
        GetBootConfig().Clear();
        ResetCommandLineForTests();
        ResetDataFolderPathForTests();
        ResetLogSystemForTests();
    }
    void WriteBootConfig(const std::string& text) { std::ofstream(m_Folder + "/Data/boot.config") << text; }

    std::string m_Folder;
};

TEST_F(EngineStart, ReadsBootConfigOfTheDataFolderWithTheArguments)
{
    WriteBootConfig("gfx-enable-gfx-jobs=1\nforce-gfx-st=0\n");
    const std::string data = m_Folder + "/Data";
    const char* arguments[] = {"/bin/quarn-player", "-force-gfx-st", "-batchmode"};
    ScopedLogCapture capture;
    // The file gives force-gfx-st the value 0, but the argument of the same name carries no value
    // and wins, leaving the key with a value count of 0. The other key keeps its 1 from the file.
    EngineStartRuntime(3, arguments, data.c_str());
    EXPECT_EQ(capture.CountContaining("no boot config"), 0u);
    EXPECT_STREQ(GetBootConfig().GetValue("gfx-enable-gfx-jobs"), "1");
    EXPECT_TRUE(GetBootConfig().HasKey("force-gfx-st"));
    EXPECT_EQ(GetBootConfig().GetValueCount("force-gfx-st"), 0u); // the argument cleared it
    EXPECT_FALSE(GetBootConfig().HasKey("")); // the program path is not an argument of the boot configuration
    EXPECT_TRUE(IsBatchmode());
    EXPECT_EQ(GetDataFolderPath(), data);
}

TEST_F(EngineStart, WithoutBootConfigWarnsAndTakesTheArgumentsAlone)
{
    const std::string data = m_Folder + "/Data/";
    const char* arguments[] = {"quarn-player", "-gfx-jobs-sync", "640", "480"};
    // A key left from before the start must disappear even though there is no file to load, so the
    // start replaces the configuration and does not add to it.
    GetBootConfig().Parse(nullptr, 0, "stale=1\n");
    ScopedLogCapture capture;
    EngineStartRuntime(4, arguments, data.c_str());
    // Fatal, because reading entry 0 below needs a captured entry.
    ASSERT_EQ(capture.CountContaining("no boot config - using default values"), 1u);
    const CapturedLogEntry entry = capture.Entry(0);
    EXPECT_EQ(entry.logType, LogType::Warning);
    EXPECT_FALSE(GetBootConfig().HasKey("stale"));
    // Values that follow an argument belong to it, so 640 and 480 count as two values of
    // gfx-jobs-sync.
    EXPECT_EQ(GetBootConfig().GetValueCount("gfx-jobs-sync"), 2u);
}

TEST_F(EngineStart, TheDataFolderComesFromTheShellNotTheEngineArguments)
{
    std::filesystem::create_directory(m_Folder + "/Other");
    std::ofstream(m_Folder + "/Other/boot.config") << "from-other\n";
    const std::string other = m_Folder + "/Other";
    const char* arguments[] = {"quarn-player", "-data-folder", other.c_str()};
    // The folder parameter is left out, so only the argument names the other folder; neither its
    // boot.config nor its path may be picked up.
    EngineStartRuntime(3, arguments);
    EXPECT_FALSE(GetBootConfig().HasKey("from-other"));
    EXPECT_NE(GetDataFolderPath(), other);
    EXPECT_TRUE(HasCommandLineArgument("data-folder")); // an engine argument like any other
}

TEST_F(EngineStart, TheBundlesSettingsDefaultsAreRegisteredAtTheStart)
{
    ScopedPreferencesFolder preferences;
    std::filesystem::create_directory(m_Folder + "/Settings");
    std::ofstream(m_Folder + "/Settings/Root.json") << "{\"PreferenceSpecifiers\": [{\"Key\": \"quality\", \"DefaultValue\": 2}]}";
    // The bundle path must be set before the start, which is when the defaults in
    // Settings/Root.json are registered.
    ShellSetMainBundlePath(m_Folder.c_str());
    const std::string data = m_Folder + "/Data";
    const char* arguments[] = {"quarn-player"};
    EngineStartRuntime(1, arguments, data.c_str());
    ShellSetMainBundlePath("");
    EXPECT_TRUE(PlayerPrefs::HasKey(core::string("quality")));
    // The fallback passed is 0 and nothing here sets the key, so the 2 can only be the registered
    // default.
    EXPECT_EQ(PlayerPrefs::GetInt(core::string("quality"), 0), 2);
}

TEST_F(EngineStart, DataFolderBesideTheExecutableByDefault)
{
    const char* arguments[] = {"quarn-player"};
    EngineStartRuntime(1, arguments);
    // On Linux this link names the running executable, which gives the expected folder
    // independently of the engine's own lookup.
    const std::string executableFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(GetDataFolderPath(), executableFolder + "/Data");
    // No arguments at all, with a null array, is a valid start.
    EngineStartRuntime(0, nullptr);
    // The build puts the game's Data folder beside the executable; without
    // arguments only its boot.config (when built) gives keys.
    BootConfigData beside;
    // Loading the same file separately gives the expected key count whether or not the build
    // placed one there.
    const bool built = beside.LoadFile(nullptr, 0, (executableFolder + "/Data/boot.config").c_str());
    EXPECT_EQ(GetBootConfig().GetKeyCount(), built ? beside.GetKeyCount() : 0u);
}
}
