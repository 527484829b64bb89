/*
 * Tests how paths are matched to handlers and what entries, accessors and handler chains do with
 * the result. A path goes to the newest mounted handler that claims it, or else to the local root;
 * the entry stores that binding, and the accessor works through it. Most tests use
 * FakeFileSystemHandler with a prefix and a list of names, so no real files are needed. The chain
 * tests build a HandlerChain directly and add one small file on disk. The global file system is
 * shared state, so its fixture resets it after each test.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Runtime/VirtualFileSystem/FakeFileSystemHandler.h"

namespace
{
// Mounts a handler on the global file system for the scope of a test.
class ScopedMount
{
public:
    // The handler is kept by reference and must outlive this object. Declaring the handler first
    // ensures that, since locals are destroyed in reverse order.
    explicit ScopedMount(FileSystemHandler& handler) : m_Handler(handler) { m_Mounted = GetFileSystem()->MountHandler(&handler); }
    // The result is ignored, so a test may unmount the handler itself before the scope ends, as
    // the first test does with its newer handler.
    ~ScopedMount() { GetFileSystem()->UnmountHandler(&m_Handler); }
    bool Mounted() const { return m_Mounted; }

private:
    FileSystemHandler& m_Handler;
    bool m_Mounted;
};

class VirtualFileSystemTest : public ::testing::Test
{
protected:
    // Mounts and the current directory live in the global file system, so without the reset a test
    // would see what an earlier one left behind.
    void TearDown() override { ResetFileSystemForTests(); }
};

TEST_F(VirtualFileSystemTest, PathsGoToTheLocalRootUnlessAMountedHandlerClaimsThem)
{
    VirtualFileSystem& fs = *GetFileSystem();
    FileSystemHandler* local = fs.GetLocal();
    EXPECT_EQ(fs.FindHandlerForPath("level0"), local);
    // A null path is accepted and falls back to the local handler.
    EXPECT_EQ(fs.FindHandlerForPath(nullptr), local);

    FakeFileSystemHandler catalog("res:", {});
    EXPECT_TRUE(fs.MountHandler(&catalog));
    // The same handler cannot be mounted twice, so a single unmount is enough to remove it; the
    // second unmount below returns false.
    EXPECT_FALSE(fs.MountHandler(&catalog));
    EXPECT_FALSE(fs.MountHandler(nullptr));
    EXPECT_EQ(fs.FindHandlerForPath("res:Sprites/icon"), &catalog);
    EXPECT_EQ(fs.FindHandlerForPath("level0"), local);

    // The newest mount wins among handlers that claim the same path.
    FakeFileSystemHandler newer("res:", {});
    ScopedMount mountNewer(newer);
    EXPECT_EQ(fs.FindHandlerForPath("res:x"), &newer);
    // Removing the newer handler uncovers the older one, which stayed mounted all along.
    EXPECT_TRUE(fs.UnmountHandler(&newer));
    EXPECT_EQ(fs.FindHandlerForPath("res:x"), &catalog);

    EXPECT_TRUE(fs.UnmountHandler(&catalog));
    EXPECT_FALSE(fs.UnmountHandler(&catalog));
    EXPECT_EQ(fs.FindHandlerForPath("res:Sprites/icon"), local);
}

TEST_F(VirtualFileSystemTest, LocalPathsOfMountedAndLocalHandlers)
{
    VirtualFileSystem& fs = *GetFileSystem();
    FakeFileSystemHandler catalog("res:", {});
    ScopedMount mount(catalog);
    SetCurrentDirectory("/app/Data");
    // A path claimed by a mounted handler comes back unchanged and counts as absolute. Only a
    // relative path without such a claim is joined to the current directory: "level0" becomes
    // "/app/Data/level0".
    EXPECT_EQ(fs.ToLocalPath("res:icon"), "res:icon");
    EXPECT_EQ(fs.ToLocalPath("level0"), "/app/Data/level0");
    EXPECT_EQ(fs.ToLocalPath("/abs/x"), "/abs/x");
    EXPECT_TRUE(fs.IsAbsolute("res:icon"));
    EXPECT_TRUE(fs.IsAbsolute("/a"));
    EXPECT_FALSE(fs.IsAbsolute("a/b"));
    EXPECT_FALSE(fs.IsAbsolute(nullptr));
}

TEST_F(VirtualFileSystemTest, CurrentDirectoryReturnsThePreviousTextAndIsCut)
{
    // The empty result depends on no directory having been set since the last reset, because each
    // call returns the text that it replaces.
    EXPECT_EQ(SetCurrentDirectory("/a"), "");
    EXPECT_EQ(SetCurrentDirectory("/b"), "/a");
    EXPECT_EQ(GetFileSystem()->GetCurrentDirectory(), "/b");
    SetCurrentDirectory(core::string(std::string(5000, 'c').c_str()));
    // The 5000 characters are cut to one less than kCurrentDirectorySize instead of being refused.
    EXPECT_EQ(GetCurrentDirectory().size(), VirtualFileSystem::kCurrentDirectorySize - 1);
}

TEST_F(VirtualFileSystemTest, EntryTurnsBackslashesIntoSlashesButHandlerChoiceSeesTheCallersText)
{
    // The fake claims the prefix with a backslash. "dir\file" matches it although the entry stores
    // "dir/file", so the handler is chosen from the text before conversion; the same path written
    // with '/' goes to the local handler.
    FakeFileSystemHandler handler("dir\\", {});
    ScopedMount mount(handler);
    FileEntryData entry("dir\\file");
    EXPECT_STREQ(entry.Path(), "dir/file");
    EXPECT_EQ(entry.m_Handler, &handler);
    EXPECT_EQ(entry.m_FileHandler, &handler);
    FileEntryData slashed("dir/file");
    EXPECT_EQ(slashed.m_Handler, GetFileSystem()->GetLocal());
    // A trailing '/' stays.
    EXPECT_STREQ(FileEntryData("/a/b/").Path(), "/a/b/");
}

TEST_F(VirtualFileSystemTest, OverlongPathLeavesTheEntryUnboundAndFailing)
{
    // A path of exactly kMaxPathLength characters is still accepted, which sets the boundary for
    // the longer one below.
    const std::string fits(FileEntryData::kMaxPathLength, 'p');
    FileEntryData fitting(fits.c_str());
    EXPECT_EQ(strlen(fitting.Path()), FileEntryData::kMaxPathLength);
    EXPECT_NE(fitting.m_Handler, nullptr);

    const std::string tooLong(1100, 'p');
    // The path is dropped as a whole, not cut, since a shortened path could name another file.
    // With no handler bound, the operations below have to fail by themselves rather than call
    // through a null pointer.
    FileEntryData entry(tooLong.c_str());
    EXPECT_STREQ(entry.Path(), "");
    EXPECT_EQ(entry.m_Handler, nullptr);
    EXPECT_EQ(entry.Error(), kFileErrorFailed);
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.CreateDir());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_EQ(entry.Size(), 0u);
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(entry, kFileWrite));
    EXPECT_FALSE(accessor.Open(tooLong.c_str(), kFileRead));
}

TEST_F(VirtualFileSystemTest, CopiesTakePathAndBindingButNotTheOpenFile)
{
    FakeFileSystemHandler handler("fake:", {"fake:a"});
    ScopedMount mount(handler);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open("fake:a", kFileRead));
    EXPECT_TRUE(accessor.IsOpen());
    // The open file belongs to the accessor's entry. If a copy took m_FileHandle along, two
    // entries would refer to one open file, so both copying and assignment leave it null.
    FileEntryData copy(accessor.Entry());
    EXPECT_STREQ(copy.Path(), "fake:a");
    EXPECT_EQ(copy.m_Handler, &handler);
    EXPECT_EQ(copy.m_FileHandle, nullptr);
    FileEntryData assigned;
    assigned = accessor.Entry();
    EXPECT_EQ(assigned.m_Handler, &handler);
    EXPECT_EQ(assigned.m_FileHandle, nullptr);
    FileEntryData& same = assigned;
    // Assigning an entry to itself must keep the path, which a version that clears the target
    // before copying would lose.
    assigned = same;
    EXPECT_STREQ(assigned.Path(), "fake:a");
    EXPECT_TRUE(accessor.Close());
}

TEST_F(VirtualFileSystemTest, AccessorCloseIsHarmlessWhenNotOpenOrRepeated)
{
    FileAccessor never;
    // Closing an accessor that holds no file counts as success, so callers may close without
    // asking IsOpen first.
    EXPECT_TRUE(never.Close());
    EXPECT_TRUE(never.Close());
    EXPECT_FALSE(never.IsOpen());
    uint64_t bytes = 7;
    char buffer[4];
    EXPECT_FALSE(never.Read(4, buffer, &bytes));
    EXPECT_EQ(never.Position(), 0u);
}

TEST_F(VirtualFileSystemTest, EnumerateThroughTheFileSystemUsesTheClaimingHandler)
{
    FakeFileSystemHandler handler("fake:", {"fake:one", "fake:two"});
    ScopedMount mount(handler);
    FileEntryInfoList out(kMemTest);
    EXPECT_TRUE(GetFileSystem()->Enumerate("fake:", out, false, 0));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_STREQ(out[0].path, "fake:one");
    // The failed call shares the same list on purpose: the two earlier results must survive it.
    EXPECT_FALSE(GetFileSystem()->Enumerate("/no/such/folder/anywhere", out, false, 0));
    EXPECT_EQ(out.size(), 2u); // results are appended, never cleared
}

class HandlerChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quarn-chain-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // The stream is a temporary that closes at the end of the statement, so all 10 bytes are
        // in the file before a test reads it.
        std::ofstream(m_Folder + "/ondisk") << "0123456789";
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }
    std::string m_Folder;
};

TEST_F(HandlerChainTest, AsksTheLastAddedFirstAndOpenRebindsToTheOpeningHandler)
{
    LocalFileSystemPosix local;
    FakeFileSystemHandler archive("", {"level0"});
    archive.m_Size = 42;
    HandlerChain chain(kMemTest);
    chain.AddHandler(&local);
    // The archive is added last and is therefore asked first. It knows only "level0", so the path
    // on disk falls through to the local handler.
    chain.AddHandler(&archive);
    EXPECT_STREQ(chain.GetName(), "Chain");

    FileEntryData inArchive;
    inArchive.SetPathAndBind("level0", &chain);
    EXPECT_EQ(inArchive.m_Handler, &chain);
    // The size of 42 comes from the fake archive; the file on disk has 10 bytes, so the two
    // answers cannot be confused.
    EXPECT_EQ(chain.Size(inArchive), 42u);
    FileAccessor fromArchive;
    ASSERT_TRUE(fromArchive.Open(inArchive, kFileRead));
    // After the open the entry names the archive and no longer the chain, so later reads go
    // straight to the handler that holds the file.
    EXPECT_EQ(fromArchive.Entry().m_Handler, &archive);

    const std::string disk = m_Folder + "/ondisk";
    FileEntryData onDisk;
    onDisk.SetPathAndBind(disk.c_str(), &chain);
    EXPECT_EQ(chain.Size(onDisk), 10u);
    FileAccessor fromDisk;
    ASSERT_TRUE(fromDisk.Open(onDisk, kFileRead));
    EXPECT_EQ(fromDisk.Entry().m_Handler, &local);
    char buffer[16];
    uint64_t bytes = 0;
    EXPECT_TRUE(fromDisk.Read(16, buffer, &bytes));
    EXPECT_EQ(bytes, 10u);

    // File operations never go through the chain itself.
    EXPECT_FALSE(chain.Read(onDisk, 1, buffer, &bytes));
    EXPECT_TRUE(chain.Close(onDisk));
}

TEST_F(HandlerChainTest, EnumerateMergesLastAddedFirst)
{
    FakeFileSystemHandler first("", {"a", "b"});
    FakeFileSystemHandler second("", {"c"});
    FakeFileSystemHandler empty("", {});
    HandlerChain chain(kMemTest);
    chain.AddHandler(&first);
    chain.AddHandler(&second);
    chain.AddHandler(&empty);
    FileEntryData folder;
    folder.SetPathAndBind("", &chain);
    FileEntryInfoList out(kMemTest);
    uint64_t total = 0;
    // The handler without entries is asked first and adds nothing, but it does not end the
    // enumeration: "c" from the second follows, then "a" and "b" from the first.
    EXPECT_TRUE(chain.Enumerate(folder, out, false, &total, 0));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_STREQ(out[0].path, "c");
    EXPECT_STREQ(out[1].path, "a");
    EXPECT_STREQ(out[2].path, "b");
}

TEST_F(HandlerChainTest, DeleteRecursiveReportsTheDeletion)
{
    FakeFileSystemHandler failing("", {"x"});
    FileEntryData entry;
    entry.SetPathAndBind("x", &failing);
    EXPECT_FALSE(failing.DeleteRecursive(entry)); // the base default
    failing.m_DeleteResult = true;
    EXPECT_TRUE(failing.DeleteRecursive(entry));

    HandlerChain chain(kMemTest);
    chain.AddHandler(&failing);
    failing.m_DeleteResult = false;
    EXPECT_FALSE(chain.DeleteRecursive(entry));
    // Each of the three DeleteRecursive calls, two direct and one through the chain, reached the
    // handler's delete once, whether it succeeded or not.
    EXPECT_EQ(failing.m_Deletes, 3);
}

TEST_F(HandlerChainTest, DefaultsReportNotSupported)
{
    FakeFileSystemHandler handler("", {"x"});
    FileEntryData entry;
    entry.SetPathAndBind("x", &handler);
    EXPECT_FALSE(handler.IsReadOnly(entry));
    EXPECT_EQ(entry.Error(), kFileErrorNotSupported);
    FileEntryData other;
    // The error is cleared so that the code checked after Copy can only come from Copy and not
    // from IsReadOnly above.
    entry.m_Error = 0;
    EXPECT_FALSE(handler.Copy(entry, other));
    EXPECT_EQ(entry.Error(), kFileErrorNotSupported);
    EXPECT_FALSE(handler.GetHash(entry).IsValid());
    EXPECT_EQ(handler.LastModified(entry).ticks, 0u);
}
}
