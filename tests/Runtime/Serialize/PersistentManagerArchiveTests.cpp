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
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Support/ArchiveWriter.h"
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
        char pattern[] = "/tmp/quarn-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Data = pattern;
        DestroyFileSystem();
        CreateFileSystem();
    }
    void TearDown() override
    {
        ObjectModelTest::TearDown();
        SetPersistentManager(nullptr);
        m_Manager.reset();
        DestroyFileSystem();
        CreateFileSystem();
        ResetFileSystemForTests();
        std::filesystem::remove_all(m_Data);
    }

    std::vector<uint8_t> Probes(const TypeTree& tree, int32_t level, int32_t otherFileID, int64_t otherPathID,
                                const std::vector<std::string>& externals)
    {
        return WriteProbeFile(tree, {{1, WriteProbeData("manager", level, 2.0f, otherFileID, otherPathID)}, {5, WriteProbeData("asset", level + 1, 3.0f)}},
                              externals);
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
    const ArchiveBytes archive = WriteArchive({{"globalgamemanagers", Probes(tree, 10, 1, 5, {"globalgamemanagers.assets"}), 4},
                                               {"globalgamemanagers.assets", Probes(tree, 20, 0, 0, {}), 4}},
                                              options);
    {
        std::ofstream out(m_Data + "/data.quarn3d", std::ios::binary);
        out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    }
    const core::string data(m_Data.c_str(), kMemFile);
    SetCurrentDirectory(data);
    ScopedConsoleCapture console;
    ASSERT_TRUE(GetFileSystem()->MountPlayerDataArchive(data, core::string((m_Data + "/data.quarn3d").c_str(), kMemFile)));
    m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
    SetPersistentManager(m_Manager.get());

    ScopedLogCapture capture;
    const int32_t id = m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers", 1);
    SerializedProbe* manager = static_cast<SerializedProbe*>(PPtr<Object>::FromInstanceID(id).Resolve());
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(10, manager->m_Level);
    EXPECT_STREQ("manager", manager->GetName());
    SerializedProbe* asset = static_cast<SerializedProbe*>(PPtr<Object>::FromInstanceID(manager->m_Other).Resolve());
    ASSERT_NE(nullptr, asset);
    EXPECT_EQ(21, asset->m_Level);
    EXPECT_EQ(m_Manager->GetInstanceIDFromPathAndLocalID("globalgamemanagers.assets", 5), asset->GetInstanceID());
    EXPECT_EQ(0u, capture.Count());
}
} // namespace
