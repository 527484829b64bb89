/*
 * Covers a read-only handler that serves the files of a catalog folder under a path prefix, and
 * the platform folders worked out from the environment. The fixture builds a temporary catalog
 * with one real file, a link to it and a link leading outside. Tests either mount the handler and
 * go through file accessors, or bind entries to it and call it directly. A mounted handler is a
 * local, so it must be unmounted before its test ends. The folder paths are remembered, so an
 * environment change shows only after a reset.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystemHandler.h"
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/Utilities/dynamic_block_array.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
class AssetCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarn-catalog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Catalog = m_Root + "/AssetCatalog";
        std::filesystem::create_directories(m_Catalog + "/Sprites");
        std::ofstream(m_Catalog + "/Sprites/icon") << "icon-bytes";
        std::ofstream(m_Root + "/secret") << "outside";
        // This link has an ordinary name inside the catalog but a target outside it, so only
        // following the link reveals the escape. The alias below stays inside and is served.
        symlink((m_Root + "/secret").c_str(), (m_Catalog + "/escape").c_str());
        symlink((m_Catalog + "/Sprites/icon").c_str(), (m_Catalog + "/alias").c_str());
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    std::string m_Root;
    std::string m_Catalog;
};

TEST_F(AssetCatalogTest, ServesCatalogFilesReadOnlyUnderItsPrefix)
{
    AssetCatalogFileSystemHandler handler("res:", m_Catalog.c_str());
    ASSERT_TRUE(GetFileSystem()->MountHandler(&handler));
    // Slashes after the prefix are skipped, so none, one or three of them name the same file.
    for (const char* path : {"res:Sprites/icon", "res:/Sprites/icon", "res:///Sprites/icon", "res:alias"})
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(path, kFileRead)) << path;
        EXPECT_EQ(accessor.Entry().m_Handler, &handler);
        char buffer[32];
        uint64_t bytes = 0;
        EXPECT_TRUE(accessor.Read(sizeof(buffer), buffer, &bytes));
        EXPECT_EQ(std::string(buffer, bytes), "icon-bytes");
        // Five back from the end of the 10 bytes is position 5.
        EXPECT_TRUE(accessor.Seek(-5, kSeekEnd));
        EXPECT_EQ(accessor.Position(), 5u);
        EXPECT_FALSE(accessor.Write(1, "x", &bytes));
    }
    FileAccessor writer;
    EXPECT_FALSE(writer.Open("res:Sprites/icon", kFileWrite));
    EXPECT_FALSE(writer.Open("res:Sprites/icon", kFileReadWrite));

    FileEntryData entry("res:Sprites/icon");
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(entry.Size(), 10u);
    EXPECT_FALSE(entry.IsDir());
    EXPECT_FALSE(entry.CreateDir());
    EXPECT_FALSE(entry.Delete(false));
    EXPECT_TRUE(GetFileSystem()->IsAbsolute("res:x"));
    // A path with the prefix is already absolute, so it comes back unchanged and is not joined to
    // a folder.
    EXPECT_EQ(GetFileSystem()->ToLocalPath("res:x"), "res:x");
    FileEntryInfoList out(kMemTest);
    EXPECT_FALSE(GetFileSystem()->Enumerate("res:Sprites", out, false, 0));
    EXPECT_STREQ(handler.GetName(), "AssetCatalog");
    EXPECT_TRUE(GetFileSystem()->UnmountHandler(&handler));
    // Once unmounted, the prefix means nothing special and the path falls to the root handler.
    EXPECT_EQ(GetFileSystem()->FindHandlerForPath("res:Sprites/icon"), GetFileSystem()->GetRoot());
}

TEST_F(AssetCatalogTest, ReadsAndSeeksStayWithinTheAssetsLength)
{
    AssetCatalogFileSystemHandler handler("res:", m_Catalog.c_str());
    ASSERT_TRUE(GetFileSystem()->MountHandler(&handler));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open("res:Sprites/icon", kFileRead)); // "icon-bytes", 10 bytes
    char buffer[16] = {};
    uint64_t bytes = 99;
    // Only 10 - 8 = 2 of the five bytes asked for exist. A short read still succeeds, and the byte
    // count tells how much arrived.
    EXPECT_TRUE(accessor.ReadAt(8, 5, buffer, &bytes));
    EXPECT_EQ(std::string(buffer, bytes), "es");
    EXPECT_EQ(accessor.Position(), 10u);
    // Reading past the end succeeds with no bytes and still moves the position to 12, whereas a
    // seek past the end is refused.
    EXPECT_TRUE(accessor.ReadAt(12, 4, buffer, &bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(accessor.Position(), 12u);

    struct SeekCase
    {
        int64_t offset;
        int32_t origin;
        bool succeeds;
        uint64_t position; // afterwards
    };
    // The rows build on each other, so their order matters. From 10, -3 gives 7; from there -8
    // would give -1, so it is refused and the position stays 7. The last successful seek returns
    // to 0, where the sequential reads below begin.
    const SeekCase seeks[] = {
        {0, kSeekEnd, true, 10},     {11, kSeekEnd, false, 10},   {1, kSeekCurrent, false, 10},
        {-3, kSeekCurrent, true, 7}, {-8, kSeekCurrent, false, 7}, {-1, kSeekBegin, false, 7},
        {10, kSeekBegin, true, 10},  {-10, kSeekEnd, true, 0},     {2, 7, false, 0}, // unknown origin
    };
    for (const SeekCase& seek : seeks)
    {
        EXPECT_EQ(accessor.Seek(seek.offset, seek.origin), seek.succeeds) << seek.offset << " from " << seek.origin;
        EXPECT_EQ(accessor.Position(), seek.position) << seek.offset << " from " << seek.origin;
    }

    // Sequential reads continue where the last one ended and end with an empty read.
    EXPECT_TRUE(accessor.Read(4, buffer, &bytes));
    EXPECT_EQ(std::string(buffer, bytes), "icon");
    EXPECT_TRUE(accessor.Read(sizeof(buffer), buffer, &bytes));
    EXPECT_EQ(std::string(buffer, bytes), "-bytes");
    EXPECT_TRUE(accessor.Read(1, buffer, &bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(accessor.Entry().Size(), 10u);

    // A file that shrinks beneath an open asset ends reads short, never past its data.
    std::filesystem::resize_file(m_Catalog + "/Sprites/icon", 4);
    // The asset was opened with 10 bytes but the file now holds only "icon", so reading from 2
    // gives two bytes and stops at 4.
    EXPECT_TRUE(accessor.ReadAt(2, 8, buffer, &bytes));
    EXPECT_EQ(std::string(buffer, bytes), "on");
    EXPECT_EQ(accessor.Position(), 4u);
    EXPECT_TRUE(accessor.Close());
    EXPECT_TRUE(GetFileSystem()->UnmountHandler(&handler));
}

TEST_F(AssetCatalogTest, OffersNoPlainFileAndLocksFreely)
{
    AssetCatalogFileSystemHandler handler("res:", m_Catalog.c_str());
    FileEntryData entry;
    // The handler is not mounted here; the entry is tied to it directly.
    entry.SetPathAndBind("res:Sprites/icon", &handler);
    core::string file(kMemTest);
    uint64_t offset = 7;
    EXPECT_FALSE(handler.GetPhysicalLocation(entry, file, &offset, nullptr));
    EXPECT_EQ(entry.Error(), kFileErrorNotSupported);
    EXPECT_TRUE(file.empty());
    // A refused request leaves the caller's file and offset as they were.
    EXPECT_EQ(offset, 7u);
    // Cleared so that the next check can only be met by a newly set error.
    entry.m_Error = kFileErrorNone;
    EXPECT_FALSE(handler.IsAvailable(entry, false));
    EXPECT_EQ(entry.Error(), kFileErrorNotSupported);
    EXPECT_TRUE(handler.Lock(entry, 0));
    EXPECT_TRUE(entry.Lock(1, nullptr));

    // Without an open record there is nothing to close, read or seek.
    EXPECT_FALSE(handler.Close(entry));
    char buffer[4];
    uint64_t bytes = 5;
    EXPECT_FALSE(handler.Read(entry, sizeof(buffer), buffer, &bytes));
    // The count starts at 5 to show that a failed read sets it to zero.
    EXPECT_EQ(bytes, 0u);
    EXPECT_FALSE(handler.Seek(entry, 0, kSeekBegin));
    EXPECT_EQ(handler.Position(entry), 0u);

    FileEntryData missing;
    missing.SetPathAndBind("res:Sprites/none", &handler);
    EXPECT_FALSE(handler.Exists(missing));
    EXPECT_EQ(handler.Size(missing), 0u);
    EXPECT_FALSE(handler.Open(missing, kFileRead, 0));
    EXPECT_FALSE(handler.Open(entry, kFileAppend, 0));
    // The prefix is matched with its case. The bare prefix belongs to the handler too, although it
    // names no asset that can be opened.
    EXPECT_FALSE(handler.Handles("RES:Sprites/icon"));
    EXPECT_TRUE(handler.Handles("res:"));
}

TEST_F(AssetCatalogTest, NamesLeadingOutOfTheCatalogAreRefused)
{
    AssetCatalogFileSystemHandler handler("res:", m_Catalog.c_str());
    // The cases are one step up, two steps up from a subfolder, a link leading out, a backslash,
    // an empty name, a folder and a foreign prefix.
    for (const char* path : {"res:../secret", "res:Sprites/../../secret", "res:escape", "res:Sprites\\icon", "res:", "res:Sprites", "other:x"})
    {
        FileEntryData entry;
        entry.SetPathAndBind(path, &handler);
        EXPECT_FALSE(handler.Exists(entry)) << path;
        FileAccessor accessor;
        EXPECT_FALSE(accessor.Open(entry, kFileRead)) << path;
    }
    // This path would end up back inside the catalog, but stepping up is refused all the same.
    EXPECT_TRUE(handler.ResolveAsset("res:Sprites/../Sprites/icon").empty());
}

TEST(PlatformPaths, FoldersFromTheDataFolderAndXdgOrInTheRunsOwnLibraryFolder)
{
    // The run's own folders come back afterwards.
    std::string saved[3];
    const char* const names[3] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    bool present[3];
    for (int i = 0; i < 3; ++i)
    {
        const char* value = getenv(names[i]);
        // An unset variable is told apart from one set to an empty string, because only a set one
        // is put back at the end.
        present[i] = value != nullptr;
        saved[i] = value ? value : "";
    }
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    unsetenv("XDG_CACHE_HOME");
    ResetPlatformPathsForTests();
    // XDG_DATA_HOME wins over HOME for the library, while the caches fall back to HOME because
    // their own variable is unset.
    EXPECT_STREQ(PlatformLibraryPath(), "/xdg/data/quarn3d");
    EXPECT_STREQ(PlatformCachesPath(), "/home/player/.cache/quarn3d");
    // The application's own Documents, never the user's.
    EXPECT_STREQ(PlatformDocumentsPath(), "/xdg/data/quarn3d/Documents");
    setenv("XDG_CACHE_HOME", "/changed", 1);
    EXPECT_STREQ(PlatformCachesPath(), "/home/player/.cache/quarn3d"); // kept
    ASSERT_NE(PlatformBundlePath(), nullptr);
    EXPECT_EQ(PlatformBundlePath()[0], '/');
    // Succeeds even for a path that does not exist.
    EXPECT_TRUE(SetExcludedFromBackup("/no/such/path", true));
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", "/home/player", 1);
    ResetPlatformPathsForTests();
    EXPECT_STREQ(PlatformDocumentsPath(), "/home/player/.local/share/quarn3d/Documents");
    unsetenv("HOME");
    ResetPlatformPathsForTests();
    // With neither HOME nor the XDG variables there is nothing to build a path from, so the answer
    // is null and callers have to expect it.
    EXPECT_EQ(PlatformLibraryPath(), nullptr);
    EXPECT_EQ(PlatformDocumentsPath(), nullptr);
    // A run's own library folder holds everything, whatever XDG and HOME say.
    SetPlatformLibraryFolder("/run/library");
    EXPECT_STREQ(PlatformLibraryPath(), "/run/library");
    EXPECT_STREQ(PlatformDocumentsPath(), "/run/library/Documents");
    EXPECT_STREQ(PlatformCachesPath(), "/run/library/Caches");
    // Null removes the run's own folder at once, without a reset, and the environment decides
    // again.
    SetPlatformLibraryFolder(nullptr);
    EXPECT_EQ(PlatformLibraryPath(), nullptr);
    // All three variables are unset by now, so one that was absent at the start needs no step
    // here.
    for (int i = 0; i < 3; ++i)
    {
        if (present[i])
            setenv(names[i], saved[i].c_str(), 1);
    }
    // Drops the paths remembered during this test, so that later ones are worked out from the
    // restored variables.
    ResetPlatformPathsForTests();
}
}
