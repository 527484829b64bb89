// Texture2D's stored form: the binary round trip, the tolerant read of
// older and foreign data (version 1, missing fields, the other byte order,
// legacy formats), when storage is allocated, pixels read from the resource
// file, and stored data that cannot hold its shape or names a path outside
// the data folder.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"

namespace Texture2DTransferTests
{
// A stored texture field by field, as data of any version and byte order has it.
struct StoredTexture
{
    // The defaults describe a texture that reads without complaint: 2 x 2 in RGBA32, one level,
    // one image and 16 bytes of pixels. A test changes just the fields it is about. Version 1
    // stores a mip flag where version 2 stores a mip count.
    int16_t version = 2;
    bool withFallbackField = true;
    bool bigEndian = false;
    int32_t width = 2, height = 2, completeImageSize = 16, format = kTexFormatRGBA32, mipCount = 1, imageCount = 1;
    bool mipMapFlag = false;
    bool readable = true;
    int32_t colorSpace = 0;
    std::vector<uint8_t> image = std::vector<uint8_t>(16, 5);
    uint32_t streamOffset = 0, streamSize = 0;
    std::string streamPath;

    // The tree describes the layout and the bytes hold the values, and nothing ties the two
    // together. A field added, moved or aligned in one must be changed in the other at the same
    // place, or the fields after it are read from the wrong bytes.
    void Build(StoredTreeBuilder& tree, StoredBytes& bytes) const
    {
        tree.Open("Base", "Texture2D", false, version).String("m_Name");
        bytes.PutString("stored");
        // Leaving the field out of both tree and bytes imitates data written without it. The
        // stored 7 differs from the default of 4, so a test can tell which of the two it got.
        if (withFallbackField)
        {
            tree.Leaf("m_ForcedFallbackFormat", "int", 4);
            bytes.Put<int32_t>(7);
        }
        // The bool takes one byte and three bytes of padding follow, so that m_Width starts on a
        // multiple of 4.
        tree.Leaf("m_DownscaleFallback", "bool", 1).Align();
        bytes.Put<uint8_t>(1).Align4();
        for (const auto& [name, value] : {std::pair{"m_Width", width}, {"m_Height", height}, {"m_CompleteImageSize", completeImageSize},
                                          {"m_TextureFormat", format}})
        {
            tree.Leaf(name, "int", 4);
            bytes.Put<int32_t>(value);
        }
        if (version == 1)
        {
            tree.Leaf("m_MipMap", "bool", 1);
            bytes.Put<uint8_t>(mipMapFlag ? 1 : 0);
        }
        else
        {
            tree.Leaf("m_MipCount", "int", 4);
            bytes.Put<int32_t>(mipCount);
        }
        // The two bools are packed next to each other and then padded by two bytes. Aligning after
        // the first one would move the second.
        tree.Leaf("m_IsReadable", "bool", 1).Leaf("m_StreamingMipmaps", "bool", 1).Align();
        bytes.Put<uint8_t>(readable ? 1 : 0).Put<uint8_t>(0).Align4();
        tree.Leaf("m_StreamingMipmapsPriority", "int", 4).Align().Leaf("m_ImageCount", "int", 4).Leaf("m_TextureDimension", "int", 4);
        bytes.Put<int32_t>(0).Put<int32_t>(imageCount).Put<int32_t>(2);
        tree.Open("m_TextureSettings", "GLTextureSettings", false, 2);
        // These six names and the six values written below must stay in the same order. Only
        // m_MipBias is a float; it is also 4 bytes wide, so a mix-up would change values without
        // shifting later fields.
        for (const char* name : {"m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapU", "m_WrapV", "m_WrapW"})
            tree.Leaf(name, std::string(name) == "m_MipBias" ? "float" : "int", 4);
        tree.Close();
        bytes.Put<int32_t>(2).Put<int32_t>(3).Put<float>(0.25f).Put<int32_t>(1).Put<int32_t>(0).Put<int32_t>(1);
        tree.Leaf("m_LightmapFormat", "int", 4).Leaf("m_ColorSpace", "int", 4);
        bytes.Put<int32_t>(0).Put<int32_t>(colorSpace);
        tree.Open("image data", "TypelessData", true).Leaf("size", "int", 4).Leaf("data", "UInt8", 1).Close().Align();
        // The count comes from the image vector and not from completeImageSize, so a case can
        // store fewer bytes than the texture claims to need.
        bytes.Put<int32_t>(int32_t(image.size()));
        // Pixels go in one byte at a time and so keep the order given, even when the builder
        // writes its numbers in the other byte order. Swapping them is left to the reader under
        // test.
        for (uint8_t byte : image)
            bytes.Put<uint8_t>(byte);
        bytes.Align4();
        tree.Open("m_StreamData", "StreamingInfo").Leaf("offset", "unsigned int", 4).Leaf("size", "unsigned int", 4).String("path").Close();
        bytes.Put<uint32_t>(streamOffset).Put<uint32_t>(streamSize).PutString(streamPath);
        tree.Close();
    }
};

class Texture2DTransferTest : public TextureDeviceTest
{
protected:
    // Makes a new temporary folder the current directory, so that relative stream paths such as
    // "pixels.resS" are looked up there. The conversions are registered because older layouts are
    // read through them.
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        RegisterSafeBinaryReadConversions();
        // mkdtemp replaces the X characters in place, so the name has to be a writable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/quarn-texture2d-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_PreviousDirectory = SetCurrentDirectory(core::string(folder, kMemTempAlloc));
    }
    // Restores the previous directory before the folder is removed, so the current directory does
    // not name a folder that is gone.
    void TearDown() override
    {
        SetCurrentDirectory(m_PreviousDirectory);
        std::filesystem::remove_all(m_Folder);
        TextureDeviceTest::TearDown();
    }
    // Reads through the stored layout, which lets the data differ from the running form in fields
    // and version. Big endian data gets the swap option added to the caller's options. The bounds
    // check catches a layout and bytes that do not agree.
    Texture2D* ReadStored(const StoredTexture& stored, uint32_t options = 0)
    {
        StoredTreeBuilder tree;
        StoredBytes bytes(stored.bigEndian);
        stored.Build(tree, bytes);
        StoredLayoutReader reader(tree, bytes, options | (stored.bigEndian ? uint32_t(kSwapEndianness) : 0u));
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->VirtualTransfer(reader.Reader());
        EXPECT_FALSE(reader.Reader().IsOutOfBounds());
        return texture;
    }
    static dynamic_array<uint8_t> Write(Texture2D& texture)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(0, bytes);
        texture.VirtualTransfer(writer);
        writer.CompleteWriting();
        return bytes;
    }
    // Reads data that is already in the running form, without a layout to guide it. The reader
    // must end exactly at the last byte, so a field that is written but not read, or the reverse,
    // shows up here.
    Texture2D* ReadBinary(const dynamic_array<uint8_t>& bytes, uint32_t options = 0)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        BinaryReadTransfer reader(options, bytes.data(), bytes.size());
        texture->VirtualTransfer(reader);
        EXPECT_FALSE(reader.HasFailed());
        EXPECT_EQ(reader.End(), bytes.size());
        return texture;
    }
    // Byte i holds the low 8 bits of i * 7, so a value tells where in the file it was read: byte 8
    // is 56 and byte 23 is 161.
    void WriteResourceFile(const char* name, size_t size)
    {
        std::ofstream file(m_Folder + "/" + name, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            file.put(char(i * 7));
    }

    std::string m_Folder;
    core::string m_PreviousDirectory{kMemTempAlloc};
};

TEST_F(Texture2DTransferTest, TheBinaryRoundTripKeepsEveryFieldAndByte)
{
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    texture->Reset();
    // A size of 8 x 4 gives four levels, 8 x 4, 4 x 2, 2 x 1 and 1 x 1, which is 43 pixels or 172
    // bytes per image and 344 bytes for both.
    ASSERT_TRUE(texture->InitializeStorage(8, 4, kTexFormatRGBA32, kTextureCreationMipChain, 2, 0));
    texture->SetName("leaf");
    texture->SetAnisoLevel(5);
    texture->SetWrapMode(2);
    texture->SetLightmapFormat(3);
    texture->SetStoredColorSpace(1);
    StreamingInfo info;
    info.offset = 12;
    info.size = 34;
    // No such file exists in the test's folder. Since the pixels are stored inline, the read must
    // keep this information as it is and not try to open the file.
    info.path = "elsewhere.resS";
    texture->SetStreamData(info);
    SharedTextureData& data = const_cast<SharedTextureData&>(*texture->GetPixelData());
    // The multiplier makes neighbouring bytes differ, so a shifted read would be noticed. Byte 100
    // is 1300 modulo 256, which is 20.
    for (size_t i = 0; i < data.data.size(); ++i)
        data.data[i] = uint8_t(i * 13);
    const dynamic_array<uint8_t> first = Write(*texture);

    Texture2D* read = ReadBinary(first);
    EXPECT_STREQ(read->GetName(), "leaf");
    EXPECT_EQ(read->GetDataWidth(), 8);
    EXPECT_EQ(read->GetStoredMipCount(), 4);
    EXPECT_EQ(read->GetImageCount(), 2);
    EXPECT_EQ(read->GetTextureSettings().anisoLevel, 5);
    EXPECT_EQ(read->GetTextureSettings().wrapW, 2);
    EXPECT_EQ(read->GetLightmapFormat(), 3);
    EXPECT_EQ(read->GetColorSpace(), 1);
    EXPECT_EQ(read->GetStreamData(), info) << "inline bytes leave the resource file unread";
    ASSERT_NE(read->GetPixelData(), nullptr);
    EXPECT_EQ(read->GetPixelData()->data[100], uint8_t(100 * 13));
    // Writing the copy again and comparing the bytes also covers stored fields that the checks
    // above do not look at.
    const dynamic_array<uint8_t> second = Write(*read);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(std::memcmp(second.data(), first.data(), first.size()), 0);
}

TEST_F(Texture2DTransferTest, OlderAndForeignDataReadsAsTheRunningForm)
{
    StoredTexture older;
    older.version = 1;
    // Version 1 can say only that there is a chain, so the count is worked out from the size: 256
    // halves down to 1 in 9 levels.
    older.mipMapFlag = true;
    older.width = 256;
    older.height = 128;
    older.format = kTexFormatAlpha8;
    // This is 65536 bytes, more than the 43691 that the nine Alpha8 levels take. An image size
    // larger than needed is accepted, while one that is too small is refused.
    older.completeImageSize = 256 * 128 * 2;
    older.image.assign(size_t(older.completeImageSize), 1);
    Texture2D* texture = ReadStored(older);
    EXPECT_EQ(texture->GetStoredMipCount(), 9) << "the full chain of the rounded size";
    EXPECT_EQ(texture->GetTextureSettings().filterMode, 2);

    StoredTexture foreign;
    foreign.withFallbackField = false;
    // 7 is not kept as stored: the check below expects 1.
    foreign.colorSpace = 7;
    texture = ReadStored(foreign);
    EXPECT_EQ(texture->GetForcedFallbackFormat(), 4) << "a field the data lacks keeps its default";
    EXPECT_TRUE(texture->GetDownscaleFallback());
    EXPECT_EQ(texture->GetColorSpace(), 1);

    // The six old numbers 54 to 59 each move down by 6, so 54 becomes 48 and 59 becomes 53.
    for (int32_t legacy = 54; legacy <= 59; ++legacy)
    {
        StoredTexture astc;
        astc.format = legacy;
        astc.width = astc.height = 4;
        // An ASTC block is 16 bytes whatever its footprint, and the smallest footprint is 4 x 4.
        // One block therefore covers this size in each of the formats.
        astc.completeImageSize = 16;
        texture = ReadStored(astc);
        EXPECT_EQ(texture->GetStoredFormat(), legacy - 6);
        EXPECT_NE(texture->GetPixelData(), nullptr) << legacy;
    }
}

TEST_F(Texture2DTransferTest, TheOtherByteOrderSwapsPackedAndFloatPixelsByTheirUnit)
{
    struct Case
    {
        int32_t format;
        int32_t bytesPerPixel;
        std::vector<uint8_t> expected;
    };
    // The eight bytes are all different, so the result shows which unit was swapped.
    const std::vector<uint8_t> stored = {1, 2, 3, 4, 5, 6, 7, 8};
    // The packed 16-bit formats swap in pairs. The float format swaps per 4-byte component and not
    // across its 16-byte pixel. RGBA32 has one byte per channel and so stays as stored.
    const Case cases[] = {{kTexFormatARGB4444, 2, {2, 1, 4, 3, 6, 5, 8, 7}},
                          {kTexFormatRGB565, 2, {2, 1, 4, 3, 6, 5, 8, 7}},
                          {kTexFormatRGBA4444, 2, {2, 1, 4, 3, 6, 5, 8, 7}},
                          {kTexFormatARGBFloat, 16, {4, 3, 2, 1, 8, 7, 6, 5}},
                          {kTexFormatRGBA32, 4, stored}};
    for (const Case& c : cases)
    {
        StoredTexture swapped;
        swapped.bigEndian = true;
        swapped.format = c.format;
        // Spreads the 8 bytes over one row: 4 pixels at 2 bytes or 2 pixels at 4 bytes. For 16
        // bytes per pixel the division gives 0, and the width becomes 1.
        swapped.width = 8 / c.bytesPerPixel > 0 ? 8 / c.bytesPerPixel : 1;
        swapped.height = 1;
        swapped.completeImageSize = int32_t(stored.size());
        swapped.image = stored;
        if (c.format == kTexFormatARGBFloat)
        {
            // One float pixel needs 16 bytes, so the stored 8 are padded with zeros. Without this
            // the data would be dropped as too short. The comparison still looks at the first 8
            // bytes.
            swapped.width = 1;
            swapped.completeImageSize = 16;
            swapped.image.resize(16, 0);
        }
        Texture2D* texture = ReadStored(swapped);
        ASSERT_NE(texture->GetPixelData(), nullptr) << c.format;
        const std::vector<uint8_t> read(texture->GetPixelData()->data.begin(), texture->GetPixelData()->data.begin() + 8);
        EXPECT_EQ(read, c.expected) << c.format;
        // Left unswapped, the stored 3 would read as 0x03000000.
        EXPECT_EQ(texture->GetTextureSettings().anisoLevel, 3) << "the fields are swapped too";
    }
}

TEST_F(Texture2DTransferTest, StorageIsLeftOutOnlyForUnreadableTexturesWithoutStoredBytes)
{
    StoredTexture unreadable;
    unreadable.readable = false;
    unreadable.image.clear();
    unreadable.streamPath = "pixels.resS";
    unreadable.streamSize = 16;
    ScopedLogCapture capture;
    // The resource file has not been written yet. An attempt to open it during this read would log
    // an error, so the empty log shows that the reader left it alone.
    Texture2D* texture = ReadStored(unreadable);
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    EXPECT_EQ(texture->GetStreamData().path, "pixels.resS") << "left for the upload";
    EXPECT_EQ(capture.Count(), 0u);

    // Readable, or read with the option that always allocates: the streamed bytes are read into the storage.
    WriteResourceFile("pixels.resS", 64);
    // A nonzero offset shows that the read starts inside the file and not at its beginning.
    unreadable.streamOffset = 8;
    // The two passes cover the two reasons to allocate on their own: a readable texture without
    // the option, then an unreadable one with it.
    for (uint32_t options : {0u, kTransferAlwaysAllocateImageData})
    {
        StoredTexture streamed = unreadable;
        streamed.readable = options == 0;
        texture = ReadStored(streamed, options);
        ASSERT_NE(texture->GetPixelData(), nullptr) << options;
        // Pixel byte 0 is file byte 8, and pixel byte 15 is file byte 23, the last of the 16
        // streamed.
        EXPECT_EQ(texture->GetPixelData()->data[0], uint8_t(8 * 7));
        EXPECT_EQ(texture->GetPixelData()->data[15], uint8_t(23 * 7));
    }
    // A shape no upload could walk keeps no storage, bytes or not.
    StoredTexture invalid;
    invalid.image.clear();
    // A 2 x 2 texture has at most 2 levels. Even the option that forces allocation must not make
    // storage for this count.
    invalid.mipCount = 1 << 28;
    texture = ReadStored(invalid, kTransferAlwaysAllocateImageData);
    EXPECT_EQ(texture->GetPixelData(), nullptr);
    // Apply must cope with a texture that has no storage. The capture covers the whole test, so
    // the count of 1 below also shows that the reads before this logged nothing.
    texture->Apply(true, false);
    EXPECT_EQ(capture.Count(), 1u) << "only the upload without data says so";
}

TEST_F(Texture2DTransferTest, PixelsThatCannotHoldTheirShapeAreDroppedWithOneError)
{
    // 20 bytes are enough for the 12 byte stream. The 16 byte stream from offset 8 would end at
    // 24, past the end of the file.
    WriteResourceFile("short.resS", 20);
    struct Case
    {
        const char* what;
        StoredTexture stored;
        // A part of the expected message, matched anywhere in the entry.
        const char* message;
    };
    // Changes a fresh copy of the valid defaults, so a case fails for the fault it names and not
    // for one left over from another case.
    auto with = [](auto change) {
        StoredTexture stored;
        change(stored);
        return stored;
    };
    // The defaults need 16 bytes for one image, so two images need 32. Three mips are one more
    // than 2 x 2 has. In the huge case the product of the two counts is close to 2^62, so it has
    // to be worked out in 64 bits; a wrapped 32-bit product could look small enough to pass.
    const Case cases[] = {
        {"fewer bytes", with([](StoredTexture& s) { s.image.resize(12); }), "needs 16 bytes of pixel data but holds 12"},
        {"two images", with([](StoredTexture& s) { s.imageCount = 2; }), "needs 32 bytes of pixel data but holds 16"},
        {"a small image size", with([](StoredTexture& s) { s.completeImageSize = 8; }), "has an invalid shape"},
        {"a zero width", with([](StoredTexture& s) { s.width = 0; }), "has an invalid shape"},
        {"too wide", with([](StoredTexture& s) { s.width = 16385; }), "has an invalid shape"},
        {"an unknown format", with([](StoredTexture& s) { s.format = 35; }), "has an invalid shape"},
        {"too many mips", with([](StoredTexture& s) { s.mipCount = 3; }), "has an invalid shape"},
        {"huge counts", with([](StoredTexture& s) { s.imageCount = 0x7FFFFFFF; s.completeImageSize = 0x7FFFFFFF; }), "needs"},
        {"a short stream", with([](StoredTexture& s) { s.image.clear(); s.streamPath = "short.resS"; s.streamSize = 12; }), "needs 16 bytes"},
        {"a stream past its file", with([](StoredTexture& s) { s.image.clear(); s.streamPath = "short.resS"; s.streamOffset = 8; s.streamSize = 16; }),
         "lie past its end"},
        {"a missing file", with([](StoredTexture& s) { s.image.clear(); s.streamPath = "none.resS"; s.streamSize = 16; }), "Could not open"},
        {"a parent path", with([](StoredTexture& s) { s.image.clear(); s.streamPath = "../x"; s.streamSize = 16; }), "outside the data folder"},
        {"another handler", with([](StoredTexture& s) { s.image.clear(); s.streamPath = "res:x"; s.streamSize = 16; }), "outside the data folder"},
        {"nothing at all", with([](StoredTexture& s) { s.image.clear(); }), "needs 16 bytes of pixel data but holds 0"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        Texture2D* texture = ReadStored(c.stored);
        EXPECT_EQ(texture->GetPixelData(), nullptr) << c.what;
        // The stream path is cleared together with the pixels, so a later upload does not go back
        // to the same file.
        EXPECT_TRUE(texture->GetStreamData().path.empty()) << c.what;
        // Exactly one error per texture: a file that cannot be opened must not also be reported as
        // too few bytes. ASSERT stops here because the next line reads the first entry.
        ASSERT_EQ(capture.Count(), 1u) << c.what;
        EXPECT_NE(capture.Entry(0).message.find(c.message), std::string::npos) << c.what << ": " << capture.Entry(0).message;
        DestroySingleObject(texture);
    }
}
} // namespace Texture2DTransferTests
