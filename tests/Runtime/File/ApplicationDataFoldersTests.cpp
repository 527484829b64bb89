/*
 * Checks that the persistent data and temporary cache folders follow the environment variables,
 * are made on demand, and come back as empty strings when they cannot be had. Each test changes
 * the variables, calls ResetPlatformPathsForTests so that the new values are read, and only then
 * asks for the paths. The variables belong to the whole process, so the fixture saves them before
 * each test and restores them after it.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/File/ApplicationDataFolders.h"

namespace
{
namespace fs = std::filesystem;

// Points HOME, XDG_DATA_HOME and XDG_CACHE_HOME into a fresh temporary folder
// and puts the caller's values back afterwards.
class ApplicationDataFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the ASSERT below: TearDown runs even when SetUp fails, and without these
        // values it would unset the caller's variables.
        m_SavedHome = Saved("HOME");
        m_SavedCache = Saved("XDG_CACHE_HOME");
        m_SavedData = Saved("XDG_DATA_HOME");
        char pattern[] = "/tmp/quarn-appdata-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }

    void TearDown() override
    {
        Restore("HOME", m_SavedHome);
        Restore("XDG_CACHE_HOME", m_SavedCache);
        Restore("XDG_DATA_HOME", m_SavedData);
        // Comes after the restores, so that later tests do not get paths inside the folder deleted
        // next.
        ResetPlatformPathsForTests();
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

    static std::optional<std::string> Saved(const char* name)
    {
        const char* value = getenv(name);
        // The text is copied because a later setenv may invalidate getenv's pointer; nullopt means
        // unset, which Restore keeps apart from set but empty.
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    static void Restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

    fs::path m_Root;
    std::optional<std::string> m_SavedHome;
    std::optional<std::string> m_SavedCache;
    std::optional<std::string> m_SavedData;
};

TEST_F(ApplicationDataFolders, ComeFromThePlatformAndAreCreatedWithParents)
{
    const fs::path home = m_Root / "home" / "player";
    const fs::path cache = m_Root / "cache" / "deep";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    // With no data variable the path falls back to .local/share below HOME.
    unsetenv("XDG_DATA_HOME");
    ResetPlatformPathsForTests();

    // The application's Documents in its library folder, never the user's.
    const core::string documents = GetPersistentDataPathApplicationSpecific();
    EXPECT_EQ((home / ".local" / "share" / "quarn3d" / "Documents").string(), documents.c_str());
    EXPECT_TRUE(fs::is_directory(documents.c_str()));
    const core::string caches = GetTemporaryCachePathApplicationSpecific();
    EXPECT_EQ((cache / "quarn3d").string(), caches.c_str());
    EXPECT_TRUE(fs::is_directory(caches.c_str()));
    // Existing folders are returned as they are.
    EXPECT_STREQ(documents.c_str(), GetPersistentDataPathApplicationSpecific().c_str());
}

TEST_F(ApplicationDataFolders, EmptyWhenUnavailableOrBlocked)
{
    unsetenv("HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_DATA_HOME");
    ResetPlatformPathsForTests();
    EXPECT_TRUE(GetPersistentDataPathApplicationSpecific().empty());
    EXPECT_TRUE(GetTemporaryCachePathApplicationSpecific().empty());

    // A file where a parent folder must go.
    std::ofstream(m_Root / "file") << "x";
    // HOME is now a regular file and the cache path lies below it, so neither folder can be
    // created.
    setenv("HOME", (m_Root / "file").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_Root / "file" / "cache").c_str(), 1);
    ResetPlatformPathsForTests();
    EXPECT_TRUE(GetPersistentDataPathApplicationSpecific().empty());
    EXPECT_TRUE(GetTemporaryCachePathApplicationSpecific().empty());
}
}
