// A render texture written by the content builder reads back its stored fields.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace
{
// Builds a file holding a single render texture from JSON, cuts that object's bytes out of the
// parsed file and reads them with the runtime's own transfer, so the builder's field layout is
// checked against the one the player reads.
TEST_F(ContentBuilderTest, ARenderTextureReadsBackItsStoredFields)
{
    const char* const manifest = R"({"files": [{"name": "level0", "source": "level0.json"}]})";
    const char* const level = R"([
        {"id": 1, "class": "RenderTexture", "fields": {"m_Name": "Map", "m_Width": 512, "m_Height": 128, "m_AntiAliasing": 2,
                                                       "m_DepthFormat": 0, "m_ColorFormat": 48, "m_MipMap": true,
                                                       "m_GenerateMips": false, "m_EnableCompatibleFormat": false,
                                                       "m_Dimension": 5, "m_VolumeDepth": 3}}
    ])";
    ASSERT_TRUE(Build(manifest, {{"level0.json", level}})) << m_Error.ToString();
    const BuiltSerializedFile* file = FindFile(m_Result, "level0");
    ASSERT_NE(file, nullptr);
    ParsedSerializedFile parsed;
    ASSERT_TRUE(ParseSerializedFile(file->bytes, parsed));
    ASSERT_EQ(parsed.objects.size(), 1u);
    EXPECT_EQ(parsed.types[parsed.objects[0].typeIndex].classID, 84);
    // The object's byteStart counts from the file's data section, so both offsets are added to
    // reach its first byte.
    BinaryReadTransfer reader(0, file->bytes.data() + parsed.dataOffset + parsed.objects[0].byteStart, parsed.objects[0].byteSize,
                              kMemTempAlloc);
    RenderTexture* texture = NewRegisteredObject<RenderTexture>();
    texture->VirtualTransfer(reader);
    // Binary data carries no field names, so a field missing or extra on one side shows as a read
    // ending short of, or past, the stored size.
    EXPECT_EQ(reader.End(), parsed.objects[0].byteSize);
    const RenderTextureDesc& desc = texture->GetRenderTextureDesc();
    EXPECT_STREQ(texture->GetName(), "Map");
    EXPECT_EQ(desc.width, 512);
    EXPECT_EQ(desc.height, 128);
    EXPECT_EQ(desc.antiAliasing, 2);
    EXPECT_EQ(desc.depthFormat, 0u);
    EXPECT_EQ(desc.colorFormat, 48);
    EXPECT_EQ(desc.dimension, 5u);
    EXPECT_EQ(desc.volumeDepth, 3);
    // Booleans fold into one flag word: m_GenerateMips false adds nothing, while
    // m_EnableCompatibleFormat false sets a bit because its flag is the negative. The last flag is
    // expected although the source names no field for it.
    EXPECT_EQ(desc.flags, kRenderTextureMipMap | kRenderTextureDisableCompatibleFormat | kRenderTextureInvertProjectionWhenActive);
}
} // namespace
