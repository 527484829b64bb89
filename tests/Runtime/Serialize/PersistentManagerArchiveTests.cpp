// End to end: a data archive mounted at the data folder holds
// "globalgamemanagers" and "globalgamemanagers.assets"; resolving a reference
// into the first loads it through the archive, and its reference into the
// second loads from the other node. The files come from the content
// builder's writer.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/File/AsyncReadCommand.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Runtime/VirtualFileSystem/ArchiveTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/SerializedProbe.h"

namespace
{
class PersistentManagerArchiveTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override { RegisterSerializedProbe(); }
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        SerializedProbe::ResetCounters();
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a literal.
        char pattern[] = "/tmp/quarn-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Data = pattern;
        // A new file system gives each test a start without archives mounted earlier.
        DestroyFileSystem();
        CreateFileSystem();
    }
    void TearDown() override
    {
        // The base tear-down runs while the manager still exists. The global pointer is cleared
        // before the manager is destroyed, so it does not dangle, and the file system is replaced
        // before the folder with the archive is removed.
        ObjectModelTest::TearDown();
        SetPersistentManager(nullptr);
        m_Manager.reset();
        DestroyFileSystem();
        CreateFileSystem();
        ResetFileSystemForTests();
        std::filesystem::remove_all(m_Data);
    }

    // Makes a serialized file of two probes with path IDs 1 and 5. The second has a level one
    // higher than the first, so level 20 gives 20 and 21, and only the first carries the
    // reference.
    std::vector<uint8_t> Probes(const TypeTree& tree, int32_t level, int32_t otherFileID, int64_t otherPathID,
                                const std::vector<std::string>& externals)
    {
        return WriteProbeFile(tree, {{1, WriteProbeData("manager", level, 2.0f, otherFileID, otherPathID)}, {5, WriteProbeData("asset", level + 1, 3.0f)}},
                              externals);
    }

    void WriteArchiveFile(const ArchiveBytes& archive) const
    {
        // The stream is closed when this function returns, so the archive is complete on disk
        // before a test mounts it.
        std::ofstream out(m_Data + "/data.quarn3d", std::ios::binary);
        out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    }
    // Needs the archive file to be written already. The mount comes before the manager is created,
    // so the manager's first file access can find the nodes.
    void MountAndStart()
    {
        const core::string data(m_Data.c_str(), kMemFile);
        SetCurrentDirectory(data);
        ASSERT_TRUE(GetFileSystem()->MountPlayerDataArchive(data, core::string((m_Data + "/data.quarn3d").c_str(), kMemFile)));
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        SetPersistentManager(m_Manager.get());
    }

    std::string m_Data;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(PersistentManagerArchiveTest, ManagersLoadFromTheArchiveWithReferencesAcrossFiles)
{
    TypeTree tree(kMemTypeTree);
    BuildProbeTree(tree);
    ArchiveWriterOptions options;
    options.blockCompression = kCompressionLZ4;
    options.blockSize = 256;
    // File ID 1 with path ID 5 means object 5 in the first external, which is the second node. The
    // second file's own pair 0 and 0 refers to nothing.
    const ArchiveBytes archive = WriteArchive({{"globalgamemanagers", Probes(tree, 10, 1, 5, {"globalgamemanagers.assets"}), 4},
                                               {"globalgamemanagers.assets", Probes(tree, 20, 0, 0, {}), 4}},
                                              options);
    WriteArchiveFile(archive);
    ScopedConsoleCapture console;
    MountAndStart();

    // Capturing starts after the mount, so the count of 0 at the end covers the two loads.
    ScopedLogCapture capture;
    const int32_t id = m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", 1);
    SerializedProbe* manager = static_cast<SerializedProbe*>(PPtr<Object>::FromInstanceID(id).Resolve());
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(10, manager->m_Level);
    EXPECT_STREQ("manager", manager->GetName());
    // m_Other holds an instance ID, already converted from the file ID and path ID that were
    // stored.
    SerializedProbe* asset = static_cast<SerializedProbe*>(PPtr<Object>::FromInstanceID(manager->m_Other).Resolve());
    ASSERT_NE(nullptr, asset);
    // The node was made with level 20, and its object 5 has one more.
    EXPECT_EQ(21, asset->m_Level);
    // The reference read from the first file and a lookup by name and path ID have to lead to the
    // same instance.
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers.assets", 5), asset->GetInstanceID());
    EXPECT_EQ(0u, capture.Count());
}
// One archive block of a node that does not decode: the failure is logged
// once, and every reader of the node sees the short count: the asynchronous
// reader fails its commands, and the serialized file's cached reader reports
// the failed read, so the object keeps its defaults with a mismatch that
// counts the bytes it got (never a negative number).
TEST_F(PersistentManagerArchiveTest, ABlockThatDoesNotDecodeFailsEveryReaderOfItsNode)
{
    TypeTree tree(kMemTypeTree);
    BuildProbeTree(tree);
    ArchiveWriterOptions options;
    options.blockCompression = kCompressionLZ4;
    // With blocks this small the damage stays within the last few bytes of the node, and the
    // file's earlier parts still decode.
    options.blockSize = 16;
    const std::vector<uint8_t> probes = Probes(tree, 20, 0, 0, {});
    ArchiveWriterLayout layout;
    // The layout tells where each compressed block lies in the archive, which is needed to damage
    // just one of them.
    ArchiveBytes archive = WriteArchive({{"globalgamemanagers", probes, 4}}, options, &layout);
    // The last block holds the end of the last object's data.
    const uint64_t last = layout.blockCompressedSizes.size() - 1;
    BreakLz4Data(archive, BlockDataAt(layout, last));
    WriteArchiveFile(archive);
    ScopedConsoleCapture console;
    MountAndStart();
    ScopedLogCapture capture;

    const std::string node = m_Data + "/globalgamemanagers";
    // Sized for the whole node, so that the read has to run into the damaged last block.
    std::vector<uint8_t> buffer(probes.size());
    AsyncReadManagerThreaded reader;
    ASSERT_TRUE(reader.Start());
    AsyncReadCommand command;
    command.fileName = core::string(node.c_str(), kMemFile);
    command.buffer = buffer.data();
    command.size = buffer.size();
    reader.SyncRequest(&command);
    EXPECT_EQ(command.status.load(), kReadStatusFailed);
    Semaphore done;
    command.userData = &done;
    // The status is stored before the signal, because the waiting test reads it as soon as the
    // semaphore lets it go on. Command and semaphore live on the test's stack, so the wait also
    // keeps them alive until the callback has used them.
    command.callback = [](AsyncReadCommand* finished, int32_t status) {
        finished->status.store(status);
        static_cast<Semaphore*>(finished->userData)->Signal();
    };
    reader.Request(&command);
    done.WaitForSignal();
    EXPECT_EQ(command.status.load(), kReadStatusFailed);
    reader.Stop();

    // The third reader of the node is the serialized file. Object 5 is the one whose data ends in
    // the damaged block, and it is still produced.
    SerializedProbe* asset = static_cast<SerializedProbe*>(PPtr<Object>::FromInstanceID(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", 5)).Resolve());
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(-1, asset->m_Level) << "reset, not read from bytes that never came";
    const std::string block = std::to_string(last);
    // The block was needed by the synchronous request, the queued request and the serialized file,
    // yet its failure is logged a single time.
    EXPECT_EQ(1u, capture.CountContaining(("Unable to decode block " + block + " of archive file: ").c_str()));
    EXPECT_EQ(1u, capture.CountContaining("globalgamemanagers' is corrupted! Remove it and launch quarn again!\n[Read failed!]"));
    EXPECT_EQ(1u, capture.CountContaining("Mismatched serialization in the builtin class 'SerializedProbe'. (Read 0 bytes but expected "));
    EXPECT_EQ(0u, capture.CountContaining("(Read -"));
}
} // namespace
