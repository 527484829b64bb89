/*
 * Runs the memory file system through the path-based calls that other code uses. The fixture
 * mounts one handler on the global file system, so a FileEntryData or FileAccessor given a "mem:"
 * path finds it by lookup, and WriteFile, ReadFile and List wrap the open, transfer and close
 * steps. Copy, Move and ParentDirectory are called on the handler directly. GoogleTest builds a
 * new fixture for each test, so no files carry over from one test to the next.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// The memory file system, mounted so that "mem:" paths reach it.
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    // Mounting has to come before a test builds entries, because an entry looks up its handler
    // when it is given a path. ASSERT_TRUE in SetUp keeps the test body from running if the mount
    // is refused.
    void SetUp() override { ASSERT_TRUE(GetFileSystem()->MountHandler(&m_Memory)); }
    // The global file system holds the address of m_Memory, so the handler has to be unmounted
    // before the fixture and its member are destroyed.
    void TearDown() override { GetFileSystem()->UnmountHandler(&m_Memory); }

    // The && chain makes a failed open, write or close each count as failure, and stops at the
    // first one.
    bool WriteFile(const char* path, const std::string& text)
    {
        FileAccessor accessor;
        uint64_t bytes = 0;
        return accessor.Open(path, kFileWrite) && accessor.Write(text.size(), text.data(), &bytes) && accessor.Close();
    }
    std::string ReadFile(const char* path)
    {
        FileAccessor accessor;
        if (!accessor.Open(path, kFileRead))
            return "<none>";
        std::string text(accessor.Size(), '\0');
        uint64_t bytes = 0;
        accessor.ReadAt(0, text.size(), text.data(), &bytes);
        return text.substr(0, bytes);
    }
    // Folders get a trailing "/" so that one string comparison checks both name and kind. A failed
    // enumeration adds "<failed>", which an empty folder does not.
    std::vector<std::string> List(const char* path, bool recursive, uint32_t flags = 0)
    {
        FileEntryInfoList out(kMemTest);
        std::vector<std::string> names;
        if (!GetFileSystem()->Enumerate(path, out, recursive, flags))
            names.push_back("<failed>");
        for (uint64_t i = 0; i < out.size(); ++i)
            names.push_back(std::string(out[i].path) + (out[i].isDirectory ? "/" : ""));
        return names;
    }

    MemoryFileSystem m_Memory{"mem:/"};
};

TEST_F(MemoryFileSystemTest, KeysIgnoreCaseAndListingsKeepTheSpelling)
{
    // A key is the path without its prefix, without the slashes at either end, and in lower case:
    // "mem:/Dir/File.txt" and "mem:dir/file.txt/" both become "dir/file.txt".
    EXPECT_EQ(m_Memory.KeyOf("mem:/Dir/File.txt"), "dir/file.txt");
    EXPECT_EQ(m_Memory.KeyOf("Dir/File.txt"), "dir/file.txt");
    EXPECT_EQ(m_Memory.KeyOf("mem:dir/file.txt/"), "dir/file.txt");
    EXPECT_TRUE(m_Memory.Handles("mem:/x"));
    EXPECT_FALSE(m_Memory.Handles("/data/mem:/x")); // only at the start
    EXPECT_EQ(m_Memory.ToAbsolute("a/b"), "mem:/a/b");
    EXPECT_STREQ(m_Memory.GetName(), "Memory");

    FileEntryData folder("mem:/A");
    ASSERT_EQ(folder.m_Handler, &m_Memory);
    EXPECT_TRUE(folder.CreateDir());
    ASSERT_TRUE(WriteFile("mem:/A/B.txt", "bytes"));
    EXPECT_EQ(ReadFile("mem:/a/b.txt"), "bytes");
    // The file was just read as "a/b.txt", yet the listing gives "A/B.txt": lookups use the folded
    // key, while the node keeps the spelling it was created with.
    EXPECT_EQ(List("mem:/A", false), (std::vector<std::string>{"mem:/A/B.txt"}));
    // A path without the prefix lists relative names.
    FileEntryData relative;
    relative.SetPathAndBind("A", &m_Memory);
    FileEntryInfoList out(kMemTest);
    uint64_t total = 0;
    EXPECT_TRUE(m_Memory.Enumerate(relative, out, false, &total, 0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].path, "A/B.txt");
    FileEntryData file("mem:/a/B.TXT");
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.IsDir());
    EXPECT_TRUE(folder.DirectoryExists());
    EXPECT_EQ(file.Size(), 5u);
}

TEST_F(MemoryFileSystemTest, CreateDirTwiceFailsWithAlreadyExists)
{
    FileEntryData folder("mem:/twice");
    EXPECT_TRUE(folder.CreateDir());
    EXPECT_EQ(folder.Error(), kFileErrorNone);
    EXPECT_FALSE(folder.CreateDir());
    EXPECT_EQ(folder.Error(), kFileErrorAlreadyExists);
    // A folder occupies its name for files too, so creating a file there fails as well.
    EXPECT_FALSE(folder.CreateFile());
}

TEST_F(MemoryFileSystemTest, DeleteOfAFolderSparesASiblingThatExtendsItsName)
{
    FileEntryData("mem:/abc").CreateDir();
    ASSERT_TRUE(WriteFile("mem:/abc/one", "1"));
    FileEntryData("mem:/abc/sub").CreateDir();
    ASSERT_TRUE(WriteFile("mem:/abc/sub/two", "2"));
    // The sibling shares the characters "abc" with the folder, and '-' sorts before '/' in ASCII,
    // so in byte order "abc-x" falls between "abc" and "abc/one". Deleting the subtree must
    // therefore match "abc/" with its separator, not just the bare prefix.
    ASSERT_TRUE(WriteFile("mem:/abc-x", "sibling"));

    FileEntryData folder("mem:/abc");
    // Without the recursive flag a folder with content is refused, and the next line checks that
    // its content is still there.
    EXPECT_FALSE(folder.Delete(false));
    EXPECT_TRUE(FileEntryData("mem:/abc/one").Exists());
    EXPECT_TRUE(folder.Delete(true));
    EXPECT_FALSE(folder.Exists());
    EXPECT_FALSE(FileEntryData("mem:/abc/sub/two").Exists());
    EXPECT_EQ(ReadFile("mem:/abc-x"), "sibling");
    EXPECT_FALSE(FileEntryData("mem:/").Delete(true)); // the root stays
    // The folder is already gone, so a second delete has nothing to remove and reports failure.
    EXPECT_FALSE(folder.Delete(true));
}

TEST_F(MemoryFileSystemTest, WritingACopyLeavesTheSource)
{
    ASSERT_TRUE(WriteFile("mem:/a", "original"));
    FileEntryData from("mem:/a");
    FileEntryData to("mem:/b");
    EXPECT_TRUE(m_Memory.Copy(from, to));
    EXPECT_EQ(ReadFile("mem:/b"), "original");
    // Opening with kFileWrite drops the old content: "changed" is one character shorter than
    // "original", and a write over the old bytes would have left a final "l".
    ASSERT_TRUE(WriteFile("mem:/b", "changed"));
    EXPECT_EQ(ReadFile("mem:/b"), "changed");
    EXPECT_EQ(ReadFile("mem:/a"), "original");
    FileEntryData missing("mem:/none");
    EXPECT_FALSE(m_Memory.Copy(missing, to));
}

TEST_F(MemoryFileSystemTest, OneWriterExcludesNewReadersAndWriters)
{
    ASSERT_TRUE(WriteFile("mem:/f", "v1"));
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/f", kFileRead));
    FileAccessor writer;
    // Readers that are already open do not block a writer. The exclusion works the other way: once
    // the writer is open, both kinds of new open below fail.
    ASSERT_TRUE(writer.Open("mem:/f", kFileAppend));
    FileEntryData entry("mem:/f");
    EXPECT_TRUE(entry.IsLocked());
    FileAccessor second;
    EXPECT_FALSE(second.Open("mem:/f", kFileWrite));
    EXPECT_FALSE(second.Open("mem:/f", kFileRead));
    uint64_t bytes = 0;
    EXPECT_TRUE(writer.Write(2, "+2", &bytes));
    // A reader that was already open sees the writer's bytes.
    EXPECT_EQ(reader.Size(), 4u);
    EXPECT_TRUE(writer.Close());
    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_EQ(ReadFile("mem:/f"), "v1+2");
    // An open mode that is not one of the known values is refused even though the file is free
    // again.
    EXPECT_FALSE(second.Open("mem:/f", 7));
    FileEntryData("mem:/dir").CreateDir();
    EXPECT_FALSE(second.Open("mem:/dir", kFileWrite));
    EXPECT_TRUE(second.Open("mem:/dir", kFileRead)); // reads as empty
    EXPECT_EQ(second.Size(), 0u);
}

TEST_F(MemoryFileSystemTest, MoveCarriesAFolderAndRefusesWhileAFileInsideIsWritten)
{
    FileEntryData("mem:/src").CreateDir();
    ASSERT_TRUE(WriteFile("mem:/src/Data.bin", "payload"));
    FileEntryData("mem:/src/deep").CreateDir();
    ASSERT_TRUE(WriteFile("mem:/src/deep/x", "x"));

    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/src/deep/x", kFileReadWrite));
    FileEntryData from("mem:/src");
    FileEntryData to("mem:/dst");
    // One open writer deep in the tree blocks the move of the whole folder. The two checks that
    // follow show that nothing is moved in part: the target does not exist and Data.bin is still
    // at its old path.
    EXPECT_FALSE(m_Memory.Move(from, to));
    EXPECT_FALSE(to.Exists());
    EXPECT_TRUE(FileEntryData("mem:/src/Data.bin").Exists());
    EXPECT_TRUE(writer.Close());

    // The target lies inside the folder being moved, so the move would put the folder beneath
    // itself. It is refused although no writer is open any more.
    FileEntryData inside("mem:/src/deep/y");
    EXPECT_FALSE(m_Memory.Move(from, inside));
    EXPECT_TRUE(m_Memory.Move(from, to));
    EXPECT_FALSE(from.Exists());
    EXPECT_EQ(ReadFile("mem:/dst/data.bin"), "payload");
    EXPECT_EQ(ReadFile("mem:/dst/deep/x"), "x");
    // Moved nodes keep their own spelling under the new folder: "Data.bin" is listed with its
    // capital although it was just read as "data.bin".
    EXPECT_EQ(List("mem:/dst", true), (std::vector<std::string>{"mem:/dst/Data.bin", "mem:/dst/deep/", "mem:/dst/deep/x"}));
    FileEntryData gone("mem:/src");
    EXPECT_FALSE(m_Memory.Move(gone, to));
}

TEST_F(MemoryFileSystemTest, EnumerateFiltersWithoutHiddenNames)
{
    FileEntryData("mem:/e").CreateDir();
    FileEntryData("mem:/e/sub").CreateDir();
    ASSERT_TRUE(WriteFile("mem:/e/.dot", "1"));
    ASSERT_TRUE(WriteFile("mem:/e/file.tmp", "1"));
    ASSERT_TRUE(WriteFile("mem:/e/sub/inner", "1"));
    // Directly inside are sub, .dot and file.tmp, which makes 3. The recursive listing adds
    // sub/inner and so gives 4.
    EXPECT_EQ(List("mem:/e", false).size(), 3u);
    EXPECT_EQ(List("mem:/e", true).size(), 4u);
    EXPECT_EQ(List("mem:/e", true, kEnumSkipFiles), (std::vector<std::string>{"mem:/e/sub/"}));
    EXPECT_EQ(List("mem:/e", false, kEnumSkipDirectories).size(), 2u);
    // The two flags add up: .dot falls to the special-name filter and file.tmp to the
    // temporary-file filter, which leaves only the folder.
    EXPECT_EQ(List("mem:/e", false, kEnumSkipSpecialNames | kEnumSkipTemporaryFiles), (std::vector<std::string>{"mem:/e/sub/"}));
    EXPECT_EQ(List("mem:/none", false), (std::vector<std::string>{"<failed>"}));
}

TEST_F(MemoryFileSystemTest, AttributesAndParents)
{
    // Writing a file does not need its parent folder to exist, and does not create one either,
    // which the parent checks below depend on.
    ASSERT_TRUE(WriteFile("mem:/p/q", "1"));
    FileEntryData file("mem:/p/q");
    EXPECT_TRUE(file.SetAttributes(10, 14));
    EXPECT_TRUE(m_Memory.HasAttribute4(file));
    EXPECT_TRUE(file.SetAttributes(4, 0));
    EXPECT_FALSE(m_Memory.HasAttribute4(file));
    EXPECT_FALSE(FileEntryData("mem:/none").SetAttributes(1, 1));
    core::string parent;
    EXPECT_FALSE(m_Memory.ParentDirectory("mem:/p/q", parent)); // "p" was never created as a folder
    FileEntryData("mem:/p").CreateDir();
    EXPECT_TRUE(m_Memory.ParentDirectory("mem:/p/q", parent));
    EXPECT_EQ(parent, "mem:/p");
    EXPECT_STREQ(m_Memory.LastPathComponent("mem:/p/q"), "q");
}
}
