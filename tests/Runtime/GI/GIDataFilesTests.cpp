// GI data files: names built from the hash, kind and platform; every kind
// read from files on disk, lying headers refused before allocation, and the
// two error lines of a missing and an unparsable file.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "Platform/GI/GIDataObjects.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/Utilities/StringConversion.h"
#include "tests/Support/LogCapture.h"

namespace GIDataFilesTests
{
// The lowest byte of the first word is 0a, and the hash's text starts with it. That pair of digits
// also names the subfolder, and its leading zero has to be kept.
const Hash128 kHash(0x0123456789abcd0aull, 0xfedcba9876543210ull);

// Writes each word with its lowest byte first, then extraBytes bytes of value 7. Words({2}, 32) is
// 02 00 00 00 and 32 sevens, 36 bytes in all.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, size_t extraBytes = 0)
{
    std::vector<uint8_t> out;
    for (uint32_t word : words)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(word >> shift));
    out.resize(out.size() + extraBytes, 7);
    return out;
}

// Gives each test a new folder and puts files in it under the names the readers derive from kHash.
// The folder is kept in both its absolute and its relative form, as the load has to accept either.
class GIDataFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "gi-files-XXXXXX"; // relative: resolved like a scene's relative GI folder
        // mkdtemp writes the name it chose over the X characters, so pattern must be a writable
        // array and is read only after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Relative = pattern;
        m_Folder = std::filesystem::absolute(pattern).string();
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    void WriteFile(const char* extension, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path path = std::filesystem::path(m_Folder) / GetGIHashFileName(kHash, extension).c_str();
        // The file name contains a subfolder, as in "0a/...", which doesn't exist in a new folder.
        std::filesystem::create_directories(path.parent_path());
        // Opening the stream replaces an older file of the same name, so rows with the same
        // extension don't mix. The stream is a temporary and closes at the end of the statement,
        // so the bytes are on disk before a reader opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Writes the six files that LoadSystemGIData needs. The output width of 8 and the chart id of
    // 6 are checked again after the load.
    void WriteAllSystemFiles()
    {
        WriteFile("iws.neo", WriteGIDataObjectBytes(kGIInputWorkspaceVersion, 3, 0, {1, 2, 3}));
        WriteFile("vis", WriteGIVisibilityBytes({9, 9}));
        WriteFile("rsc.neo", WriteGIDataObjectBytes(kGIRadSystemCoreVersion, 8, 4, {}));
        WriteFile("caw", WriteGIDataObjectBytes(kGIMaterialDataVersion, 1, 0, {5}));
        WriteFile("rgb", WriteGIRGBXTextureBytes(1, 1, {1, 2, 3, 4}));
        WriteFile("ecm", Words({1, 1, 6}));
    }
    core::string Folder() const { return core::string(m_Folder.c_str()); }

    std::string m_Folder;
    std::string m_Relative;
};

TEST(GIDataFileNames, FollowHashKindAndPlatform)
{
    EXPECT_EQ(Hash128ToString(kHash).substr(0, 2), "0a");
    EXPECT_EQ(GetGIHashFileName(kHash, "iws.neo"), "0a/" + Hash128ToString(kHash) + ".iws.neo");
    EXPECT_EQ(GetGIHashFileName(kHash, "vis"), "0a/" + Hash128ToString(kHash) + ".vis");
    // Index 5 and index -1 both give "neo", so the read cases below can pass either one for a file
    // ending in .neo.
    const std::pair<int32_t, const char*> tags[] = {{0, "ref"}, {1, "sse"}, {2, "nil"}, {3, "nil"}, {4, "nil"},
                                                    {5, "neo"}, {6, "nil"}, {99, "nil"}, {-1, "neo"}};
    for (const auto& [index, tag] : tags)
        EXPECT_STREQ(GetGIPlatformTag(index), tag) << index;
}

TEST_F(GIDataFiles, ReadEveryKindAndRefuseMalformedOnes)
{
    struct Case
    {
        const char* name;
        const char* extension;
        std::vector<uint8_t> bytes;
        bool readable;
    };
    const std::vector<uint8_t> payload = {1, 2, 3, 4};
    // Sizes in a header are checked against the bytes that follow. A position takes 16 bytes, so a
    // count of 3 with 16 bytes is refused. A 4 x 4 mask needs 64 bytes of ids and has 60. 65536 x
    // 65536 is 2 to the 32nd, which wraps to 0 in 32 bits and would pass for an empty mask. Two
    // sides of -1 multiply to 1, so the sign of each side has to be checked, not the product's.
    const Case cases[] = {
        {"positions, count 0", "pos", Words({0}), true},
        {"positions, two", "pos", Words({2}, 32), true},
        {"positions, count beyond the file", "pos", Words({3}, 16), false},
        {"positions, huge count", "pos", Words({0xffffffffu}), false},
        {"chart mask 0 x 0", "ecm", Words({0, 0}), true},
        {"chart mask 0 x 5", "ecm", Words({0, 5}), true},
        {"chart mask 2 x 1", "ecm", Words({2, 1, 4, 4}), true},
        {"chart mask, negative width", "ecm", Words({0xffffffffu, 0xffffffffu}), false},
        {"chart mask, product overflows 32 bits", "ecm", Words({65536, 65536}, 16), false},
        {"chart mask, ids beyond the file", "ecm", Words({4, 4}, 60), false},
        {"visibility", "vis", WriteGIVisibilityBytes(payload), true},
        {"visibility, lying length", "vis", Words({1000}, 4), false},
        {"rgbx texture", "rgb", WriteGIRGBXTextureBytes(1, 1, payload), true},
        {"rgbx texture, negative height", "rgb", Words({1, 0x80000000u}), false},
        {"rgbx texture, short pixels", "rgb", WriteGIRGBXTextureBytes(2, 2, payload), false},
        {"workspace", "iws.neo", WriteGIDataObjectBytes(kGIInputWorkspaceVersion, 4, 0, payload), true},
        {"workspace, wrong magic", "iws.neo", WriteGIDataObjectBytes(kGIInputWorkspaceVersion, 4, 0, payload, 0x12345678), false},
        {"workspace, core version", "iws.neo", WriteGIDataObjectBytes(kGIRadSystemCoreVersion, 4, 0, payload), false},
        {"workspace, envelope only", "iws.neo", Words({kGIDataMagic, kGIInputWorkspaceVersion}), false},
        {"workspace, lying payload length", "iws.neo", Words({kGIDataMagic, kGIInputWorkspaceVersion, 0, 0, 100}, 4), false},
        {"system core", "rsc.neo", WriteGIDataObjectBytes(kGIRadSystemCoreVersion, 16, 8, payload), true},
        {"system core, negative size", "rsc.neo", WriteGIDataObjectBytes(kGIRadSystemCoreVersion, -16, 8, payload), false},
        {"material data", "caw", WriteGIDataObjectBytes(kGIMaterialDataVersion, 2, 0, payload), true},
        {"material data, version 13", "caw", WriteGIDataObjectBytes(13, 2, 0, payload), false},
        {"probe set core", "rpc.neo", WriteGIDataObjectBytes(kGIRadProbeSetCoreVersion, 9, 0, payload), true},
        {"probe set core, empty file", "rpc.neo", {}, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        WriteFile(test.extension, test.bytes);
        // Starts after the file is written and anew for each row, so it counts the messages of one
        // read.
        ScopedLogCapture capture;
        bool read = false;
        // The extension selects the reader, so a new kind needs a branch here; anything unknown is
        // read as a probe set core.
        const std::string kind = test.extension;
        if (kind == "pos")
        {
            ProbeSetPositions* out = nullptr;
            read = ReadProbeSetPositionsFile(out, Folder(), kHash, 0);
            if (read)
            {
                // The division drops the 4 bytes of the count: 36 / 16 is 2, and 4 / 16 is 0.
                EXPECT_EQ(out->positions.size(), test.bytes.size() / 16);
            }
            // Also reached after a refused read, when out may still be null.
            ProbeSetPositions::Release(out);
        }
        else if (kind == "ecm")
        {
            ChartMask* out = nullptr;
            read = ReadChartMaskFile(out, Folder(), kHash, 0);
            if (read)
            {
                // A mask with a zero side, such as 0 x 5, is valid but has no id array, so users
                // must check the size before they touch data.
                EXPECT_EQ(out->data == nullptr, out->width * out->height == 0);
            }
            ChartMask::Destroy(out);
        }
        else if (kind == "vis")
        {
            GIVisibilityData* out = nullptr;
            read = ReadVisibilityDataFile(out, Folder(), kHash, 0);
            if (read)
            {
                // The visibility bytes must start at a 16-byte boundary in memory.
                EXPECT_EQ(reinterpret_cast<uintptr_t>(out->bytes.data()) % 16, 0u);
            }
            ReleaseGIVisibilityData(out);
        }
        else if (kind == "rgb")
        {
            GIRGBXTexture* out = nullptr;
            read = ReadRGBXTextureFile(out, Folder(), kHash, 0);
            ReleaseGIRGBXTexture(out);
        }
        else
        {
            // The remaining kinds share the base type GIDataObject, so the payload check and the
            // release are written once, after the branches.
            GIDataObject* object = nullptr;
            if (kind == "iws.neo")
            {
                GIInputWorkspace* out = nullptr;
                read = ReadInputWorkspaceFile(out, Folder(), kHash, -1, 0);
                object = out;
            }
            else if (kind == "rsc.neo")
            {
                GIRadSystemCore* out = nullptr;
                read = ReadRadSystemCoreFile(out, Folder(), kHash, 5, 0);
                object = out;
            }
            else if (kind == "caw")
            {
                GIMaterialData* out = nullptr;
                read = ReadMaterialDataFile(out, Folder(), kHash, 0);
                object = out;
            }
            else
            {
                GIRadProbeSetCore* out = nullptr;
                read = ReadRadProbeSetCoreFile(out, Folder(), kHash, -1, 0);
                object = out;
            }
            // A refused read must not hand out a half-built object.
            EXPECT_EQ(object != nullptr, read);
            if (read)
            {
                EXPECT_EQ(object->payload.size(), payload.size());
            }
            ReleaseGIDataObject(object);
        }
        EXPECT_EQ(read, test.readable);
        const std::string failure = "Failed reading from: '" + std::string(GetGIHashFileName(kHash, test.extension).c_str()) + "'.\n";
        // A good file logs nothing and a malformed one exactly one line. This is an ASSERT because
        // Entry(0) below needs that line to exist.
        ASSERT_EQ(capture.Count(), test.readable ? 0u : 1u);
        if (!test.readable)
        {
            EXPECT_EQ(capture.Entry(0).message, failure);
        }
    }
}

TEST_F(GIDataFiles, MissingFileLogsBothPathsUnlessSilentAndLeavesOutUntouched)
{
    // An address that is compared but never dereferenced. If the reader wrote to out, even a null,
    // the last check would fail.
    ChartMask* const marker = reinterpret_cast<ChartMask*>(uintptr_t(16));
    ChartMask* out = marker;
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(ReadChartMaskFile(out, Folder(), kHash, 0));
        ASSERT_EQ(capture.Count(), 1u);
        const std::string relative = GetGIHashFileName(kHash, "ecm").c_str();
        EXPECT_EQ(capture.Entry(0).message, "Failed opening GI file at relative path: '" + relative + "'. Absolute path: '" + m_Folder + "/" + relative + "'.\n");
    }
    {
        ScopedLogCapture capture;
        // The silent flag drops the message but not the failure: the result is still false.
        EXPECT_FALSE(ReadChartMaskFile(out, Folder(), kHash, kGIFileSilent));
        EXPECT_EQ(capture.Count(), 0u);
    }
    EXPECT_EQ(out, marker);
}

TEST_F(GIDataFiles, LoadSystemGIDataNeedsAllSixAndReportsEachMissingOne)
{
    WriteAllSystemFiles();
    // The same files are loaded through the absolute folder and through one relative to the
    // working directory.
    for (const core::string& folder : {Folder(), core::string(m_Relative.c_str())})
    {
        RadiosityData data;
        EXPECT_TRUE(LoadSystemGIData(folder, kHash, data)) << folder.c_str();
        EXPECT_EQ(data.systemCore->GetOutputWidth(), 8);
        EXPECT_EQ(data.chartMask->data[0], 6);
        ReleaseRadiosityData(data);
        // Releasing also clears the pointers, so the struct doesn't keep addresses of freed data.
        EXPECT_EQ(data.inputWorkspace, nullptr);
    }
    std::filesystem::remove(std::filesystem::path(m_Folder) / GetGIHashFileName(kHash, "vis").c_str());
    std::filesystem::remove(std::filesystem::path(m_Folder) / GetGIHashFileName(kHash, "caw").c_str());
    ScopedLogCapture capture;
    RadiosityData data;
    EXPECT_FALSE(LoadSystemGIData(Folder(), kHash, data));
    // One line for each missing file: the load goes on after the first failure instead of stopping
    // there.
    EXPECT_EQ(capture.Count(), 2u);
    // A failed load keeps the parts that it could read, so the caller has to release data in that
    // case too.
    EXPECT_NE(data.chartMask, nullptr);
    ReleaseRadiosityData(data);
}
}
