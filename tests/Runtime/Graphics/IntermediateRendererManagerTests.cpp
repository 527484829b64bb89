// The per-camera draw-request lists and the map from render surfaces to
// their render textures.
#include <gtest/gtest.h>
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/IntermediateRenderers.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/RenderTextureMap.h"
#include "Runtime/GfxDevice/RenderSurface.h"

namespace IntermediateRendererManagerTesting
{
// Checks two lookup tables: the manager's lists by camera key and the map from surfaces to render
// textures. A list is made on first request and returned again until its key is dropped, while
// clearing only empties it. The surface map is shared static state, so its test removes what it
// adds.
TEST(IntermediateRendererManager, ListsAreMadeOncePerKeyClearedAndDropped)
{
    IntermediateRendererManager manager;
    IntermediateRenderers* first = manager.ListForCamera(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.ListForCamera(7), first);
    IntermediateRenderers* second = manager.ListForCamera(9);
    EXPECT_NE(second, first);
    for (int32_t i = 0; i < 3; ++i)
    {
        first->AddRenderer(ProceduralIntermediateRenderer::Create(kPrimitiveTriangles, 3, 1));
        second->AddRenderer(ProceduralIntermediateRenderer::Create(kPrimitiveTriangles, 3, 1));
    }
    // The second argument is how many renderers to keep: one of three stays.
    manager.ClearRenderers(7, 1);
    EXPECT_EQ(first->GetCount(), 1u);
    manager.ClearRenderers(42, 0);
    manager.DropCameraList(42);
    EXPECT_EQ(manager.GetListCount(), 2u) << "unknown keys change nothing";
    // Empties both lists but keeps them, so the pointers held here can still be asked for their
    // counts.
    manager.ClearEveryList();
    EXPECT_EQ(first->GetCount(), 0u);
    EXPECT_EQ(second->GetCount(), 0u);
    manager.DropCameraList(7);
    EXPECT_EQ(manager.GetListCount(), 1u);
    EXPECT_EQ(manager.ListForCamera(7)->GetCount(), 0u) << "a dropped key gets a new list";
}

TEST(RenderTextureMap, SurfacesMapToTheirTexturesUntilRemoved)
{
    RenderSurfaceBase color;
    RenderSurfaceBase depth;
    // The addresses serve only as two distinct non-null values; the test never reads through them.
    RenderTexture* texture = reinterpret_cast<RenderTexture*>(&color);
    RenderTexture* other = reinterpret_cast<RenderTexture*>(&depth);
    RenderTextureMap::Set(nullptr, texture);
    EXPECT_EQ(RenderTextureMap::GetCount(), 0u) << "a null surface is ignored";
    RenderTextureMap::Set(&color, texture);
    RenderTextureMap::Set(&depth, texture);
    // Setting a surface again replaces its texture, and the count reaches 0 after one removal of
    // each surface.
    RenderTextureMap::Set(&depth, other);
    EXPECT_EQ(RenderTextureMap::Find(&color), texture);
    EXPECT_EQ(RenderTextureMap::Find(&depth), other);
    RenderTextureMap::Remove(&color);
    EXPECT_EQ(RenderTextureMap::Find(&color), nullptr);
    EXPECT_EQ(RenderTextureMap::Find(nullptr), nullptr);
    RenderTextureMap::Remove(&depth);
    EXPECT_EQ(RenderTextureMap::GetCount(), 0u);
}
} // namespace IntermediateRendererManagerTesting
