/*
 * Builds small archives, mounts them in an ArchiveFileSystem and compares what comes back with the
 * bytes that went in. Paths are bound to the file system under test through FileEntryData, so the
 * global handler choice plays no part in opening a node. The tests cover how paths map to node
 * keys, which archive wins a clash, the cursor rules, enumeration and how long the archive file
 * stays open. Archives mostly live in a temporary folder; one test serves its archive from a
 * handler that counts opens and can refuse them.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Runtime/Utilities/Compression/Compression.h"
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageFormat.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Runtime/VirtualFileSystem/ArchiveTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// With 16 KiB blocks the 40140 bytes of the fixture's nodes take three blocks, so reading
// level0.resS has to cross block borders.
ArchiveWriterOptions Lz4(uint32_t blockSize = 16 * 1024)
{
    ArchiveWriterOptions options;
    options.blockCompression = kCompressionLZ4;
    options.blockSize = blockSize;
    return options;
}

// Opens a path through the file system directly (no global handler choice).
struct OpenNode
{
    // A constructor cannot return the outcome, so it is kept in opened; tests that expect a
    // refusal look there. The accessor closes its node when the object goes out of scope.
    OpenNode(ArchiveFileSystem& fs, const char* path, int32_t mode = kFileRead)
    {
        FileEntryData entry;
        entry.SetPathAndBind(path, &fs);
        opened = accessor.Open(entry, mode);
    }
    // The buffer is sized from Size() and then cut to what was really read, so a short or failed
    // read shows up as a shorter vector and not as trailing zeros.
    std::vector<uint8_t> ReadAll()
    {
        std::vector<uint8_t> out(accessor.Size());
        uint64_t got = 0;
        accessor.ReadAt(0, out.size(), out.data(), &got);
        out.resize(got);
        return out;
    }

    FileAccessor accessor;
    bool opened = false;
};

class ArchiveFileSystemTest : public ::testing::Test
{
protected:
    // The tests index this list by position (0, 1 and 3) and expect its exact names, so a new node
    // belongs at the end and also has to be added to the expected listings. The third value is the
    // node's flags; the two directories carry 1 and no data.
    const std::vector<ArchiveWriterNode> m_Nodes = {
        {"level0", PatternBytes(100, 1), 4},
        {"level0.resS", PatternBytes(40000, 2), 0},
        {"dir", {}, 1},
        {"dir/a", PatternBytes(10, 3), 4},
        {"dir/sub", {}, 1},
        {"dir/sub/b", PatternBytes(20, 4), 4},
        {".hidden", PatternBytes(5, 5), 0},
        {"notes.tmp", PatternBytes(5, 6), 0},
    };
    TempFolder m_Folder;
};

TEST_F(ArchiveFileSystemTest, PathsUnderTheMountPointNameNodesWithOneSeparatorDropped)
{
    const std::string archive = m_Folder.Write("data.quarn3d", WriteArchive(m_Nodes, Lz4()));
    // The mount point is given with a trailing slash and stored without one.
    ArchiveFileSystem fs(kMemFile, "/app/Data/");
    EXPECT_EQ(fs.GetMountPoint(), "/app/Data");
    ASSERT_TRUE(fs.Mount(archive.c_str()));
    // The table below keeps only a pointer to these characters, so the string needs a name that
    // outlives it.
    const std::string underFolder = m_Folder.Path() + "/level0";

    // Exactly one separator is dropped after the mount point, so "/app/Data//level0" leaves
    // "/level0", which is no key. Without the mount point, one leading slash is dropped the same
    // way. Dot components are not resolved, and "/app/Datalevel0" does not count as being under
    // the mount point.
    const struct
    {
        const char* path;
        bool opens;
    } cases[] = {
        {"/app/Data/level0", true},
        {"/level0", true},
        {"level0", true},
        {"/app/Data//level0", false},
        {"/app/Datalevel0", false},
        {"/app/Data/../Data/level0", false},
        {underFolder.c_str(), true}, // under the archive's folder
        {"/app/Data/dir/sub/b", true},
        {"/app/Data/missing", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        OpenNode node(fs, c.path);
        EXPECT_EQ(node.opened, c.opens);
        // Exists has to agree with Open for each path, or callers that test first would be misled.
        FileEntryData entry;
        entry.SetPathAndBind(c.path, &fs);
        EXPECT_EQ(fs.Exists(entry), c.opens);
    }
    OpenNode level0(fs, "/app/Data/level0");
    EXPECT_EQ(level0.ReadAll(), m_Nodes[0].data);
    EXPECT_TRUE(fs.Handles("/app/Data"));
    EXPECT_TRUE(fs.Handles("/app/Data/x"));
    // Handles is narrower than opening: it accepts the mount point and paths below it at a
    // separator, but not the bare "level0", which fs can still open when bound directly.
    EXPECT_FALSE(fs.Handles("/app/Datax"));
    EXPECT_FALSE(fs.Handles("level0"));
    EXPECT_EQ(fs.ToAbsolute("level0"), "/app/Data/level0");
}

TEST_F(ArchiveFileSystemTest, TheArchiveMountedLastWinsANameClashAndAPathMountsOnce)
{
    // The two versions of level0 differ in length and seed, so the bytes read tell which archive
    // answered.
    const std::string first = m_Folder.Write("first.quarn3d", WriteArchive({{"level0", PatternBytes(30, 1), 4}, {"only-first", PatternBytes(3, 2), 4}}, Lz4()));
    const std::string second = m_Folder.Write("second.quarn3d", WriteArchive({{"level0", PatternBytes(50, 9), 4}}, Lz4()));
    ArchiveFileSystem fs(kMemFile, "/app/Data");
    ASSERT_TRUE(fs.Mount(first.c_str()));
    ASSERT_TRUE(fs.Mount(second.c_str()));
    // Mounting the first path again is refused and does not move it to the front: level0 still
    // comes from the second archive below.
    EXPECT_FALSE(fs.Mount(first.c_str()));
    EXPECT_EQ(fs.ArchiveCount(), 2u);
    OpenNode level0(fs, "level0");
    EXPECT_EQ(level0.ReadAll(), PatternBytes(50, 9));
    OpenNode onlyFirst(fs, "only-first");
    EXPECT_EQ(onlyFirst.ReadAll(), PatternBytes(3, 2));

    // A prefix puts an archive's nodes under their own keys.
    const std::string third = m_Folder.Write("third.quarn3d", WriteArchive({{"level0", PatternBytes(7, 4), 4}}, Lz4()));
    ASSERT_TRUE(fs.Mount(third.c_str(), "extra/"));
    OpenNode prefixed(fs, "/app/Data/extra/level0");
    EXPECT_EQ(prefixed.ReadAll(), PatternBytes(7, 4));
    // Although mounted last, the third archive does not take over level0, because its node is
    // keyed "extra/level0".
    OpenNode stillSecond(fs, "level0");
    EXPECT_EQ(stillSecond.ReadAll(), PatternBytes(50, 9));
}

TEST_F(ArchiveFileSystemTest, MountRefusesMissingFilesAndNodeNamesThatLeaveTheDataFolder)
{
    ScopedLogCapture capture;
    ArchiveFileSystem fs(kMemFile, "/app/Data");
    EXPECT_FALSE(fs.Mount(m_Folder.Path("missing.quarn3d").c_str()));
    EXPECT_EQ(capture.CountContaining("Unable to open archive file"), 1u);
    for (const char* name : {"~user/file", "res:icon", "MEM:/x"})
    {
        SCOPED_TRACE(name);
        // The same file name serves each round. That works because a refused archive is not kept,
        // so the rule that a path mounts once does not get in the way.
        const std::string archive = m_Folder.Write("bad.quarn3d", WriteArchive({{name, PatternBytes(3, 1), 0}}, Lz4()));
        // Clearing here makes the count of one belong to this name alone.
        capture.Clear();
        EXPECT_FALSE(fs.Mount(archive.c_str()));
        EXPECT_EQ(capture.CountContaining("is not a relative data path"), 1u);
    }
    EXPECT_EQ(fs.ArchiveCount(), 0u);
}

TEST_F(ArchiveFileSystemTest, SeekReadAtAndWritesFollowTheFileRules)
{
    const std::string archive = m_Folder.Write("data.quarn3d", WriteArchive({{"ten", PatternBytes(10, 1), 0}, {"hundred", PatternBytes(100, 2), 0}}, Lz4()));
    ArchiveFileSystem fs(kMemFile, "/app/Data");
    ASSERT_TRUE(fs.Mount(archive.c_str()));
    for (int32_t mode : {kFileWrite, kFileReadWrite, kFileAppend})
        EXPECT_FALSE(OpenNode(fs, "ten", mode).opened);

    OpenNode hundred(fs, "hundred");
    ASSERT_TRUE(hundred.opened);
    FileAccessor& file = hundred.accessor;
    const struct
    {
        uint64_t from;
        int64_t offset;
        int32_t origin;
        bool ok;
        // Meaningful only when ok is true; a refused seek must leave the cursor at from.
        uint64_t to;
    } seeks[] = {
        {5, 10, kSeekCurrent, true, 15}, {0, -4, kSeekEnd, true, 96}, {0, 0, kSeekEnd, true, 100}, {0, 1, kSeekEnd, false, 0},
        {0, 100, kSeekBegin, true, 100}, {0, 101, kSeekBegin, false, 0}, {5, -6, kSeekCurrent, false, 5}, {5, -1, kSeekBegin, false, 5},
        {5, INT64_MAX, kSeekCurrent, false, 5}, {5, 1, 0, false, 5},
    };
    for (const auto& s : seeks)
    {
        SCOPED_TRACE(testing::Message() << s.from << " " << s.offset << " " << s.origin);
        ASSERT_TRUE(file.Seek(static_cast<int64_t>(s.from), kSeekBegin));
        EXPECT_EQ(file.Seek(s.offset, s.origin), s.ok);
        EXPECT_EQ(file.Position(), s.ok ? s.to : s.from);
    }

    uint8_t buffer[200];
    // Starts at a value no read here returns, so the zero below proves that the failing call wrote
    // the count.
    uint64_t got = 99;
    EXPECT_FALSE(file.ReadAt(101, 1, buffer, &got));
    EXPECT_EQ(got, 0u);
    // Starting at the end is a successful read of nothing, while starting beyond it fails.
    EXPECT_TRUE(file.ReadAt(100, 1, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(file.ReadAt(90, 50, buffer, &got));
    EXPECT_EQ(got, 10u);
    // ReadAt moves the cursor too: the seeks left it at 5, and reading 10 bytes at 90 puts it at
    // 100.
    EXPECT_EQ(file.Position(), 100u);
    ASSERT_TRUE(file.Seek(20, kSeekBegin));
    EXPECT_TRUE(file.Read(5, buffer, &got));
    const ArchiveBytes hundredBytes = PatternBytes(100, 2);
    EXPECT_EQ(ArchiveBytes(buffer, buffer + 5), ArchiveBytes(hundredBytes.begin() + 20, hundredBytes.begin() + 25));
    EXPECT_EQ(file.Position(), 25u);
    // Preset for the same reason as the read count: a refused write must still report zero bytes.
    uint64_t written = 7;
    EXPECT_FALSE(file.Write(1, buffer, &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(file.Size(), 100u);
}

TEST_F(ArchiveFileSystemTest, EnumerateListsChildrenOrEverythingWithTheFilters)
{
    const std::string archive = m_Folder.Write("data.quarn3d", WriteArchive(m_Nodes, Lz4()));
    ArchiveFileSystem fs(kMemFile, "/app/Data");
    ASSERT_TRUE(fs.Mount(archive.c_str()));
    // Collects the names into a set, so order is not tested and a repeated name would go unseen.
    // The "<false>" entry separates a failed call from a successful but empty listing, as
    // "missing" and "level0" show below.
    auto list = [&fs](const char* path, bool recursive, uint32_t flags) {
        FileEntryData entry;
        entry.SetPathAndBind(path, &fs);
        FileEntryInfoList out(kMemTest);
        std::set<std::string> names;
        if (!fs.Enumerate(entry, out, recursive, nullptr, flags))
            names.insert("<false>");
        for (uint64_t i = 0; i < out.size(); ++i)
            names.insert(out[i].path);
        return names;
    };
    using Names = std::set<std::string>;
    EXPECT_EQ(list("", false, 0), (Names{"level0", "level0.resS", "dir", ".hidden", "notes.tmp"}));
    // Recursion from the root returns all nodes, directories included.
    EXPECT_EQ(list("", true, 0).size(), m_Nodes.size());
    EXPECT_EQ(list("dir", false, 0), (Names{"dir/a", "dir/sub"}));
    EXPECT_EQ(list("dir/", true, 0), (Names{"dir/a", "dir/sub", "dir/sub/b"}));
    // level0.resS sorts among the keys that begin with "level0" but is no child of it.
    EXPECT_EQ(list("level0", true, 0), (Names{}));
    EXPECT_EQ(list("missing", true, 0), (Names{"<false>"}));
    EXPECT_EQ(list("", false, kEnumSkipFiles), (Names{"dir"}));
    // Together the three flags remove dir, .hidden and notes.tmp from the root listing.
    EXPECT_EQ(list("", false, kEnumSkipDirectories | kEnumSkipSpecialNames | kEnumSkipTemporaryFiles), (Names{"level0", "level0.resS"}));
    // Under the mount point the names carry the archive's folder.
    const Names absolute = list("/app/Data/dir", false, 0);
    // The names returned begin with the real folder of the archive and not with the mount point
    // that was asked for.
    EXPECT_EQ(absolute, (Names{m_Folder.Path() + "/dir/a", m_Folder.Path() + "/dir/sub"}));

    FileEntryData dir;
    dir.SetPathAndBind("/app/Data/dir/sub", &fs);
    EXPECT_TRUE(fs.IsDir(dir));
    core::string parent;
    EXPECT_TRUE(fs.ParentDirectory("/app/Data/dir/sub/b", parent));
    EXPECT_EQ(parent, "/app/Data/dir/sub");
    // A node directly under the mount point has no parent inside the file system, so the call
    // reports false.
    EXPECT_FALSE(fs.ParentDirectory("/app/Data/level0", parent));
    EXPECT_EQ(fs.Size(dir), 0u);
    FileEntryData resS;
    resS.SetPathAndBind("level0.resS", &fs);
    EXPECT_EQ(fs.Size(resS), 40000u);
    EXPECT_FALSE(fs.IsDir(resS));
    // Nodes cannot be changed through the mount, so deleting and creating are both refused.
    EXPECT_FALSE(fs.Delete(resS, false));
    EXPECT_FALSE(fs.CreateFile(resS));
}

TEST_F(ArchiveFileSystemTest, TheArchiveFileIsOpenOnlyWhileANodeIsOpen)
{
    // Serves the archive from memory through the global file system, which is where the mounted
    // path is opened, and counts the files currently open.
    MemoryArchiveHandler handler("memarchive:/data.quarn3d", WriteArchive(m_Nodes, Lz4()));
    ASSERT_TRUE(GetFileSystem()->MountHandler(&handler));
    ArchiveFileSystem fs(kMemFile, "/app/Data");
    ASSERT_TRUE(fs.Mount("memarchive:/data.quarn3d"));
    // Mounting reads the layout and closes the file again, so an idle mount holds nothing open.
    EXPECT_EQ(handler.m_OpenFiles.load(), 0);
    {
        OpenNode a(fs, "dir/a");
        OpenNode b(fs, "level0.resS");
        // Two open nodes share one open archive file.
        EXPECT_EQ(handler.m_OpenFiles.load(), 1);
        EXPECT_EQ(a.ReadAll(), m_Nodes[3].data);
        EXPECT_EQ(b.ReadAll(), m_Nodes[1].data);
        // Closing one node must not take the file away from the other; only the end of b lets the
        // count drop to zero.
        EXPECT_TRUE(a.accessor.Close());
        EXPECT_EQ(handler.m_OpenFiles.load(), 1);
    }
    EXPECT_EQ(handler.m_OpenFiles.load(), 0);

    // A node whose archive cannot be reopened does not open.
    handler.m_RefuseOpens = true;
    {
        ScopedLogCapture capture;
        OpenNode refused(fs, "level0");
        EXPECT_FALSE(refused.opened);
        EXPECT_FALSE(refused.accessor.IsOpen());
        EXPECT_EQ(capture.CountContaining("Unable to open archive file: memarchive:/data.quarn3d"), 1u);
    }
    handler.m_RefuseOpens = false;
    // A refused open leaves no lasting mark: the same mount works again once the handler accepts
    // opens.
    OpenNode again(fs, "level0");
    EXPECT_EQ(again.ReadAll(), m_Nodes[0].data);

    core::string file;
    uint64_t offset = 0;
    uint64_t size = 0;
    FileEntryData compressed;
    compressed.SetPathAndBind("level0", &fs);
    // A compressed node has no run of plain bytes in the archive that a caller could read
    // directly, so no location is given.
    EXPECT_FALSE(fs.GetPhysicalLocation(compressed, file, &offset, &size));
    // The node is closed before the handler goes, since reads and the final close of the archive
    // file pass through it. The handler is a local object and has to be unregistered before it
    // dies.
    EXPECT_TRUE(again.accessor.Close());
    EXPECT_TRUE(GetFileSystem()->UnmountHandler(&handler));
}

TEST_F(ArchiveFileSystemTest, StoredNodesHaveAPhysicalLocationInTheArchiveFile)
{
    // Default options store the data uncompressed, which is what gives a node a physical location.
    ArchiveWriterOptions stored;
    ArchiveWriterLayout layout;
    const ArchiveBytes bytes = WriteArchive(m_Nodes, stored, &layout);
    const std::string archive = m_Folder.Write("data.quarn3d", bytes);
    ArchiveFileSystem fs(kMemFile, "/app/Data");
    ASSERT_TRUE(fs.Mount(archive.c_str()));
    FileEntryData entry;
    entry.SetPathAndBind("/app/Data/level0.resS", &fs);
    core::string file;
    uint64_t offset = 0;
    uint64_t size = 0;
    ASSERT_TRUE(fs.GetPhysicalLocation(entry, file, &offset, &size));
    EXPECT_EQ(file, archive.c_str());
    EXPECT_EQ(size, 40000u);
    // Reading the archive's own bytes at the reported offset has to give the node's data, so the
    // offset counts from the start of the file.
    EXPECT_EQ(ArchiveBytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)), m_Nodes[1].data);
}
}
