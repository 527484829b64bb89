/*
 * Runs the POSIX local file handler on real files in a fresh temporary folder, both directly and
 * through FileAccessor. The fixture replaces the write call in the shared call table with one that
 * gWriteLimit can throttle, and afterwards restores the table, the file system state and HOME.
 * Because these are process-wide, the tests rely on running one at a time within a process.
 * Results are mostly compared with what the standard library or stat sees on disk, independently
 * of the handler.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>
#include <vector>
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/LocalFileCalls.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Failure injection for writes: each call takes at most this many bytes (0: none).
size_t gWriteLimit = SIZE_MAX;

// A limit makes real partial writes: with 3, a caller that loops over 10 bytes gets 3, 3, 3 and 1.
// With 0 nothing reaches the system and errno keeps its old value.
ssize_t LimitedWrite(int descriptor, const void* data, size_t size)
{
    if (gWriteLimit == 0)
        return 0;
    // Goes to the system table directly; the table in use points back at this function and would
    // recurse.
    return GetSystemLocalFileCalls().write(descriptor, data, size < gWriteLimit ? size : gWriteLimit);
}

bool RunningAsRoot() { return geteuid() == 0; }

// A file that cannot be opened also reads as an empty string, so an empty result alone does not
// prove that the file exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// GoogleTest builds a new fixture object for each test, so the members start fresh and just the
// process-wide state has to be undone in TearDown.
class LocalFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards
        // it holds the real folder name.
        char pattern[] = "/tmp/quarn-local-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        const char* home = getenv("HOME");
        // The text is copied because a later setenv can invalidate the pointer. The flag keeps an
        // unset HOME apart from an empty one.
        m_SavedHome = home ? home : "";
        m_HadHome = home != nullptr;
        // A test may end with the limit still lowered, as the copy test does with 0, so each one
        // starts by lifting it.
        gWriteLimit = SIZE_MAX;
        // Starting from the full system table leaves the other calls as they are; just write is
        // replaced.
        LocalFileCalls calls = GetSystemLocalFileCalls();
        calls.write = LimitedWrite;
        SetLocalFileCalls(calls);
    }
    void TearDown() override
    {
        ResetLocalFileCalls();
        ResetFileSystemForTests();
        LocalFileSystemPosix::ClearLastError();
        if (m_HadHome)
            setenv("HOME", m_SavedHome.c_str(), 1);
        else
            unsetenv("HOME");
        // Removing the contents needs the owner's rights on the folder, so they are added back
        // first in case a test took them away.
        std::filesystem::permissions(m_Folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        std::filesystem::remove_all(m_Folder);
    }
    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string path = Path(name);
        // The stream is a temporary that closes at the end of this statement, so the content is in
        // the file before the path is returned. Parent folders must already exist.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    FileEntryData Entry(const std::string& path)
    {
        FileEntryData entry;
        entry.SetPathAndBind(path.c_str(), &m_Local);
        return entry;
    }
    // Returns names relative to the folder, with "/" after directories, sorted because directory
    // order is not defined. The folder must come without a trailing slash, since substr skips its
    // length plus one separator.
    std::vector<std::string> List(const std::string& folder, bool recursive, uint32_t flags)
    {
        FileEntryData entry = Entry(folder);
        FileEntryInfoList out(kMemTest);
        uint64_t total = 0;
        EXPECT_TRUE(m_Local.Enumerate(entry, out, recursive, &total, flags));
        std::vector<std::string> names;
        for (uint64_t i = 0; i < out.size(); ++i)
            names.push_back(std::string(out[i].path).substr(folder.size() + 1) + (out[i].isDirectory ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }

    LocalFileSystemPosix m_Local;
    std::string m_Folder;
    std::string m_SavedHome;
    bool m_HadHome = false;
};

TEST_F(LocalFileSystemTest, PathForms)
{
    EXPECT_EQ(m_Local.ToAbsolute("/a/b"), "/a/b");
    SetCurrentDirectory("/app/Data");
    EXPECT_EQ(m_Local.ToAbsolute("level0"), "/app/Data/level0");
    setenv("HOME", "/home/u", 1);
    LocalFileSystemPosix fresh; // the home folder is kept once found
    EXPECT_EQ(fresh.ToAbsolute("~/x"), "/home/u/x");
    setenv("HOME", "/elsewhere", 1);
    EXPECT_EQ(fresh.ToAbsolute("~/x"), "/home/u/x");

    core::string parent("unchanged");
    // A trailing slash does not count as a component, so "/a/b/" gives "/a". A name directly under
    // the root succeeds with an empty parent, whereas a bare name fails and leaves the output
    // untouched.
    EXPECT_TRUE(m_Local.ParentDirectory("/a/b/", parent));
    EXPECT_EQ(parent, "/a");
    EXPECT_TRUE(m_Local.ParentDirectory("/name", parent));
    EXPECT_EQ(parent, "");
    parent = "unchanged";
    EXPECT_FALSE(m_Local.ParentDirectory("bare", parent));
    EXPECT_EQ(parent, "unchanged");

    EXPECT_STREQ(m_Local.LastPathComponent("dir\\file"), "file");
    // A backslash separates only when the path has no forward slash: "a/b\c" gives "b\c", while
    // "dir\file" gives "file".
    EXPECT_STREQ(m_Local.LastPathComponent("a/b\\c"), "b\\c");
    EXPECT_STREQ(m_Local.LastPathComponent("bare"), "bare");
    EXPECT_STREQ(m_Local.GetName(), "Local");
    EXPECT_TRUE(m_Local.Handles("anything"));
}

TEST_F(LocalFileSystemTest, ReadPastTheEndIsFalseWithoutAnError)
{
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Entry(Write("ten", "0123456789")), kFileRead));
    char buffer[16];
    uint64_t bytes = 0;
    // A short read is still a success: 16 bytes are asked for and 10 arrive. The next read
    // delivers nothing and is the one that returns false.
    EXPECT_TRUE(accessor.Read(16, buffer, &bytes));
    EXPECT_EQ(bytes, 10u);
    errno = EIO; // a stale errno must not become the entry's error
    EXPECT_FALSE(accessor.Read(16, buffer, &bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(accessor.Entry().Error(), kFileErrorNone);
    EXPECT_TRUE(accessor.ReadAt(2, 3, buffer, &bytes));
    EXPECT_EQ(std::string(buffer, bytes), "234");
    // ReadAt moves the position: 3 bytes from offset 2 leave it at 5, not at the 10 where the
    // earlier reads ended.
    EXPECT_EQ(accessor.Position(), 5u);
}

TEST_F(LocalFileSystemTest, OpenModes)
{
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(Entry(Path("missing")), kFileRead));
    EXPECT_EQ(accessor.Entry().Error(), kFileErrorNotFound);

    // Read-write creates what is missing and keeps what is there.
    ASSERT_TRUE(accessor.Open(Entry(Path("rw")), kFileReadWrite));
    EXPECT_TRUE(std::filesystem::exists(Path("rw")));
    const std::string kept = Write("kept", "abcdef");
    // The accessor still has "rw" open, so this also checks that a second Open succeeds without a
    // Close in between.
    ASSERT_TRUE(accessor.Open(Entry(kept), kFileReadWrite));
    uint64_t bytes = 0;
    // Two bytes at offset 1 replace "bc" and leave the length at 6, which shows that opening did
    // not truncate the file.
    EXPECT_TRUE(accessor.WriteAt(1, 2, "XY", &bytes));
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(ReadAll(kept), "aXYdef");

    ASSERT_TRUE(accessor.Open(Entry(kept), kFileAppend));
    EXPECT_TRUE(accessor.Write(2, "gh", &bytes));
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(ReadAll(kept), "aXYdefgh");

    // Opening for writing empties the file even though nothing is written afterwards.
    ASSERT_TRUE(accessor.Open(Entry(kept), kFileWrite));
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(ReadAll(kept), "");

    EXPECT_FALSE(accessor.Open(Entry(m_Folder), kFileRead)); // a folder is no file
}

TEST_F(LocalFileSystemTest, ReadWriteOfAnUnwritableFileFailsAndKeepsItsContents)
{
    // Root may open a 0444 file for writing, so the refusal expected below would not happen.
    if (RunningAsRoot())
        GTEST_SKIP() << "permissions do not apply to root";
    const std::string path = Write("locked", "keep me");
    chmod(path.c_str(), 0444);
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(Entry(path), kFileReadWrite));
    EXPECT_EQ(accessor.Entry().Error(), kFileErrorAccessDenied);
    // The refused open must not have truncated or recreated the file on its way to failing.
    EXPECT_EQ(ReadAll(path), "keep me");
    FileEntryData entry = Entry(path);
    EXPECT_TRUE(m_Local.IsReadOnly(entry));
}

TEST_F(LocalFileSystemTest, SeekFromTheEndIsSizePlusOffset)
{
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Entry(Write("ten", "0123456789")), kFileRead));
    // The offset is added to the size: 10 - 4 = 6. The later step from the current position gives
    // 10 - 3 = 7.
    EXPECT_TRUE(accessor.Seek(-4, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 6u);
    EXPECT_TRUE(accessor.Seek(0, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 10u);
    EXPECT_TRUE(accessor.Seek(-3, kSeekCurrent));
    EXPECT_EQ(accessor.Position(), 7u);
    // An unknown origin and a target before the start of the file are both refused.
    EXPECT_FALSE(accessor.Seek(0, 9));
    EXPECT_FALSE(accessor.Seek(-20, kSeekBegin));
    EXPECT_EQ(accessor.Size(), 10u);
}

TEST_F(LocalFileSystemTest, WritesLoopOverPartialWritesAndFailOnShortOnes)
{
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Entry(Path("out")), kFileWrite));
    gWriteLimit = 3;
    uint64_t bytes = 0;
    EXPECT_TRUE(accessor.Write(10, "0123456789", &bytes));
    EXPECT_EQ(bytes, 10u);
    // A write that takes no bytes has to end the loop as a failure; retrying it would never
    // finish. The count must drop from the earlier 10 to 0.
    gWriteLimit = 0;
    EXPECT_FALSE(accessor.Write(4, "abcd", &bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_NE(accessor.Entry().Error(), kFileErrorNone);
    gWriteLimit = SIZE_MAX;
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(ReadAll(Path("out")), "0123456789");
}

TEST_F(LocalFileSystemTest, CopyMovesEveryByteAndThePermissionBits)
{
    const std::string empty = Write("empty", "");
    // 0640 differs from the 0644 that a umask of 022 gives new files, so finding it on the copy
    // means the bits were carried over. The empty source checks that a file is created even when
    // there are no bytes to move.
    chmod(empty.c_str(), 0640);
    FileEntryData from = Entry(empty);
    FileEntryData to = Entry(Path("empty-copy"));
    EXPECT_TRUE(m_Local.Copy(from, to));
    struct stat info;
    ASSERT_EQ(stat(Path("empty-copy").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    std::string big(200000, '\0');
    // 7 shares no factor with 256, so the pattern runs through all byte values, zero included.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    FileEntryData bigFrom = Entry(Write("big", big));
    FileEntryData bigTo = Entry(Path("big-copy"));
    gWriteLimit = 4096; // every buffer-full takes several writes
    // At most 4096 bytes per call means at least 49 writes for the 200000 bytes.
    EXPECT_TRUE(m_Local.Copy(bigFrom, bigTo));
    EXPECT_EQ(ReadAll(Path("big-copy")), big);

    gWriteLimit = 0;
    FileEntryData failedTo = Entry(Path("failed-copy"));
    EXPECT_FALSE(m_Local.Copy(bigFrom, failedTo));
    FileEntryData missing = Entry(Path("missing"));
    // The limit is still 0, but the copy fails earlier, at the source, so the error is "not found"
    // and lands on the source entry.
    EXPECT_FALSE(m_Local.Copy(missing, failedTo));
    EXPECT_EQ(missing.Error(), kFileErrorNotFound);
}

TEST_F(LocalFileSystemTest, EnumerateFilters)
{
    std::filesystem::create_directories(Path("t/dir/inner"));
    std::filesystem::create_directories(Path("t/.hiddendir"));
    std::filesystem::create_directories(Path("t/CVS"));
    Write("t/file", "12345");
    Write("t/.hidden", "1");
    Write("t/old~", "1");
    Write("t/scratch.TMP", "1");
    Write("t/dir/inner/deep", "123");
    const std::string folder = Path("t");

    EXPECT_EQ(List(folder, false, 0), (std::vector<std::string>{".hidden", ".hiddendir/", "CVS/", "dir/", "file", "old~", "scratch.TMP"}));
    // 0x2 | 0x8: directories only, hidden or not.
    EXPECT_EQ(List(folder, false, 10), (std::vector<std::string>{".hiddendir/", "CVS/", "dir/"}));
    // Together the two flags drop the dot names, CVS, old~ and scratch.TMP.
    EXPECT_EQ(List(folder, false, kEnumSkipSpecialNames | kEnumSkipTemporaryFiles), (std::vector<std::string>{"dir/", "file"}));
    // Skipping directories also stops the descent: dir/inner/deep is absent although the call is
    // recursive.
    EXPECT_EQ(List(folder, true, kEnumSkipDirectories | kEnumSkipHiddenDirectories),
              (std::vector<std::string>{".hidden", "file", "old~", "scratch.TMP"}));
    // The seven are CVS, dir, dir/inner, dir/inner/deep, file, old~ and scratch.TMP.
    EXPECT_EQ(List(folder, true, kEnumSkipHiddenFiles | kEnumSkipHiddenDirectories).size(), 7u);

    FileEntryData entry = Entry(folder);
    FileEntryInfoList out(kMemTest);
    uint64_t total = 0;
    // Adds up file sizes without filling the list. The sum below takes in the hidden file and the
    // 3 bytes of dir/inner/deep; directories add nothing.
    EXPECT_TRUE(m_Local.Enumerate(entry, out, true, &total, kEnumSizeOnly));
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(total, 5u + 1u + 1u + 1u + 3u);

    FileEntryData missing = Entry(Path("none"));
    EXPECT_FALSE(m_Local.Enumerate(missing, out, true, &total, 0));
}

TEST_F(LocalFileSystemTest, LinksAreMarkedAndLoopsAreNotFollowed)
{
    std::filesystem::create_directories(Path("tree/sub"));
    Write("tree/sub/f", "x");
    // The link leads back to the top of the tree, so following it would list sub/up/sub/up and so
    // on.
    symlink(Path("tree").c_str(), Path("tree/sub/up").c_str());
    const std::vector<std::string> names = List(Path("tree"), true, 0);
    // The link is listed once, with a slash, so isDirectory tells what the link points to while
    // isSymLink marks the link itself.
    EXPECT_EQ(names, (std::vector<std::string>{"sub/", "sub/f", "sub/up/"}));

    FileEntryData entry = Entry(Path("tree"));
    FileEntryInfoList out(kMemTest);
    uint64_t total = 0;
    m_Local.Enumerate(entry, out, true, &total, 0);
    int links = 0;
    for (uint64_t i = 0; i < out.size(); ++i)
        links += out[i].isSymLink ? 1 : 0;
    EXPECT_EQ(links, 1);
}

TEST_F(LocalFileSystemTest, RecursiveDeleteRemovesLinksNotTheirTargets)
{
    std::filesystem::create_directories(Path("outside"));
    Write("outside/precious", "x");
    std::filesystem::create_directories(Path("doomed/sub"));
    Write("doomed/sub/f", "x");
    // One link leads out of the tree and the next back to its top. A delete that followed them
    // would remove the precious file or go round in circles.
    symlink(Path("outside").c_str(), Path("doomed/link").c_str());
    symlink(Path("doomed").c_str(), Path("doomed/sub/loop").c_str());

    FileEntryData entry = Entry(Path("doomed"));
    EXPECT_TRUE(m_Local.IsDir(entry));
    FileEntryData file = Entry(Path("outside/precious"));
    EXPECT_FALSE(m_Local.Delete(entry, false)); // not empty
    EXPECT_TRUE(m_Local.DeleteRecursive(entry));
    EXPECT_FALSE(std::filesystem::exists(Path("doomed")));
    EXPECT_TRUE(m_Local.Exists(file));

    FileEntryData link = Entry(Path("dirlink"));
    symlink(Path("outside").c_str(), Path("dirlink").c_str());
    EXPECT_TRUE(m_Local.IsSymLink(link));
    // Even with the flag set, deleting a link to a folder removes the link and leaves the folder's
    // contents.
    EXPECT_TRUE(m_Local.Delete(link, true));
    EXPECT_TRUE(m_Local.Exists(file));
    EXPECT_FALSE(m_Local.DeleteRecursive(link)); // gone: the result says so
}

TEST_F(LocalFileSystemTest, ExclusiveLockAgainstAnotherDescriptorFailsAtOnce)
{
    const std::string path = Write("lock", "x");
    // flock locks belong to the open file description, so a second open conflicts with this one
    // even within the same process.
    const int other = open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

    FileEntryData entry = Entry(path);
    EXPECT_TRUE(m_Local.IsLocked(entry));
    // This thread holds the other lock, so a call that waited would hang the test. The failed
    // attempt must also leave no handle behind in the entry.
    EXPECT_FALSE(m_Local.Lock(entry, kFileLockExclusive));
    EXPECT_EQ(entry.m_FileHandle, nullptr);
    FileEntryData folder = Entry(m_Folder);
    // A folder reports as locked although nothing has locked it.
    EXPECT_TRUE(m_Local.IsLocked(folder));

    flock(other, LOCK_UN);
    close(other);
    EXPECT_FALSE(m_Local.IsLocked(entry));
    EXPECT_TRUE(m_Local.Lock(entry, kFileLockExclusive));
    EXPECT_NE(entry.m_FileHandle, nullptr);
    FileEntryData second = Entry(path);
    EXPECT_TRUE(m_Local.IsLocked(second));
    // Unlocking also closes the file and clears the handle, which is why a second unlock fails.
    EXPECT_TRUE(m_Local.Lock(entry, kFileLockUnlock));
    EXPECT_EQ(entry.m_FileHandle, nullptr);
    EXPECT_FALSE(m_Local.Lock(entry, kFileLockUnlock)); // nothing open

    // Through the entry, the accessor takes over the locked file.
    FileEntryData locking(path.c_str());
    FileAccessor accessor;
    EXPECT_TRUE(locking.Lock(kFileLockShared, &accessor));
    EXPECT_TRUE(accessor.IsOpen());
    // The handle moves to the accessor, so the file has one owner and closing the accessor is
    // enough.
    EXPECT_EQ(locking.m_FileHandle, nullptr);
    EXPECT_TRUE(accessor.Close());
}

TEST_F(LocalFileSystemTest, QueriesAndChanges)
{
    const std::string path = Write("f", "abc");
    FileEntryData entry = Entry(path);
    EXPECT_TRUE(m_Local.Exists(entry));
    EXPECT_FALSE(m_Local.IsDir(entry));
    EXPECT_EQ(m_Local.Size(entry), 3u);
    EXPECT_FALSE(m_Local.CreateFile(entry));
    EXPECT_TRUE(m_Local.Truncate(entry, 1));
    EXPECT_EQ(ReadAll(path), "a");
    EXPECT_TRUE(m_Local.SetLastModified(entry, DateTime{TimeToTicks(1000000)}));
    EXPECT_EQ(m_Local.LastModified(entry).ticks, TimeToTicks(1000000));
    EXPECT_TRUE(m_Local.Touch(entry));
    EXPECT_TRUE(m_Local.IsAvailable(entry, false));
    EXPECT_FALSE(m_Local.IsAvailable(entry, true));
    core::string physical;
    // Starts at 9 so that the 0 expected below can come only from the call.
    uint64_t offset = 9;
    uint64_t size = 0;
    EXPECT_TRUE(m_Local.GetPhysicalLocation(entry, physical, &offset, &size));
    EXPECT_EQ(physical, path.c_str());
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 1u);

    EXPECT_TRUE(m_Local.SetReadOnly(entry, true));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // 0222 covers the write bits of owner, group and others, and read-only clears all three. After
    // the reverse call just the owner's bit, 0200, is required.
    EXPECT_EQ(info.st_mode & 0222, 0u);
    EXPECT_TRUE(m_Local.SetReadOnly(entry, false));
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & 0200, 0u);

    FileEntryData folder = Entry(Path("d"));
    EXPECT_TRUE(m_Local.CreateDir(folder));
    EXPECT_FALSE(m_Local.CreateDir(folder));
    EXPECT_EQ(folder.Error(), kFileErrorAlreadyExists);
    FileEntryData fresh = Entry(Path("d/new"));
    EXPECT_TRUE(m_Local.CreateFile(fresh));

    FileEntryData moved = Entry(Path("moved"));
    EXPECT_TRUE(m_Local.Move(entry, moved));
    // The entry keeps its old path after the move, so it now names a missing file and a second
    // move reports "not found".
    EXPECT_FALSE(m_Local.Exists(entry));
    EXPECT_FALSE(m_Local.Move(entry, moved));
    EXPECT_EQ(entry.Error(), kFileErrorNotFound);

    FileEntryData resolved;
    symlink(Path("moved").c_str(), Path("alias").c_str());
    FileEntryData alias = Entry(Path("alias"));
    EXPECT_TRUE(m_Local.ResolveLinks(alias, resolved));
    char real[PATH_MAX];
    // Compared with realpath and not with the built path, because the temporary folder may itself
    // lie behind a link, as /tmp does on macOS.
    ASSERT_NE(realpath(Path("moved").c_str(), real), nullptr);
    EXPECT_STREQ(resolved.Path(), real);

    uint64_t space = 0;
    EXPECT_TRUE(m_Local.GetAvailableSpace(m_Folder.c_str(), &space));
    EXPECT_GT(space, 0u);
    ScopedConsoleCapture console;
    EXPECT_FALSE(m_Local.GetAvailableSpace(Path("none/at/all").c_str(), &space));
    EXPECT_EQ(console.Text(), "statvfs failed with errno=" + std::to_string(ENOENT) + "; path was " + Path("none/at/all") + "\n");
}

TEST_F(LocalFileSystemTest, UserConfigFolderIsCreatedPrivateUnderHome)
{
    // Puts the created folders inside the temporary folder, where TearDown removes them, and keeps
    // the real home untouched.
    setenv("HOME", m_Folder.c_str(), 1);
    const std::string expected = m_Folder + "/.config/quarn3d";
    {
        // The inner scope ends this capture before the second one starts.
        ScopedConsoleCapture console;
        EXPECT_EQ(m_Local.GetUserConfigPath(), expected.c_str());
        EXPECT_EQ(console.Text(), "Creating user config folder: " + expected + "\n");
    }
    struct stat info;
    ASSERT_EQ(stat(expected.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ScopedConsoleCapture again;
    EXPECT_EQ(m_Local.GetLibraryPath(), expected.c_str());
    EXPECT_EQ(m_Local.GetCachesPath(), (expected + "/Caches").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(expected + "/Caches"));
    // The message belongs to the creation of the config folder alone; finding it again and
    // creating Caches print nothing.
    EXPECT_EQ(again.Text(), "");
    // Unlike the "~" expansion in PathForms, this path is not kept: once HOME is gone, the result
    // is empty.
    unsetenv("HOME");
    EXPECT_EQ(m_Local.GetUserConfigPath(), "");
}

TEST_F(LocalFileSystemTest, ErrorCodesMapFromErrno)
{
    EXPECT_EQ(LocalFileSystemPosix::MapSystemError(0), kFileErrorNone);
    EXPECT_EQ(LocalFileSystemPosix::MapSystemError(ENOENT), kFileErrorNotFound);
    EXPECT_EQ(LocalFileSystemPosix::MapSystemError(EPERM), kFileErrorAccessDenied);
    EXPECT_EQ(LocalFileSystemPosix::MapSystemError(EACCES), kFileErrorAccessDenied);
    EXPECT_EQ(LocalFileSystemPosix::MapSystemError(EEXIST), kFileErrorAlreadyExists);
    EXPECT_EQ(LocalFileSystemPosix::MapSystemError(EXDEV), kFileErrorCrossDevice);
    // EIO has no code of its own here and falls to the general failure.
    EXPECT_EQ(LocalFileSystemPosix::MapSystemError(EIO), kFileErrorFailed);
    // Mapping also records the errno as the last error, so the text is that of the latest call,
    // EIO. The record outlives a handler, so TearDown clears it too.
    EXPECT_EQ(m_Local.GetLastErrorText(), strerror(EIO));
    LocalFileSystemPosix::ClearLastError();
    EXPECT_EQ(m_Local.GetLastErrorText(), "");
}
}
