/*
 * Holds five vertex layouts as static objects and passes their start-up and shutdown on to
 * MeshVertexFormat. A flag, set by resolving and cleared by forgetting, answers whether they can
 * be used.
 */
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

namespace
{
bool gStaticVertexFormatsResolved = false;

VertexChannelsInfo SkinTexCoord4Channels()
{
    VertexChannelsInfo channels;
    channels.channels[kShaderChannelTexCoord4] = {0, 0, kChannelFormatFloat32, 3};
    return channels;
}
} // namespace

// Each mask bit is one channel: 0x19 is bits 0, 3 and 4, hence position, colour and first texture
// coordinate.
MeshVertexFormat gVertexFormatPositionColorUV(0x19);
MeshVertexFormat gVertexFormatPositionUV(0x11);
MeshVertexFormat gVertexFormatLit(0x1F);
MeshVertexFormat gVertexFormatLitUV2(0x3F);
MeshVertexFormat gVertexFormatSkinTexCoord4(SkinTexCoord4Channels());

void ResolveStaticVertexFormats()
{
    MeshVertexFormat::InitializeAll();
    gStaticVertexFormatsResolved = true;
}

void ForgetStaticVertexFormats()
{
    MeshVertexFormat::CleanupAll();
    gStaticVertexFormatsResolved = false;
}

bool AreStaticVertexFormatsResolved()
{
    return gStaticVertexFormatsResolved;
}

void ReleaseVertexFormatCache()
{
    // The statics point into the cache: they are cleared first.
    MeshVertexFormat::CleanupAll();
    ReleaseMeshVertexFormatManager();
}
