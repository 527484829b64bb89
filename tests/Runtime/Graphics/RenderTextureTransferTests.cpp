// The stored render texture: the binary round trip and its padding, the
// colour-space step on the colour format, older format numbers, missing
// fields and values the descriptor's tables cannot take.
#include <vector>
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"

namespace RenderTextureTransferTesting
{
// A stored render texture field by field; a negative value leaves the field out.
struct StoredRenderTexture
{
    // Version 3 is the baseline; the colour format test also stores versions 1 and 2, where the
    // number in m_ColorFormat is taken differently.
    int16_t version = 3;
    int32_t width = 128, height = 64, antiAliasing = 2, mipCount = 3, depthFormat = 1, colorFormat = 8;
    bool sRGB = false;
    // These two switches decide whether a field is present, and dropping one removes both its tree
    // node and its bytes. The numbers are written whatever their sign, so a depthFormat of -1
    // really reaches the reader.
    bool withAntiAliasing = true;
    bool withDimension = true;
    int32_t dimension = 2, volumeDepth = 1;

    // Describes the layout in the tree and puts the values in the bytes side by side. The two must
    // stay in step: a Leaf needs a Put of the same size at the same place, and an Align needs an
    // Align4, or the fields after it are read from the wrong offset.
    void Build(StoredTreeBuilder& tree, StoredBytes& bytes) const
    {
        tree.Open("Base", "RenderTexture", false, version).String("m_Name");
        bytes.PutString("stored");
        tree.Leaf("m_ForcedFallbackFormat", "int", 4).Leaf("m_DownscaleFallback", "bool", 1).Align();
        bytes.Put<int32_t>(4).Put<uint8_t>(0).Align4();
        tree.Leaf("m_Width", "int", 4).Leaf("m_Height", "int", 4);
        bytes.Put<int32_t>(width).Put<int32_t>(height);
        if (withAntiAliasing)
        {
            tree.Leaf("m_AntiAliasing", "int", 4);
            bytes.Put<int32_t>(antiAliasing);
        }
        tree.Leaf("m_MipCount", "int", 4).Leaf("m_DepthFormat", "int", 4).Leaf("m_ColorFormat", "int", 4);
        bytes.Put<int32_t>(mipCount).Put<int32_t>(depthFormat).Put<int32_t>(colorFormat);
        tree.Leaf("m_MipMap", "bool", 1).Leaf("m_GenerateMips", "bool", 1).Leaf("m_SRGB", "bool", 1).Leaf("m_UseDynamicScale", "bool", 1);
        tree.Leaf("m_BindMS", "bool", 1).Leaf("m_EnableCompatibleFormat", "bool", 1).Align();
        // Six one-byte flags in the order of the leaves above, then two bytes of padding to reach
        // the next multiple of four.
        bytes.Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(sRGB ? 1 : 0).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(1).Align4();
        tree.Open("m_TextureSettings", "GLTextureSettings", false, 2);
        for (const char* name : {"m_FilterMode", "m_Aniso", "m_MipBias", "m_WrapU", "m_WrapV", "m_WrapW"})
            tree.Leaf(name, std::string(name) == "m_MipBias" ? "float" : "int", 4);
        tree.Close();
        // Six four-byte values in the order of the names above, with m_MipBias as the one float.
        // The second is the aniso level of 2 that the missing-fields test looks for.
        bytes.Put<int32_t>(0).Put<int32_t>(2).Put<float>(0.5f).Put<int32_t>(1).Put<int32_t>(1).Put<int32_t>(1);
        if (withDimension)
        {
            tree.Leaf("m_Dimension", "int", 4);
            bytes.Put<int32_t>(dimension);
        }
        tree.Leaf("m_VolumeDepth", "int", 4);
        bytes.Put<int32_t>(volumeDepth);
        tree.Close();
    }
};

class RenderTextureTransferTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        RegisterSafeBinaryReadConversions();
    }
    RenderTexture* ReadStored(const StoredRenderTexture& stored)
    {
        StoredTreeBuilder tree;
        StoredBytes bytes(false);
        stored.Build(tree, bytes);
        StoredLayoutReader reader(tree, bytes, 0);
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        // Runs the transfer alone, without AwakeFromLoad, so what the tests see afterwards is the
        // work of the reading step itself.
        texture->VirtualTransfer(reader.Reader());
        // Catches a tree and bytes that have drifted apart far enough for the read to run past the
        // end.
        EXPECT_FALSE(reader.Reader().IsOutOfBounds());
        return texture;
    }
    static dynamic_array<uint8_t> Write(RenderTexture& texture)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(0, bytes);
        texture.VirtualTransfer(writer);
        writer.CompleteWriting();
        return bytes;
    }
};

TEST_F(RenderTextureTransferTest, TheBinaryRoundTripKeepsTheStoredWordsAndFlags)
{
    // Colour space 1 is the linear one. With the sRGB flag set and an sRGB format stored, the
    // colour-space step then leaves the format as it is, which the word-by-word comparison below
    // depends on.
    SetColorSpace(1);
    RenderTextureDesc desc = Desc(300, 200, 4, 1);
    desc.mipCount = 5;
    desc.volumeDepth = 3;
    desc.dimension = kTexDim2DArray;
    desc.colorFormat = kGraphicsFormatRGBA8SRGB;
    desc.flags = kRenderTextureMipMap | kRenderTextureSRGB | kRenderTextureUseDynamicScale | kRenderTextureBindMS |
                 kRenderTextureDisableCompatibleFormat | kRenderTextureInvertProjectionWhenActive;
    // These three words are given values that differ from what a freshly read texture shows, so
    // the checks at the end can tell that they did not travel through the bytes.
    desc.shadowSamplingMode = 0;
    desc.xrUsage = 2;
    desc.memoryless = kRenderTextureMemorylessColor;
    RenderTexture* source = NewRegisteredObject<RenderTexture>();
    source->SetRenderTextureDesc(desc);
    source->SetRenderTextureDesc(desc);
    // SetRenderTextureDesc copies the words as given: the ones that are not stored too.
    ASSERT_EQ(source->GetRenderTextureDesc().xrUsage, 2);

    const dynamic_array<uint8_t> bytes = Write(*source);
    // Name (empty), fallback format, flag and its padding; eight words; six flags and two padding bytes; settings; two words.
    ASSERT_EQ(bytes.size(), 4u + 4u + 4u + 6u * 4u + 8u + 24u + 8u);
    // The name, fallback format and padded flag take 12 bytes and the six words 24, so the flags
    // start at 36 and end at 41. Padding is at 42 and 43, the settings run from 44 to 67, and the
    // last two words bring the total to 76.
    EXPECT_EQ(bytes[36], 1) << "m_MipMap";
    EXPECT_EQ(bytes[37], 0) << "m_GenerateMips";
    EXPECT_EQ(bytes[38], 1) << "m_SRGB";
    EXPECT_EQ(bytes[41], 0) << "m_EnableCompatibleFormat is the inverted bit";
    EXPECT_EQ(bytes[42], 0);
    EXPECT_EQ(bytes[43], 0);

    RenderTexture* read = NewRegisteredObject<RenderTexture>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    read->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    const RenderTextureDesc& got = read->GetRenderTextureDesc();
    const RenderTextureDesc& put = source->GetRenderTextureDesc();
    // Views the descriptor as an array of int32_t, so the loop covers its first 32 bytes.
    // Reordering or resizing members in that range changes what is compared here.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(reinterpret_cast<const int32_t*>(&got)[i], reinterpret_cast<const int32_t*>(&put)[i]) << "word " << i;
    // kRenderTextureInvertProjectionWhenActive has no flag byte of its own in the layout, yet it
    // is part of this comparison, so the texture that was read has to carry it as well.
    EXPECT_EQ(got.flags, put.flags & ~uint32_t(kRenderTextureAutoGenerateMips));
    // The source was given 0, 2 and kRenderTextureMemorylessColor; the reading texture shows its
    // own values for these words instead.
    EXPECT_EQ(got.shadowSamplingMode, 2);
    EXPECT_EQ(got.xrUsage, 0);
    EXPECT_EQ(got.memoryless, 0u);
}

TEST_F(RenderTextureTransferTest, TheColourFormatTakesTheVariantOfTheColourSpace)
{
    struct Case
    {
        const char* what;
        int32_t colorSpace;
        int16_t version;
        int32_t storedFormat;
        bool sRGB;
        int32_t format;
    };
    // The format follows both inputs: the sRGB variant needs the stored flag and a linear project,
    // and the other combinations give the plain one. The stored number 0 shows the version step:
    // version 2 keeps it as 0, while version 1 first turns it into an RGBA8 format and then picks
    // the variant.
    const Case cases[] = {
        {"sRGB data in a linear project", 1, 3, kGraphicsFormatRGBA8UNorm, true, kGraphicsFormatRGBA8SRGB},
        {"sRGB data in a gamma project", 0, 3, kGraphicsFormatRGBA8UNorm, true, kGraphicsFormatRGBA8UNorm},
        {"linear data", 1, 3, kGraphicsFormatRGBA8SRGB, false, kGraphicsFormatRGBA8UNorm},
        {"version 2 takes graphics format numbers", 1, 2, 0, false, 0},
        {"version 1 converts the old number first", 1, 1, 0, true, kGraphicsFormatRGBA8SRGB},
        {"version 1 in a gamma project", 0, 1, 0, true, kGraphicsFormatRGBA8UNorm},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Has to come before ReadStored, because the variant is chosen while the texture is being
        // read.
        SetColorSpace(c.colorSpace);
        StoredRenderTexture stored;
        stored.version = c.version;
        stored.colorFormat = c.storedFormat;
        stored.sRGB = c.sRGB;
        RenderTexture* texture = ReadStored(stored);
        EXPECT_EQ(texture->GetRenderTextureDesc().colorFormat, c.format);
        EXPECT_EQ(texture->GetRenderTextureDesc().HasFlag(kRenderTextureSRGB), c.sRGB) << "the flag keeps the stored value";
        EXPECT_EQ(texture->GetRenderTextureDesc().depthFormat, 1u);
    }
}

TEST_F(RenderTextureTransferTest, MissingFieldsKeepTheDefaultsAndBadValuesAreRefused)
{
    StoredRenderTexture partial;
    partial.withAntiAliasing = false;
    partial.withDimension = false;
    partial.dimension = 5;
    RenderTexture* texture = ReadStored(partial);
    EXPECT_EQ(texture->GetRenderTextureDesc().antiAliasing, 1);
    EXPECT_EQ(texture->GetRenderTextureDesc().dimension, 2u);
    EXPECT_EQ(texture->GetRenderTextureDesc().width, 128);
    // The settings are stored after the missing m_AntiAliasing, so the right value here shows that
    // later fields are still found when an earlier one is absent.
    EXPECT_EQ(texture->GetTextureSettings().anisoLevel, 2);

    StoredRenderTexture bad;
    bad.colorFormat = 151;
    bad.depthFormat = -1;
    bad.dimension = 1;
    ScopedLogCapture capture;
    texture = ReadStored(bad);
    // The messages come in the order of the checks, not of storage: m_DepthFormat is stored ahead
    // of m_ColorFormat, but its message is second.
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entry(0).message, "Invalid format used to a RenderTexture object");
    EXPECT_EQ(capture.Entry(1).message, "Invalid DepthBufferFormat!");
    EXPECT_EQ(capture.Entry(2).message, "Setting unsupported RenderTexture dimension 1 (only 2D, Cube, 3D, 2DArray, CubeArray are supported)");
    const RenderTextureDesc& desc = texture->GetRenderTextureDesc();
    // A refused value leaves the default in place instead of being clamped: 151, -1 and 1 were
    // stored, and none of them shows up here.
    EXPECT_EQ(desc.colorFormat, kGraphicsFormatRGBA8UNorm);
    EXPECT_EQ(desc.depthFormat, 2u);
    EXPECT_EQ(desc.dimension, 2u);
    texture->AwakeFromLoad(0);
    EXPECT_TRUE(texture->Create()) << "the kept defaults still make a texture";
}
} // namespace RenderTextureTransferTesting
