#include <gtest/gtest.h>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemErrors.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
class LocalFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarn-vfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        ResetFileSystemForTests();
        LocalFileSystemPosix::ClearLastError();
        std::filesystem::remove_all(m_Folder);
    }
    std::string m_Folder;
};

TEST(VirtualFileSystem, LocalPathsAndCurrentDirectoryText)
{
    VirtualFileSystem& fs = *GetFileSystem();
    EXPECT_EQ(GetFileSystem(), &fs);
    EXPECT_TRUE(fs.IsAbsolute("/a"));
    EXPECT_FALSE(fs.IsAbsolute("a/b"));
    EXPECT_FALSE(fs.IsAbsolute(""));
    EXPECT_FALSE(fs.IsAbsolute(nullptr));
    EXPECT_EQ(fs.ToLocalPath("rel/x"), "rel/x");
    EXPECT_EQ(fs.ToLocalPath("/abs/x"), "/abs/x");

    EXPECT_EQ(fs.SetCurrentDirectory("/one"), "");
    EXPECT_EQ(fs.SetCurrentDirectory("/two"), "/one");
    EXPECT_STREQ(fs.GetCurrentDirectory(), "/two");
    const std::string longText(5000, 'c');
    fs.SetCurrentDirectory(longText.c_str());
    EXPECT_EQ(strlen(fs.GetCurrentDirectory()), VirtualFileSystem::kCurrentDirectorySize - 1);
    ResetFileSystemForTests();
    EXPECT_STREQ(fs.GetCurrentDirectory(), "");
}

TEST(FileEntryData, PathIsCopiedAndChecked)
{
    EXPECT_STREQ(FileEntryData("/a/b//").GetPath(), "/a/b");
    EXPECT_STREQ(FileEntryData("/").GetPath(), "/");
    const std::string fits(FileEntryData::kMaxPathSize - 1, 'p');
    EXPECT_TRUE(FileEntryData(fits.c_str()).IsValid());
    const std::string tooLong(FileEntryData::kMaxPathSize, 'p');
    FileEntryData entry(tooLong.c_str());
    EXPECT_FALSE(entry.IsValid());
    EXPECT_EQ(entry.GetLastError(), kFileSystemErrorInvalidPath);
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(FileEntryData(nullptr).IsValid());
}

TEST_F(LocalFiles, ErrorsAreKeptAsCodesAndSystemText)
{
    FileEntryData missing((m_Folder + "/missing").c_str());
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(missing.GetLastError(), kFileSystemErrorNotFound);
    EXPECT_EQ(LocalFileSystemPosix::GetLastErrorText(), strerror(ENOENT));

    FileEntryData folder(m_Folder.c_str());
    EXPECT_FALSE(folder.CreateAsDirectory());
    EXPECT_EQ(folder.GetLastError(), kFileSystemErrorAlreadyExists);
    EXPECT_EQ(LocalFileSystemPosix::GetLastErrorText(), strerror(EEXIST));
    LocalFileSystemPosix::ClearLastError();
    EXPECT_EQ(LocalFileSystemPosix::GetLastErrorText(), "");
}

TEST_F(LocalFiles, WorkingDirectoryIsTheProcesses)
{
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
    EXPECT_EQ(LocalFileSystemiPhone::GetCurrentDirectory(), buffer);
}

TEST_F(LocalFiles, AccessorReadsWritesAndSeeks)
{
    FileEntryData entry((m_Folder + "/f").c_str());
    FileAccessor accessor;
    EXPECT_TRUE(accessor.Close()); // not open
    EXPECT_FALSE(accessor.Open(entry, kFileOpenRead));
    EXPECT_EQ(entry.GetLastError(), kFileSystemErrorNotFound);
    ASSERT_TRUE(accessor.Open(entry, kFileOpenWrite));
    uint64_t actual = 0;
    EXPECT_TRUE(accessor.Write(5, "hello", &actual));
    EXPECT_EQ(actual, 5u);
    EXPECT_TRUE(accessor.Close());

    ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
    EXPECT_EQ(accessor.Size(), 5u);
    char buffer[8] = {};
    EXPECT_TRUE(accessor.ReadAt(1, 8, buffer, &actual));
    EXPECT_EQ(std::string(buffer, actual), "ello");
    EXPECT_TRUE(accessor.Seek(-2, kFileSeekEnd));
    EXPECT_EQ(accessor.Position(), 3u);
    EXPECT_TRUE(accessor.Read(8, buffer, &actual));
    EXPECT_EQ(std::string(buffer, actual), "lo");
    EXPECT_FALSE(accessor.Seek(0, 0));
    EXPECT_FALSE(accessor.Write(1, "x", &actual)); // read-only

    FileEntryData folder(m_Folder.c_str());
    EXPECT_FALSE(accessor.Open(folder, kFileOpenRead));
    EXPECT_EQ(folder.GetLastError(), kFileSystemErrorIsDirectory);
    EXPECT_FALSE(accessor.IsOpen());
}

bool Collect(const char* path, bool isDirectory, void* userData)
{
    auto& seen = *static_cast<std::vector<std::string>*>(userData);
    seen.push_back(std::string(path) + (isDirectory ? "/" : ""));
    return seen.size() < 100;
}

bool StopAtFirst(const char*, bool, void* userData)
{
    ++*static_cast<int*>(userData);
    return false;
}

TEST_F(LocalFiles, EnumerateWalksAndStops)
{
    std::filesystem::create_directories(m_Folder + "/d/e");
    std::ofstream(m_Folder + "/d/e/f") << "x";
    std::ofstream(m_Folder + "/g") << "x";
    std::vector<std::string> seen;
    EXPECT_TRUE(GetFileSystem()->Enumerate(m_Folder.c_str(), Collect, &seen, true));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{m_Folder + "/d/", m_Folder + "/d/e/", m_Folder + "/d/e/f", m_Folder + "/g"}));

    seen.clear();
    EXPECT_TRUE(GetFileSystem()->Enumerate(m_Folder.c_str(), Collect, &seen, false));
    EXPECT_EQ(seen.size(), 2u);

    int calls = 0;
    EXPECT_FALSE(GetFileSystem()->Enumerate(m_Folder.c_str(), StopAtFirst, &calls, true));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(GetFileSystem()->Enumerate((m_Folder + "/g").c_str(), StopAtFirst, &calls, true));
    EXPECT_FALSE(GetFileSystem()->Enumerate(nullptr, StopAtFirst, &calls, true));
}
}
