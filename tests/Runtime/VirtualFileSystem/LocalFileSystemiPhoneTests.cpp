// The backup mark follows the attribute bits 1 and 8 of a change.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"

namespace
{
// The recorder is a plain function pointer and cannot capture, so it reports through this global,
// which is emptied before each case.
std::vector<std::string> gBackupMarksAsked;

bool RecordBackupMark(const char* path, bool exclude)
{
    gBackupMarksAsked.push_back(std::string(exclude ? "exclude " : "include ") + path);
    return true;
}

TEST(LocalFileSystemiPhoneTest, TheBackupMarkFollowsTheAttributeBits)
{
    struct Case
    {
        uint32_t mask, values;
        const char* asked; // null: nothing asked
    };
    // The mask picks the bits that change and the values give their new state. Bit value 1 can
    // only exclude, while 8 works both ways.
    const Case cases[] = {
        {1, 1, "exclude /kept/save.dat"},
        {1, 0, nullptr}, // clearing bit 0 alone leaves the mark
        {8, 0, "include /kept/save.dat"},
        {8, 8, "exclude /kept/save.dat"},
        {2, 1, nullptr}, // neither bit in the mask
    };
    SetBackupExclusionRecorderForTests(&RecordBackupMark);
    LocalFileSystemiPhone files;
    for (const Case& change : cases)
    {
        gBackupMarksAsked.clear();
        FileEntryData entry("/kept/save.dat");
        EXPECT_TRUE(files.SetAttributes(entry, change.mask, change.values)) << change.mask << " " << change.values;
        // Comparing the whole list also catches a mark asked for twice.
        EXPECT_EQ(gBackupMarksAsked, change.asked ? std::vector<std::string>{change.asked} : std::vector<std::string>{})
            << change.mask << " " << change.values;
    }
    // The recorder is shared by the process, so it is removed before other tests run.
    SetBackupExclusionRecorderForTests(nullptr);
}
} // namespace
