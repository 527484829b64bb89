// The vendor identifier: made once from the random source, kept in the
// library folder readable by the user alone, and read back afterwards.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include "Platform/Device/DeviceUniqueIdentifier.h"
#include "Platform/Device/PlatformPaths.h"

namespace
{
class VendorIdentifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarn-vendor-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        // Neither of the two folders exists yet, so the first call has to create the whole path.
        m_Folder = m_Root + "/library/quarn3d";
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }
    // Returns the file byte for byte, so a trailing newline would show up in a comparison. A
    // missing file gives an empty text.
    std::string Kept() const
    {
        std::ifstream file(m_Folder + "/vendor-id");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::string m_Root;
    std::string m_Folder;
};

TEST_F(VendorIdentifierTest, MadeOnceAsAVersionFourUuidAndKeptPrivately)
{
    char first[kVendorIdentifierLength + 1];
    ASSERT_TRUE(LoadOrCreateVendorIdentifier(m_Folder.c_str(), first));
    const std::string text = first;
    ASSERT_TRUE(IsVendorIdentifierText(first, static_cast<unsigned>(text.size()))) << text;
    // Groups of 8 and 4 digits with their hyphens take 14 characters, so index 14 opens the third
    // group; index 19 opens the fourth.
    EXPECT_EQ(text[14], '4');                                 // version 4
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos); // variant 1
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);       // upper case
    EXPECT_EQ(Kept(), text);
    struct stat info;
    ASSERT_EQ(stat((m_Folder + "/vendor-id").c_str(), &info), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    char second[kVendorIdentifierLength + 1];
    ASSERT_TRUE(LoadOrCreateVendorIdentifier(m_Folder.c_str(), second));
    // The same text again shows that the second call read the file and drew no new identifier.
    EXPECT_EQ(std::string(second), text);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_Folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(VendorIdentifierTest, AMalformedFileIsReplacedAndNoFolderStillGivesOne)
{
    std::filesystem::create_directories(m_Folder);
    // In order: empty, plain text, one digit short at 35 characters, and the right length with an
    // "x" where a hyphen belongs.
    for (const char* stored : {"", "not an identifier", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8xC36C-495A-93FC-0C247A3E6E5F"})
    {
        std::ofstream(m_Folder + "/vendor-id") << stored;
        char identifier[kVendorIdentifierLength + 1];
        ASSERT_TRUE(LoadOrCreateVendorIdentifier(m_Folder.c_str(), identifier)) << stored;
        EXPECT_NE(std::string(identifier), stored);
        EXPECT_EQ(Kept(), identifier);
    }
    // A kept one with a newline, in either case, is read as it stands.
    std::ofstream(m_Folder + "/vendor-id") << "e621e1f8-c36c-495a-93fc-0c247a3e6e5f\n";
    char identifier[kVendorIdentifierLength + 1];
    ASSERT_TRUE(LoadOrCreateVendorIdentifier(m_Folder.c_str(), identifier));
    // The newline is dropped but the lower case stays. New identifiers are upper case, so this one
    // cannot have been made afresh.
    EXPECT_STREQ(identifier, "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");

    char unkept[kVendorIdentifierLength + 1];
    // False means "not kept", not "no identifier": the buffer is filled all the same.
    EXPECT_FALSE(LoadOrCreateVendorIdentifier(nullptr, unkept));
    EXPECT_TRUE(IsVendorIdentifierText(unkept, kVendorIdentifierLength));
}

TEST(VendorIdentifier, TheProcessIdentifierIsTheLibraryFoldersOne)
{
    const char* identifier = GetDeviceUniqueIdentifier();
    ASSERT_NE(identifier, nullptr);
    EXPECT_TRUE(IsVendorIdentifierText(identifier, kVendorIdentifierLength));
    // The same address each time, so callers may keep the pointer.
    EXPECT_EQ(GetDeviceUniqueIdentifier(), identifier);
    ASSERT_NE(PlatformLibraryPath(), nullptr);
    // This reads the real library folder of the user who runs the test, not a temporary one.
    std::ifstream file(std::string(PlatformLibraryPath()) + "/vendor-id");
    std::string kept;
    // Reading with >> stops at white space, so a newline after the identifier would not matter
    // here.
    file >> kept;
    EXPECT_EQ(kept, identifier);
}
} // namespace
