#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystemHandler.h"
#include "PlatformDependent/iPhonePlayer/PlatformPaths.h"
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
    for (const char* path : {"res:Sprites/icon", "res:/Sprites/icon", "res:///Sprites/icon", "res:alias"})
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(path, kFileRead)) << path;
        EXPECT_EQ(accessor.Entry().m_Handler, &handler);
        char buffer[32];
        uint64_t bytes = 0;
        EXPECT_TRUE(accessor.Read(sizeof(buffer), buffer, &bytes));
        EXPECT_EQ(std::string(buffer, bytes), "icon-bytes");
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
    EXPECT_EQ(GetFileSystem()->ToLocalPath("res:x"), "res:x");
    FileEntryInfoList out(kMemTest);
    EXPECT_FALSE(GetFileSystem()->Enumerate("res:Sprites", out, false, 0));
    EXPECT_STREQ(handler.GetName(), "AssetCatalog");
    EXPECT_TRUE(GetFileSystem()->UnmountHandler(&handler));
    EXPECT_EQ(GetFileSystem()->FindHandlerForPath("res:Sprites/icon"), GetFileSystem()->GetRoot());
}

TEST_F(AssetCatalogTest, NamesLeadingOutOfTheCatalogAreRefused)
{
    AssetCatalogFileSystemHandler handler("res:", m_Catalog.c_str());
    for (const char* path : {"res:../secret", "res:Sprites/../../secret", "res:escape", "res:Sprites\\icon", "res:", "res:Sprites", "other:x"})
    {
        FileEntryData entry;
        entry.SetPathAndBind(path, &handler);
        EXPECT_FALSE(handler.Exists(entry)) << path;
        FileAccessor accessor;
        EXPECT_FALSE(accessor.Open(entry, kFileRead)) << path;
    }
    EXPECT_TRUE(handler.ResolveAsset("res:Sprites/../Sprites/icon").empty());
}

TEST(PlatformPaths, FoldersFromTheDataFolderAndXdg)
{
    // The run's own folders come back afterwards.
    std::string saved[3];
    const char* const names[3] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    bool present[3];
    for (int i = 0; i < 3; ++i)
    {
        const char* value = getenv(names[i]);
        present[i] = value != nullptr;
        saved[i] = value ? value : "";
    }
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    unsetenv("XDG_CACHE_HOME");
    ResetPlatformPathsForTests();
    EXPECT_STREQ(PlatformLibraryPath(), "/xdg/data/quarn3d");
    EXPECT_STREQ(PlatformCachesPath(), "/home/player/.cache/quarn3d");
    // The application's own Documents, never the user's.
    EXPECT_STREQ(PlatformDocumentsPath(), "/xdg/data/quarn3d/Documents");
    setenv("XDG_CACHE_HOME", "/changed", 1);
    EXPECT_STREQ(PlatformCachesPath(), "/home/player/.cache/quarn3d"); // kept
    ASSERT_NE(PlatformBundlePath(), nullptr);
    EXPECT_EQ(PlatformBundlePath()[0], '/');
    EXPECT_TRUE(SetExcludedFromBackup("/no/such/path", true));
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", "/home/player", 1);
    ResetPlatformPathsForTests();
    EXPECT_STREQ(PlatformDocumentsPath(), "/home/player/.local/share/quarn3d/Documents");
    unsetenv("HOME");
    ResetPlatformPathsForTests();
    EXPECT_EQ(PlatformLibraryPath(), nullptr);
    EXPECT_EQ(PlatformDocumentsPath(), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        if (present[i])
            setenv(names[i], saved[i].c_str(), 1);
    }
    ResetPlatformPathsForTests();
}
}
