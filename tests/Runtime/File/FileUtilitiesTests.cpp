/*
 * Tests file opening, reading, writing, directory creation and folder listing on real files in a
 * temporary folder. The sleep call and the open, close and mkdir calls are swapped for fakes that
 * record, count or fail on demand. The fakes are plain functions, so they talk to the tests
 * through the globals below: a test sets a fault, runs the operation, then looks at the counters,
 * the captured log or the console. SetUp clears the globals before it installs the fakes, and
 * TearDown puts the system's calls back.
 */
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/File/File.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"
#include "Runtime/VirtualFileSystem/LocalFileCalls.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Failure injection: recorded sleeps, counted opens, and switchable failures
// of close and mkdir.
std::vector<SleepRequest> gSleeps;
int gOpenCalls = 0;
bool gFailClose = false;
// How the fake mkdir behaves; both races leave something at the path and then report EEXIST.
enum class MkdirFault
{
    None,
    RaceMakesDirectory, // someone else creates the directory first
    RaceMakesFile,      // someone else creates a file there first
};
MkdirFault gMkdirFault = MkdirFault::None;

// Notes the requested time and returns 0 at once, so the retries run without real waiting.
int FakeSleep(int64_t seconds, int64_t nanoseconds)
{
    gSleeps.push_back({seconds, nanoseconds});
    return 0;
}

int CountingOpen(const char* path, int flags, int permissions)
{
    ++gOpenCalls;
    return GetSystemLocalFileCalls().open(path, flags, permissions);
}

// Closes the descriptor for real even when it is about to report an error, so a simulated failure
// leaks nothing.
int FailingClose(int descriptor)
{
    GetSystemLocalFileCalls().close(descriptor);
    if (!gFailClose)
        return 0;
    errno = EIO;
    return -1;
}

int RacingMkdir(const char* path, int permissions)
{
    switch (gMkdirFault)
    {
    case MkdirFault::RaceMakesDirectory:
        ::mkdir(path, 0777);
        break;
    case MkdirFault::RaceMakesFile:
        std::ofstream(path) << "x";
        break;
    case MkdirFault::None:
        return GetSystemLocalFileCalls().makeDirectory(path, permissions);
    }
    // Set after the races above, whose own calls may change errno.
    errno = EEXIST;
    return -1;
}

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarn-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        gSleeps.clear();
        gOpenCalls = 0;
        gFailClose = false;
        gMkdirFault = MkdirFault::None;
        // Starts from the system's table, so sleep is the only call that differs.
        OsCalls calls = GetSystemOsCalls();
        calls.sleep = FakeSleep;
        SetOsCalls(calls);
        SetLocalFileCalls({.open = CountingOpen, .close = FailingClose, .makeDirectory = RacingMkdir, .write = GetSystemLocalFileCalls().write});
    }
    void TearDown() override
    {
        ResetOsCalls();
        ResetLocalFileCalls();
        ResetFileSystemForTests();
        std::filesystem::remove_all(m_Folder);
    }
    std::string Path(const char* name) const { return m_Folder + "/" + name; }
    std::string Write(const char* name, const std::string& content) const
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string m_Folder;
};

TEST_F(FileTest, OpenOfMissingFileRetriesThreeTimesWithTwoWaits)
{
    File file;
    EXPECT_FALSE(file.Open(Path("missing").c_str(), kFileRead));
    EXPECT_FALSE(file.IsOpen());
    // Three attempts have two gaps; no wait follows the last failure.
    EXPECT_EQ(gOpenCalls, 3);
    const SleepRequest wait = GetSleepRequest(0.2);
    ASSERT_EQ(gSleeps.size(), 2u);
    for (const SleepRequest& sleep : gSleeps)
    {
        EXPECT_EQ(sleep.seconds, wait.seconds);
        EXPECT_EQ(sleep.nanoseconds, wait.nanoseconds);
    }
    EXPECT_EQ(wait.seconds, 0);
    // 0.2 has no exact binary form, so the nanoseconds are compared with 200,000,000 within 1000.
    EXPECT_NEAR(static_cast<double>(wait.nanoseconds), 2e8, 1000.0);
}

TEST_F(FileTest, OpenWithSingleAttemptFlagTriesOnce)
{
    File file;
    EXPECT_FALSE(file.Open(Path("missing").c_str(), kFileRead, kFileBehaviourSingleAttempt));
    EXPECT_EQ(gOpenCalls, 1);
    EXPECT_TRUE(gSleeps.empty());
}

TEST_F(FileTest, FailedCloseLogsThePath)
{
    const std::string path = Write("data", "abc");
    File file;
    ASSERT_TRUE(file.Open(path.c_str(), kFileRead));
    gFailClose = true;
    ScopedLogCapture capture;
    EXPECT_FALSE(file.Close());
    // On Linux the descriptor is gone even if close reports an error, so the object must count as
    // closed.
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(capture.Count(), 1u);
    const CapturedLogEntry entry = capture.Entry(0);
    EXPECT_EQ(entry.message, "Closing file " + path);
    EXPECT_EQ(entry.file, "Runtime/Utilities/FileVFS");
    EXPECT_EQ(entry.line, 481);
    EXPECT_EQ(entry.mode, 1);
    gFailClose = false;
    EXPECT_TRUE(file.Close()); // nothing open any more
}

TEST_F(FileTest, ReadsAtPositionsAndSeeks)
{
    const std::string path = Write("data", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(path.c_str(), kFileRead));
    EXPECT_EQ(file.GetFileLength(), 10u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "4567");
    EXPECT_EQ(file.Read(buffer, 16), 2u); // stops when a read brings nothing
    EXPECT_EQ(file.GetPosition(), 10u);
    // This form takes its own offset, so it reads 123 although the position is at the end.
    EXPECT_EQ(file.Read(1, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "123");
    // From the end 10 - 2 = 8, then from there 8 - 1 = 7; the unknown origin 9 is refused.
    EXPECT_TRUE(file.Seek(-2, kSeekEnd));
    EXPECT_EQ(file.GetPosition(), 8u);
    EXPECT_TRUE(file.Seek(-1, kSeekCurrent));
    EXPECT_EQ(file.GetPosition(), 7u);
    EXPECT_FALSE(file.Seek(0, 9));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.Read(buffer, 1), 0u);
}

TEST_F(FileTest, WholeFileReadAndWrite)
{
    const std::string path = Path("out");
    const char text[] = "hello file";
    // sizeof counts the closing zero; without it the file holds ten bytes, and offset 6 starts the
    // word "file".
    EXPECT_TRUE(WriteBytesToFile(text, sizeof(text) - 1, path.c_str()));
    dynamic_array<uint8_t> contents(kMemTest);
    EXPECT_TRUE(ReadFileContents(path.c_str(), contents));
    EXPECT_EQ(std::string(contents.begin(), contents.end()), "hello file");
    EXPECT_EQ(GetFileLength(path.c_str()), 10u);

    char part[4] = {};
    EXPECT_TRUE(ReadFromFile(path.c_str(), part, 6, 4));
    EXPECT_EQ(std::string(part, 4), "file");
    EXPECT_FALSE(ReadFromFile(path.c_str(), part, 8, 4)); // only 2 bytes remain
}

TEST_F(FileTest, ReadFileContentsOfEmptyFileIsTrueAndEmpty)
{
    const std::string path = Write("empty", "");
    dynamic_array<uint8_t> contents(kMemTest);
    // A leftover element shows that reading replaces the array's content instead of adding to it.
    contents.push_back(7);
    EXPECT_TRUE(ReadFileContents(path.c_str(), contents));
    EXPECT_TRUE(contents.empty());
}

TEST_F(FileTest, ReadFileContentsFailureReleasesTheArray)
{
    dynamic_array<uint8_t> contents(kMemTest);
    contents.resize(32);
    EXPECT_FALSE(ReadFileContents(Path("missing").c_str(), contents));
    EXPECT_TRUE(contents.empty());
    // Capacity 0 shows that the memory is given back, not just the size set to zero.
    EXPECT_EQ(contents.capacity(), 0u);
    // Linux lets a directory be opened for reading, so a successful open alone does not prove that
    // there is a file.
    EXPECT_FALSE(ReadFileContents(m_Folder.c_str(), contents)); // a directory is no file
}

TEST_F(FileTest, CreateDirectoryAcceptsARaceThatMadeTheDirectory)
{
    SetCurrentDirectory("/current");
    // mkdir reports EEXIST here and in the next test alike, so CreateDirectory has to look at what
    // is now at the path to tell success from failure.
    gMkdirFault = MkdirFault::RaceMakesDirectory;
    ScopedConsoleCapture console;
    EXPECT_TRUE(CreateDirectory(Path("raced").c_str()));
    EXPECT_EQ(console.Text(), "");
}

TEST_F(FileTest, CreateDirectoryReportsARaceThatMadeAFile)
{
    SetCurrentDirectory("/current");
    gMkdirFault = MkdirFault::RaceMakesFile;
    const std::string path = Path("raced");
    ScopedConsoleCapture console;
    EXPECT_FALSE(CreateDirectory(path.c_str()));
    EXPECT_EQ(console.Text(), "CreateDirectory '" + path + "' failed: " + strerror(EEXIST) + " (current dir: /current)\n");
}

TEST_F(FileTest, CreateDirectoryReportsAMissingParent)
{
    const std::string path = Path("no/such");
    ScopedConsoleCapture console;
    // The parent folder "no" does not exist and CreateDirectory makes a single level, so the
    // system's ENOENT reaches the message.
    EXPECT_FALSE(CreateDirectory(path.c_str()));
    EXPECT_EQ(console.Text(), "CreateDirectory '" + path + "' failed: " + strerror(ENOENT) + " (current dir: )\n");
}

TEST_F(FileTest, DirectoryAndFileCreation)
{
    const std::string file = Write("file", "x");
    ScopedConsoleCapture console;
    // A file in the way fails with either flag and prints nothing.
    EXPECT_FALSE(CreateDirectoryAtPath(file.c_str(), false));
    EXPECT_FALSE(CreateDirectoryAtPath(file.c_str(), true));
    EXPECT_EQ(console.Text(), "");

    const std::string deep = Path("a/b/c");
    // The flag asks for missing parents to be made; without it a/b/c cannot be created while a and
    // b are absent.
    EXPECT_FALSE(CreateDirectoryAtPath(deep.c_str(), false));
    EXPECT_TRUE(CreateDirectoryAtPath(deep.c_str(), true));
    EXPECT_TRUE(IsDirectoryCreated(deep.c_str()));
    EXPECT_TRUE(CreateDirectoryAtPath(deep.c_str(), false)); // already there
    EXPECT_TRUE(CreateDirectoryRecursive((deep + "/d/").c_str()));

    EXPECT_TRUE(CreateFileAtPath(Path("a/new").c_str()));
    EXPECT_TRUE(IsFileCreated(Path("a/new").c_str()));
    // An existing file counts as success, a directory at the path does not.
    EXPECT_TRUE(CreateFileAtPath(file.c_str()));
    EXPECT_FALSE(CreateFileAtPath(deep.c_str()));
    EXPECT_FALSE(IsFileCreated(""));
    EXPECT_FALSE(IsDirectoryCreated(file.c_str()));

    // The folder holds b and new, so it goes only with the recursive flag; a second delete finds
    // nothing and fails.
    EXPECT_FALSE(DeleteFileOrDirectory(Path("a").c_str(), false)); // not empty
    EXPECT_TRUE(DeleteFileOrDirectory(Path("a").c_str(), true));
    EXPECT_FALSE(IsFileCreated(Path("a").c_str()));
    EXPECT_FALSE(DeleteFileOrDirectory(Path("a").c_str(), true));
}

TEST_F(FileTest, AttributesLocksAndAbsolutePaths)
{
    const std::string file = Write("file", "x");
    EXPECT_TRUE(SetFileReadOnly(file.c_str(), true));
    struct stat info;
    // The mode bits are read directly because a privileged user can write to a read-only file
    // anyway.
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u);
    EXPECT_TRUE(SetFileReadOnly(file.c_str(), false));
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    EXPECT_FALSE(SetFileReadOnly(Path("missing").c_str(), false));
    // The backup mark does not exist on Linux: marking succeeds and changes nothing.
    EXPECT_TRUE(SetFileAttributes(file.c_str(), 10, 10));
    EXPECT_FALSE(SetFileAttributes(Path("missing").c_str(), 10, 10));

    EXPECT_FALSE(IsFileLocked(file.c_str()));
    EXPECT_TRUE(IsAbsoluteFilePath("/x"));
    EXPECT_FALSE(IsAbsoluteFilePath("x/y"));
}

TEST_F(FileTest, GetFolderContentsNamingModes)
{
    std::filesystem::create_directories(Path("x/sub"));
    Write("x/f1", "1");
    Write("x/sub/f2", "2");
    const std::string root = Path("x");

    dynamic_array<core::string> contents(kMemTest);
    // Copies the names out and empties the array, since a listing adds to what is there and would
    // otherwise mix with the one before.
    auto names = [&contents] {
        std::vector<std::string> out;
        for (const core::string& s : contents)
            out.emplace_back(s.c_str());
        contents.clear();
        return out;
    };

    EXPECT_TRUE(GetFolderContentsAtPath(root.c_str(), true, contents, kFolderContentsFullPath));
    EXPECT_EQ(names(), (std::vector<std::string>{root + "/f1", root + "/sub", root + "/sub/f2"}));

    // The prefix is cut off together with the slash behind it; the later call whose prefix ends in
    // a slash gives the same kind of names.
    EXPECT_TRUE(GetFolderContentsAtPath(root.c_str(), false, contents, kFolderContentsRelativeToPrefix, root.c_str()));
    EXPECT_EQ(names(), (std::vector<std::string>{"f1", "sub"}));

    // The path x is taken from this directory, and the names come back relative to it.
    SetCurrentDirectory(m_Folder.c_str());
    EXPECT_TRUE(GetFolderContentsAtPath("x", true, contents, kFolderContentsRelativeToCurrentDirectory));
    EXPECT_EQ(names(), (std::vector<std::string>{"x/f1", "x/sub", "x/sub/f2"}));

    // Adding to a set that already holds entries keeps it sorted and free of repeats.
    contents.emplace_back("f1", kMemTest);
    // The listing finds f1 and sub: f1 is already there, and sub goes between it and zz.
    contents.emplace_back("zz", kMemTest);
    EXPECT_TRUE(GetFolderContentsAtPath(root.c_str(), false, contents, kFolderContentsRelativeToPrefix, (root + "/").c_str()));
    EXPECT_EQ(names(), (std::vector<std::string>{"f1", "sub", "zz"}));

    EXPECT_FALSE(GetFolderContentsAtPath(Path("none").c_str(), true, contents, kFolderContentsFullPath));
    EXPECT_TRUE(contents.empty());
}
}
