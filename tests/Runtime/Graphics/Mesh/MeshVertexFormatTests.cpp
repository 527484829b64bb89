// The shared vertex formats: one object per distinct table, and the
// statically declared layouts resolved at graphics start-up.
#include <gtest/gtest.h>
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Graphics/StaticVertexFormats.h"

namespace MeshVertexFormatTests
{
// Two separately built but equal tables must lead to the same format object, so formats can be
// compared by pointer. A table that differs in a single byte gets an object of its own.
TEST(MeshVertexFormat, EqualChannelTablesShareOneFormat)
{
    // A manager local to the test starts without formats, which makes the count at the end exact.
    MeshVertexFormatManager manager;
    VertexChannelsInfo a;
    BuildDefaultSingleStreamLayout(a, 0x13, 0);
    VertexChannelsInfo b;
    BuildDefaultSingleStreamLayout(b, 0x13, 0);
    VertexFormat* first = manager.GetVertexFormat(a);
    EXPECT_EQ(manager.GetVertexFormat(b), first);
    EXPECT_TRUE(first->GetChannels() == a);
    // 0x12 has 2 in its low four bits and a further bit set above them.
    b.channels[kShaderChannelTexCoord0].dimension = 0x12;
    EXPECT_NE(manager.GetVertexFormat(b), first) << "tables compare as bytes, high bits included";
    // Three lookups leave two formats, because the repeated table added none.
    EXPECT_EQ(manager.GetFormatCount(), 2u);
}

TEST(MeshVertexFormat, StaticLayoutsResolveAtGraphicsStartAndClearAtShutdown)
{
    EXPECT_GE(MeshVertexFormat::GetCount(), 5);
    EXPECT_LE(MeshVertexFormat::GetCount(), MeshVertexFormat::kMaxCount);
    ResolveStaticVertexFormats();
    EXPECT_TRUE(AreStaticVertexFormatsResolved());
    VertexFormat* colored = gVertexFormatPositionColorUV.GetVertexFormat();
    ASSERT_NE(colored, nullptr);
    VertexChannelsInfo expected;
    // The expected table is rebuilt from the channel mask 0x19, so the static declaration is
    // checked against an independent build.
    BuildDefaultSingleStreamLayout(expected, 0x19, 0);
    EXPECT_TRUE(colored->GetChannels() == expected);
    EXPECT_EQ(colored, GetMeshVertexFormatManager().GetVertexFormat(expected)) << "the manager's own object";
    for (const MeshVertexFormat* declared : {&gVertexFormatPositionUV, &gVertexFormatLit, &gVertexFormatLitUV2})
        EXPECT_EQ(declared->GetVertexFormat()->GetAvailableChannels(), declared->GetChannelMask());
    const VertexFormat* skin = gVertexFormatSkinTexCoord4.GetVertexFormat();
    EXPECT_EQ(skin->GetChannels().channels[kShaderChannelTexCoord4], (ChannelInfo{0, 0, kChannelFormatFloat32, 3}));
    // The mask must equal this one bit, so the skin layout has no position channel.
    EXPECT_EQ(skin->GetAvailableChannels(), 1u << kShaderChannelTexCoord4);

    // The formats fetched above are not used from here on, and after both calls the declared
    // layouts return null.
    ReleaseVertexFormatCache();
    ForgetStaticVertexFormats();
    EXPECT_FALSE(AreStaticVertexFormatsResolved());
    EXPECT_EQ(gVertexFormatPositionColorUV.GetVertexFormat(), nullptr);
    EXPECT_EQ(gVertexFormatSkinTexCoord4.GetVertexFormat(), nullptr);
}
} // namespace MeshVertexFormatTests
