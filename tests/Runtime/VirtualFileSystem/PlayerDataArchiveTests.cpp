/*
 * Checks how mounting a player data archive changes the root of a VirtualFileSystem. Without an
 * archive the local handler stays the root; otherwise a chain becomes the root and asks the
 * archive before the local disk. Each test writes its files to a temporary folder, mounts on its
 * own VirtualFileSystem object, and uses OpenedBy to learn which handler ended up opening a path.
 * Console and log captures check what the mount reports.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Runtime/VirtualFileSystem/ArchiveTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
class PlayerDataArchiveTest : public ::testing::Test
{
protected:
    // With the temporary folder as current directory, "level0" and the folder's full path followed
    // by "/level0" lead to the same archive node.
    void SetUp() override { SetCurrentDirectory(core::string(m_Data.Path().c_str())); }
    void TearDown() override { ResetFileSystemForTests(); }

    // The handler that opens a relative path through the file system's root.
    FileSystemHandler* OpenedBy(VirtualFileSystem& fs, const char* path, std::vector<uint8_t>* contents = nullptr)
    {
        // The entry is bound to the root by hand, since building it from a path alone would ask
        // the global file system instead of fs. Opening through a chain rebinds the accessor's
        // entry to the handler that succeeded, and that handler is the result; null means that
        // none could open the path.
        FileEntryData entry;
        entry.SetPathAndBind(path, fs.GetRoot());
        FileAccessor accessor;
        if (!accessor.Open(entry, kFileRead))
            return nullptr;
        if (contents)
        {
            contents->resize(accessor.Size());
            uint64_t got = 0;
            accessor.ReadAt(0, contents->size(), contents->data(), &got);
        }
        return accessor.Entry().m_Handler;
    }

    TempFolder m_Data;
};

TEST_F(PlayerDataArchiveTest, AMissingArchiveLeavesTheLocalRootWithoutAMessage)
{
    VirtualFileSystem fs(kMemFile);
    ScopedConsoleCapture console;
    ScopedLogCapture capture;
    EXPECT_FALSE(fs.MountPlayerDataArchive(core::string(m_Data.Path().c_str()), core::string(m_Data.Path("data.quarn3d").c_str())));
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(fs.GetRoot(), fs.GetLocal());
    EXPECT_EQ(fs.GetArchive(), nullptr);
}

TEST_F(PlayerDataArchiveTest, TheChainBecomesTheRootAndArchiveNodesHideNothingElse)
{
    ArchiveWriterOptions options;
    options.blockCompression = kCompressionLZ4;
    const ArchiveBytes level0 = PatternBytes(5000, 1);
    const std::string archive = m_Data.Write("data.quarn3d", WriteArchive({{"level0", level0, 4}}, options));
    // The disk file of the same name has 10 bytes of another pattern, so comparing contents with
    // the 5000 archive bytes shows which of the two was read.
    m_Data.Write("level0", PatternBytes(10, 2));
    const ArchiveBytes diskOnly = PatternBytes(20, 3);
    m_Data.Write("disk-only", diskOnly);

    VirtualFileSystem fs(kMemFile);
    EXPECT_EQ(fs.FindHandlerForPath("level0"), fs.GetLocal());
    {
        ScopedConsoleCapture console;
        ASSERT_TRUE(fs.MountPlayerDataArchive(core::string(m_Data.Path().c_str()), core::string(archive.c_str())));
        EXPECT_EQ(console.Text(), "Loading player data from " + archive + "\n");
    }
    ASSERT_NE(fs.GetArchive(), nullptr);
    EXPECT_NE(fs.GetRoot(), fs.GetLocal());
    EXPECT_STREQ(fs.GetRoot()->GetName(), "Chain");
    // The handler for "level0" is now the chain, not the archive: the lookup stops at the root,
    // and the choice between archive and disk is left to the open.
    EXPECT_EQ(fs.FindHandlerForPath("level0"), fs.GetRoot());

    std::vector<uint8_t> contents;
    EXPECT_EQ(OpenedBy(fs, "level0", &contents), fs.GetArchive());
    EXPECT_EQ(contents, level0);
    EXPECT_EQ(OpenedBy(fs, (m_Data.Path() + "/level0").c_str(), &contents), fs.GetArchive());
    // The local handler opens paths as the system does: these are absolute.
    EXPECT_EQ(OpenedBy(fs, m_Data.Path("disk-only").c_str(), &contents), fs.GetLocal());
    EXPECT_EQ(contents, diskOnly);
    EXPECT_EQ(OpenedBy(fs, m_Data.Path("nowhere").c_str()), nullptr);
}

TEST_F(PlayerDataArchiveTest, AnArchiveThatCannotBeMountedIsReportedAndTheChainStays)
{
    // These bytes are no archive header, so the file exists but its mount fails. That differs from
    // a missing file, which is passed over in silence and leaves the local handler as root.
    const std::string archive = m_Data.Write("data.quarn3d", ArchiveBytes{'n', 'o', 't', 0, 1, 2, 3, 4});
    m_Data.Write("level0", PatternBytes(10, 2));
    VirtualFileSystem fs(kMemFile);
    ScopedLogCapture capture;
    ScopedConsoleCapture console;
    EXPECT_FALSE(fs.MountPlayerDataArchive(core::string(m_Data.Path().c_str()), core::string(archive.c_str())));
    EXPECT_NE(console.Text().find("Failed to install Player data archive: " + archive + "!\n"), std::string::npos);
    EXPECT_EQ(capture.CountContaining("Unable to read header from archive file"), 1u);
    EXPECT_STREQ(fs.GetRoot()->GetName(), "Chain");
    // The chain holds no usable archive, and the local handler does not look in the directory set
    // by the fixture, so the relative path finds nothing while the absolute one opens.
    EXPECT_EQ(OpenedBy(fs, "level0"), nullptr);
    EXPECT_EQ(OpenedBy(fs, m_Data.Path("level0").c_str()), fs.GetLocal());
}
}
