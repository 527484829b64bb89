// The per-platform program table of a stored shader: which slice the device
// gets, and that a damaged slice or entry table leaves no programs behind
// with one error instead of reading past the bytes.
#include <gtest/gtest.h>
#include <lz4.h>
#include <cstring>
#include <functional>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderProgramBlob.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// An unpacked blob: the entry table, then the entries one after another.
dynamic_array<uint8_t> MakeProgramBlobBytes(const std::vector<std::string>& entries)
{
    // The table is a 32-bit count followed by an offset and a size for each entry, with offsets
    // counted from the start of the blob. For "abcdefgh" and "ijkl" it ends at 4 + 8 · 2 = 20, so
    // the entries are (20, 8) and (28, 4) and the blob is 32 bytes long. The damage tests below
    // rely on these positions.
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    auto put = [&blob](uint32_t value) {
        // The old size is taken before the resize, and data() is read after it because growing may
        // move the buffer.
        const size_t at = blob.size();
        blob.resize(at + 4);
        std::memcpy(blob.data() + at, &value, 4);
    };
    put(static_cast<uint32_t>(entries.size()));
    uint32_t offset = static_cast<uint32_t>(4 + 8 * entries.size());
    for (const std::string& entry : entries)
    {
        put(offset);
        put(static_cast<uint32_t>(entry.size()));
        offset += static_cast<uint32_t>(entry.size());
    }
    for (const std::string& entry : entries)
    {
        const size_t at = blob.size();
        blob.resize(at + entry.size());
        std::memcpy(blob.data() + at, entry.data(), entry.size());
    }
    return blob;
}

// Appends one platform's compressed slice to the record.
void AddCompressedPlatform(ShaderPlatformPrograms& programs, uint32_t platform, const dynamic_array<uint8_t>& blob)
{
    // The bound is the largest size LZ4 can need for this input, so compression cannot fail for
    // lack of room.
    const int bound = LZ4_compressBound(static_cast<int>(blob.size()));
    std::vector<char> packed(static_cast<size_t>(bound));
    const int packedSize = LZ4_compress_default(reinterpret_cast<const char*>(blob.data()), packed.data(), static_cast<int>(blob.size()), bound);
    // In a helper, ASSERT leaves only the helper: the calling test runs on with the record
    // unchanged.
    ASSERT_GT(packedSize, 0);
    programs.platforms.push_back(platform);
    // Must be read before the compressed data grows below: its size now is where the new slice
    // starts. The four lists are parallel, so each platform adds one element to each of them.
    programs.offsets.push_back(static_cast<uint32_t>(programs.compressedBlob.size()));
    programs.compressedLengths.push_back(static_cast<uint32_t>(packedSize));
    programs.decompressedLengths.push_back(static_cast<uint32_t>(blob.size()));
    const size_t at = programs.compressedBlob.size();
    programs.compressedBlob.resize(at + static_cast<size_t>(packedSize));
    std::memcpy(programs.compressedBlob.data() + at, packed.data(), static_cast<size_t>(packedSize));
}

void SetU32At(dynamic_array<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Overwrites in place without growing, so at + 4 must lie within the buffer. memcpy also
    // allows positions that are not aligned.
    std::memcpy(bytes.data() + at, &value, 4);
}

std::string EntryText(const dynamic_array<uint8_t>& blob, uint32_t index)
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!GetProgramBlobEntry(blob, index, data, size))
        return "<none>";
    return std::string(reinterpret_cast<const char*>(data), size);
}
} // namespace

TEST(ShaderProgramBlob, EachDeviceTypeRunsItsCompilerPlatform)
{
    // Several device types may share a platform: 2 and 18 both run 4. The values -1, 0 and 24 get
    // 21, the same answer as type 4, so a type without a platform of its own still yields a
    // defined one.
    const struct
    {
        int32_t device;
        uint32_t platform;
    } cases[] = {{11, 9}, {8, 5}, {17, 15}, {4, 21}, {2, 4}, {18, 4}, {16, 14}, {21, 18}, {23, 20}, {0, 21}, {-1, 21}, {24, 21}};
    for (const auto& c : cases)
        EXPECT_EQ(GetShaderCompilerPlatform(c.device), c.platform) << "device type " << c.device;
}

TEST(ShaderProgramBlob, TheDeviceGetsItsOwnSliceOrTheFirstWithOneError)
{
    const struct
    {
        const char* what;
        int32_t device;
        std::vector<uint32_t> platforms;
        // This is the position in the platform list, not the platform number: {5, 9, 9} gives 1,
        // the first match. -1 means there is no slice to take.
        int32_t index;
        const char* error;
    } cases[] = {
        {"the null device takes the first slice", 4, {9, 5}, 0, nullptr},
        {"GLES 3 finds platform 9 wherever it is", 11, {5, 9, 9}, 1, nullptr},
        {"a missing platform falls to the first", 11, {5, 15}, 0, "Desired shader compiler platform 9 is not available in shader blob"},
        {"no platforms, no slice", 11, {}, -1, nullptr},
    };
    for (const auto& c : cases)
    {
        // Only the platform numbers are filled in, since choosing a slice needs neither the
        // lengths nor the data.
        ShaderPlatformPrograms programs(kMemTempAlloc);
        for (uint32_t platform : c.platforms)
            programs.platforms.push_back(platform);
        ScopedLogCapture log;
        EXPECT_EQ(SelectShaderPlatformIndex(c.device, programs), c.index) << c.what;
        ASSERT_EQ(log.Count(), c.error ? 1u : 0u) << c.what;
        if (c.error)
        {
            EXPECT_EQ(log.Entry(0).message, c.error);
        }
    }
}

TEST(ShaderProgramBlob, AWholeSliceUnpacksToItsEntries)
{
    ShaderPlatformPrograms programs(kMemTempAlloc);
    // Placed first so that the slice under test starts at a non-zero offset in the compressed
    // data. Unpacking that ignored the offset would give "other platform".
    AddCompressedPlatform(programs, 5, MakeProgramBlobBytes({"other platform"}));
    // The empty middle entry has size 0 and shares its offset with the one after it. The table
    // ends at 28, "vertex code" fills 28 to 38, and both later entries start at 39.
    AddCompressedPlatform(programs, 9, MakeProgramBlobBytes({"vertex code", "", "fragment code"}));
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    ScopedLogCapture log;
    ASSERT_TRUE(UnpackProgramBlob(programs, 1, "Good", blob));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(EntryText(blob, 0), "vertex code");
    EXPECT_EQ(EntryText(blob, 1), "");
    EXPECT_EQ(EntryText(blob, 2), "fragment code");
    EXPECT_EQ(EntryText(blob, 3), "<none>") << "beyond the table";
    blob.clear_dealloc();
    EXPECT_EQ(EntryText(blob, 0), "<none>") << "a released blob holds nothing";
}

TEST(ShaderProgramBlob, ADamagedSliceLeavesNoNewProgramsAndAtMostOneError)
{
    // A slice refused before decompressing leaves the blob held before; one
    // that fails while decompressing leaves none.
    const dynamic_array<uint8_t> good = MakeProgramBlobBytes({"abcdefgh", "ijkl"});
    const struct
    {
        const char* what;
        std::function<void(ShaderPlatformPrograms&)> damage;
        bool logs;
        // Tells which stage refuses the slice: true when the checks before decompression do, false
        // when decompression has already begun to overwrite the blob.
        bool keepsBlob;
    } cases[] = {
        {"an empty compressed slice is silent", [](ShaderPlatformPrograms& p) { p.compressedLengths[0] = 0; }, false, true},
        {"an empty decompressed length is silent", [](ShaderPlatformPrograms& p) { p.decompressedLengths[0] = 0; }, false, true},
        {"lists of different lengths are silent", [](ShaderPlatformPrograms& p) { p.offsets.clear_dealloc(); }, false, true},
        {"an index past the decompressed lengths is silent", [](ShaderPlatformPrograms& p) { p.decompressedLengths.clear_dealloc(); },
         false, true},
        {"a slice running past the compressed data", [](ShaderPlatformPrograms& p) { p.compressedLengths[0] += 1; }, true, true},
        {"an offset far beyond the data", [](ShaderPlatformPrograms& p) { p.offsets[0] = 0xFFFFFFF0u; }, true, true},
        {"a claimed length above 256 MiB", [](ShaderPlatformPrograms& p) { p.decompressedLengths[0] = kMaxProgramBlobSize + 1; }, true,
         true},
        {"a claimed length above what decompresses", [](ShaderPlatformPrograms& p) { p.decompressedLengths[0] += 7; }, true, false},
        {"a claimed length below what decompresses", [](ShaderPlatformPrograms& p) { p.decompressedLengths[0] -= 1; }, true, false},
        {"bytes that are no LZ4 block", [](ShaderPlatformPrograms& p) { std::memset(p.compressedBlob.data(), 0xFF, p.compressedBlob.size()); },
         true, false},
    };
    // The good blob is 32 bytes, so the two wrong claims are 39 and 31: the decompressed size has
    // to match exactly, not just fit. The offset 0xFFFFFFF0 would wrap to a small number in a
    // 32-bit sum with any length of 16 or more, so the range check must not be fooled by that.
    for (const auto& c : cases)
    {
        ShaderPlatformPrograms programs(kMemTempAlloc);
        // Packed anew for each case, so the damage of one does not carry over to the next.
        AddCompressedPlatform(programs, 9, good);
        c.damage(programs);
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        // One marker byte stands for the programs held before: a size of 1 afterwards means they
        // were kept, 0 that they were dropped.
        blob.push_back(1);
        ScopedLogCapture log;
        EXPECT_FALSE(UnpackProgramBlob(programs, 0, "Broken", blob)) << c.what;
        EXPECT_EQ(blob.size(), c.keepsBlob ? 1u : 0u) << c.what;
        ASSERT_EQ(log.Count(), c.logs ? 1u : 0u) << c.what;
        if (c.logs)
        {
            EXPECT_NE(log.Entry(0).message.find("'Broken'"), std::string::npos) << log.Entry(0).message;
        }
    }
}

TEST(ShaderProgramBlob, AnEntryTableThatDoesNotFitIsRefused)
{
    const struct
    {
        const char* what;
        // A byte position in the 32-byte blob: 0 is the count, 4 the first entry's offset, 16 the
        // second entry's size. The last case makes the second entry end at 28 + 5 = 33, one byte
        // too far. A count of 0x20000000 times 8 is 2^32, which in 32 bits would leave a table of
        // only 4 bytes.
        size_t at;
        uint32_t value;
    } cases[] = {
        {"more entries than the blob holds pairs", 0, 1000},
        {"a count whose table wraps 32 bits", 0, 0x20000000u},
        {"an entry starting past the end", 4, 0xFFFFFFFFu},
        {"an entry running past the end", 16, 5},
    };
    for (const auto& c : cases)
    {
        dynamic_array<uint8_t> bytes = MakeProgramBlobBytes({"abcdefgh", "ijkl"});
        SetU32At(bytes, c.at, c.value);
        EXPECT_FALSE(IsValidProgramBlob(bytes.data(), bytes.size())) << c.what;
        ShaderPlatformPrograms programs(kMemTempAlloc);
        // The table is damaged before packing, so decompression succeeds and only the table check
        // can refuse the blob. By then the old contents are gone, hence the empty result.
        AddCompressedPlatform(programs, 9, bytes);
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        ScopedLogCapture log;
        EXPECT_FALSE(UnpackProgramBlob(programs, 0, "Table", blob)) << c.what;
        EXPECT_TRUE(blob.empty()) << c.what;
        EXPECT_EQ(log.Count(), 1u) << c.what;
    }
    // Three bytes cannot even hold the 4-byte count, so the size has to be checked before the
    // count is read.
    const uint8_t tooShort[3] = {};
    EXPECT_FALSE(IsValidProgramBlob(tooShort, sizeof(tooShort)));
    const dynamic_array<uint8_t> empty = MakeProgramBlobBytes({});
    EXPECT_TRUE(IsValidProgramBlob(empty.data(), empty.size())) << "a blob of no entries is whole";
}

// A stored shader: the written bytes of a one-pass shader with the platform
// lists spliced in where a run-time write leaves them empty.
dynamic_array<uint8_t> StoredShaderWithPrograms(const ShaderPlatformPrograms& programs, dynamic_array<uint8_t>* plainOut = nullptr)
{
    Shader* written = NewRegisteredObject<Shader>();
    SerializedShader form;
    MakePlaceholderStoredShader(form, "Stored/Programs", 1);
    written->SetName("Stored/Programs");
    written->SetStoredForm(form);
    dynamic_array<uint8_t> plain(kMemTempAlloc);
    // The shader holds no programs, so its five lists are written as five zero counts. These 20
    // bytes are what gets replaced below.
    EXPECT_TRUE(WriteObjectToBytes(*written, plain, 0));
    // After the lists: no dependencies, no textures, the baked flag padded.
    constexpr size_t kTail = 4 + 4 + 4;
    constexpr size_t kEmptyListsAndTail = 5 * 4 + kTail;
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    // Keeps the subtraction below from wrapping when the write came out too short. The caller sees
    // an empty result.
    if (plain.size() < kEmptyListsAndTail)
        return stored;
    const size_t prefix = plain.size() - kEmptyListsAndTail;
    dynamic_array<uint8_t> lists(kMemTempAlloc);
    {
        BinaryWriteTransfer writer(0, lists);
        // TransferFields is not const, so the cast is needed to pass the record to a writer, which
        // only reads its fields.
        const_cast<ShaderPlatformPrograms&>(programs).TransferFields(writer);
    }
    // Everything up to the empty lists is kept, the filled lists take their place, and the 12-byte
    // tail follows unchanged.
    stored.insert(stored.end(), plain.data(), prefix);
    stored.insert(stored.end(), lists.data(), lists.size());
    stored.insert(stored.end(), plain.data() + plain.size() - kTail, kTail);
    if (plainOut)
        *plainOut = plain;
    return stored;
}

TEST_F(ShaderObjectsTest, AReadShaderKeepsOnlyTheNullDevicesSliceAndARuntimeWriteCarriesNone)
{
    ShaderPlatformPrograms programs(kMemTempAlloc);
    AddCompressedPlatform(programs, 9, MakeProgramBlobBytes({"first platform"}));
    AddCompressedPlatform(programs, 5, MakeProgramBlobBytes({"second platform"}));
    dynamic_array<uint8_t> plain(kMemTempAlloc);
    const dynamic_array<uint8_t> stored = StoredShaderWithPrograms(programs, &plain);
    ASSERT_FALSE(stored.empty());
    // The last 32 bytes are the five list counts and the 12-byte tail, so this range covers
    // exactly the 20 bytes of the counts.
    for (size_t i = plain.size() - 32; i < plain.size() - 12; ++i)
        ASSERT_EQ(plain[i], 0) << "a run-time write leaves the platform lists empty";
    EXPECT_EQ(plain[plain.size() - 4], 1) << "a run-time write marks the shader baked";

    Shader* read = NewRegisteredObject<Shader>();
    ScopedLogCapture log;
    ASSERT_TRUE(ReadObjectFromBytes(*read, stored, 0));
    EXPECT_EQ(log.Count(), 0u) << "no device counts as the null device: silent";
    EXPECT_STREQ(read->GetName(), "Stored/Programs");
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // Platform 9 was added first and its blob has one entry. Index 1 is therefore past the table,
    // although the record held a second platform.
    ASSERT_TRUE(read->GetProgramBlobEntry(0, data, size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "first platform");
    EXPECT_FALSE(read->GetProgramBlobEntry(1, data, size));
    // A refused index resets both outputs, so the pointer and size from the successful call above
    // are not left in them.
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);

    dynamic_array<uint8_t> rewritten(kMemTempAlloc);
    // Has to happen before the awake: the form is still whole here, so an equal size shows that
    // just the programs are missing.
    ASSERT_TRUE(WriteObjectToBytes(*read, rewritten, 0));
    EXPECT_EQ(rewritten.size(), plain.size()) << "the read programs are not written back";

    read->AwakeFromLoad(0);
    EXPECT_TRUE(read->IsSupported());
    EXPECT_FALSE(read->GetProgramBlobEntry(0, data, size)) << "the blob is gone once the shader is parsed";
}

TEST_F(ShaderObjectsTest, ABlobWithoutTheRunningPlatformUnpacksItsFirstSlice)
{
    ShaderPlatformPrograms programs(kMemTempAlloc);
    AddCompressedPlatform(programs, 5, MakeProgramBlobBytes({"first platform"}));
    AddCompressedPlatform(programs, 15, MakeProgramBlobBytes({"second platform"}));
    const dynamic_array<uint8_t> stored = StoredShaderWithPrograms(programs);
    GfxDeviceNull device;
    // Makes the device ask for platform 9, which the record lacks: it holds only 5 and 15.
    device.SetRendererForTests(kGfxRendererOpenGLES3x);
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    Shader* read = NewRegisteredObject<Shader>();
    ScopedLogCapture log;
    // The result is kept and checked only after both device pointers are cleared. A failing ASSERT
    // here would return at once and leave the globals pointing at a device on this function's
    // stack.
    const bool readOK = ReadObjectFromBytes(*read, stored, 0);
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    ASSERT_TRUE(readOK);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Desired shader compiler platform 9 is not available in shader blob");
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(read->GetProgramBlobEntry(0, data, size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "first platform");
    DestroySingleObject(read);
}
