/*
 * Drives the engine's start step on a temporary data folder that holds a data archive, a loose
 * globalgamemanagers file or neither. Each test writes its input, calls PlayerInstallDataFolder
 * and checks the result together with the captured console text. The step works on the global file
 * system and the async read manager, so the fixture shuts the engine down and replaces the file
 * system afterwards.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Support/ArchiveWriter.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The start step changes the global file system's root for good: each test
// gets a file system of its own and leaves a fresh one behind.
class PlayerInitEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/quarn-player-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Data = pattern;
        DestroyFileSystem();
        CreateFileSystem();
    }
    void TearDown() override
    {
        // The first test has already shut the engine down when this runs, so the call has to work
        // when repeated.
        PlayerShutdownEngineNoGraphics();
        DestroyFileSystem();
        CreateFileSystem();
        ResetFileSystemForTests();
        std::filesystem::remove_all(m_Data);
    }
    void Write(const std::string& name, const ArchiveBytes& bytes) const
    {
        std::ofstream out(m_Data + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    core::string Data() const { return core::string(m_Data.c_str(), kMemFile); }

    std::string m_Data;
};

TEST_F(PlayerInitEngineTest, TheDataArchiveIsMountedAtTheDataFolderAndTheReaderStarts)
{
    ArchiveWriterOptions options;
    options.blockCompression = kCompressionLZ4;
    Write("data.quarn3d", WriteArchive({{"globalgamemanagers", ArchiveBytes(100, 7), 4}}, options));
    ScopedConsoleCapture console;
    EXPECT_TRUE(PlayerInstallDataFolder(Data()));
    EXPECT_EQ(GetCurrentDirectory(), Data());
    ASSERT_NE(GetFileSystem()->GetArchive(), nullptr);
    EXPECT_EQ(GetFileSystem()->GetArchive()->GetMountPoint(), Data());
    ASSERT_NE(GetAsyncReadManager(), nullptr);
    EXPECT_TRUE(GetAsyncReadManager()->IsRunning());
    EXPECT_NE(console.Text().find("Loading player data from " + m_Data + "/data.quarn3d\n"), std::string::npos);
    PlayerShutdownEngineNoGraphics();
    EXPECT_EQ(GetAsyncReadManager(), nullptr);
}

TEST_F(PlayerInitEngineTest, WithoutTheArchiveTheManagersAreReadFromDisk)
{
    // Ten filler bytes are enough for the start to succeed.
    Write("globalgamemanagers", ArchiveBytes(10, 1));
    ScopedConsoleCapture console;
    EXPECT_TRUE(PlayerInstallDataFolder(Data()));
    EXPECT_EQ(GetFileSystem()->GetArchive(), nullptr);
    EXPECT_EQ(console.Text(), "");
}

TEST_F(PlayerInitEngineTest, AMissingGlobalGameManagersFileStopsTheStart)
{
    ScopedConsoleCapture console;
    EXPECT_FALSE(PlayerInstallDataFolder(Data()));
    // The whole text is compared, so the line about loading player data must not appear when the
    // start stops.
    EXPECT_EQ(console.Text(), "No GlobalGameManagers file was found at " + m_Data + ", quitting player!\n");
}
}
