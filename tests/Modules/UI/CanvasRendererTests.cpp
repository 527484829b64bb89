// Canvas renderers: what each setter marks, what they refuse, how their contributions count,
// how a sync writes the changed parts into their elements, and a canvas destroyed before them.
#include <gtest/gtest.h>
#include <string>
#include "Modules/UI/CanvasManager.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CanvasRendererTests
{
using namespace CanvasTestSupport;
using UI::Canvas;
using UI::CanvasRenderer;

// Exercises a canvas renderer that is bound to one live world-space canvas, from the setter down
// to the element the canvas draws from. A setter leaves change bits on the renderer and queues it
// with the canvas manager; SyncDirtyElements then writes the marked parts into the bound element
// and raises flags on the canvas. The fixture binds the main element and runs one sync before each
// test, so a test sees only its own changes. A test that reads the element or the canvas totals
// has to sync first, since setters alone do not reach them.
class CanvasRendererTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Canvas = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
        m_Renderer = NewLiveRenderer(TransformOf(m_Canvas));
        m_Renderer->BindElement(m_Canvas->GetElementList(), m_Canvas, CanvasRenderer::kMainElement);
        // Uses up the changes left by creating and binding the renderer. The flags are cleared
        // after this sync and not before it, because the sync itself can raise them.
        m_Renderer->SyncDirtyElements();
        m_Canvas->ClearElementFlags();
    }
    // Looks the element up by its handle at each call, so no test depends on a reference taken
    // before the element list changed.
    UI::CanvasElement& MainElement() { return m_Canvas->GetElementList().GetElement(m_Renderer->GetHandle(CanvasRenderer::kMainElement)); }

    Canvas* m_Canvas = nullptr;
    CanvasRenderer* m_Renderer = nullptr;
};

TEST_F(CanvasRendererTest, SettersMarkTheirChangeBitsAndQueueTheRenderer)
{
    Material* material = NewRegisteredObject<Material>();
    struct Case
    {
        const char* what;
        void (*change)(CanvasRenderer&, Material*);
        // The bits that must be among those set; more may be set as well. A 0 is stricter: no bit
        // at all may be set and the renderer must not be queued.
        uint16_t bits;
    };
    // The rows run in order on one renderer and build on each other: the count of 2 makes slot 0
    // valid for the material, and the rows with 0 repeat the value the row before them set. Colour
    // is the exception, as the same value still marks. Clear marks what colour, mesh and material
    // mark together, 0x840 | 0x825 | 0x808 = 0x86D, and adds 0x400, which gives 0xC6D.
    const Case cases[] = {
        {"same colour", [](CanvasRenderer& r, Material*) { r.SetColor(r.GetColor()); }, 0x840},
        {"mesh", [](CanvasRenderer& r, Material*) { r.SetMesh(nullptr); }, 0x825},
        {"material count", [](CanvasRenderer& r, Material*) { r.SetMaterialCount(2); }, 0x808},
        {"material", [](CanvasRenderer& r, Material* m) { r.SetMaterial(m, 0); }, 0x808},
        {"the same material again", [](CanvasRenderer& r, Material* m) { r.SetMaterial(m, 0); }, 0},
        {"cull", [](CanvasRenderer& r, Material*) { r.SetShouldCull(true); }, 0xA00},
        {"cull unchanged", [](CanvasRenderer& r, Material*) { r.SetShouldCull(true); }, 0},
        {"clip on", [](CanvasRenderer& r, Material*) { r.EnableRectClipping(Rectf(0, 0, 4, 4)); }, 0x810},
        {"the same clip", [](CanvasRenderer& r, Material*) { r.EnableRectClipping(Rectf(0, 0, 4, 4)); }, 0},
        {"clip off", [](CanvasRenderer& r, Material*) { r.DisableRectClipping(); }, 0x810},
        {"clear", [](CanvasRenderer& r, Material*) { r.Clear(); }, 0xC6D},
        {"group", [](CanvasRenderer& r, Material*) { r.OnCanvasGroupChanged(); }, 0x880},
    };
    for (const Case& c : cases)
    {
        // These two syncs leave the renderer without bits and out of the canvas's queue. Without
        // them the marks of one row would carry into the next, and the rows that expect 0 would
        // fail.
        m_Renderer->SyncDirtyElements();
        UI::GetCanvasManager().SyncDirtyRenderers(m_Canvas);
        c.change(*m_Renderer, material);
        EXPECT_EQ(m_Renderer->GetChangeBits() & c.bits, c.bits) << c.what;
        if (c.bits == 0)
        {
            EXPECT_EQ(m_Renderer->GetChangeBits(), 0) << c.what;
        }
        EXPECT_EQ(UI::GetCanvasManager().IsRendererDirty(m_Canvas, m_Renderer), c.bits != 0) << c.what;
    }
}

TEST_F(CanvasRendererTest, ACanvasDestroyedFirstLeavesItsRenderersWithoutACanvas)
{
    // The id is read while the canvas still exists; looking it up after the destruction proves
    // that the object is really gone and not just detached.
    const int32_t canvasID = m_Canvas->GetInstanceID();
    DestroySingleObject(m_Canvas);
    m_Canvas = nullptr;
    ASSERT_EQ(Object::IDToPointer(canvasID), nullptr);
    EXPECT_EQ(m_Renderer->GetCanvas(), nullptr);
    // Setters and a sync reach no canvas: nothing reads the one that is gone.
    m_Renderer->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    m_Renderer->SetHasPopInstruction(true);
    m_Renderer->SyncDirtyElements();
    m_Renderer->OnTransformChanged(true);
    // The sync above had no element to write to, so it must not use up the bits; otherwise the
    // colour set meanwhile would be lost to the next canvas.
    EXPECT_NE(m_Renderer->GetChangeBits(), 0) << "kept for a canvas to come";
}

TEST_F(CanvasRendererTest, RefusedInputIsLoggedAndChangesNothing)
{
    Material* material = NewRegisteredObject<Material>();
    m_Renderer->SetMaterialCount(1);
    m_Renderer->SetMaterial(material, 0);
    // With one slot, 1 is the first index past the end and -1 the nearest below the start.
    for (const int32_t index : {1, -1})
    {
        ScopedLogCapture capture;
        m_Renderer->SetMaterial(nullptr, index);
        ASSERT_EQ(capture.Count(), 1u) << index;
        EXPECT_EQ(capture.Entry(0).message, "Failed setting material. Index is out of bounds.");
        // The refused call passed null, so a write that slipped through to slot 0 would show as a
        // changed id.
        EXPECT_EQ(m_Renderer->GetMaterialID(0), material->GetInstanceID());
    }
    m_Renderer->SetMaterialCount(-3);
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 0) << "a negative count is taken as 0";

    Mesh* unreadable = NewQuadMesh(1);
    unreadable->SetName("Locked");
    unreadable->SetIsReadable(false);
    {
        ScopedLogCapture capture;
        m_Renderer->SetMesh(unreadable);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_NE(capture.Entry(0).message.find("Mesh 'Locked' is not readable"), std::string::npos);
        EXPECT_EQ(capture.Entry(0).instanceID, unreadable->GetInstanceID());
        EXPECT_EQ(m_Renderer->GetMeshData(), nullptr);
    }

    Mesh* many = NewQuadMesh(10);
    many->SetName("Many");
    ScopedLogCapture capture;
    m_Renderer->SetMesh(many);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Mesh 'Many' has more than the 8 submeshes. Extra submeshes will be ignored.");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
    // Ten materials are asked for too, so the 8 slots come from the limit and not from a lack of
    // materials. At one quad per sub-mesh the total is 8 x 4 = 32 vertices, where all ten would
    // give 40.
    m_Renderer->SetMaterialCount(10);
    m_Renderer->SyncDirtyElements();
    EXPECT_EQ(MainElement().slotCount, 8);
    EXPECT_EQ(m_Canvas->GetElementList().GetVertexTotal(), 8u * 4u) << "only the first 8 sub-meshes count";
}

TEST_F(CanvasRendererTest, ContributionsFollowCullAndPopAndClearKeepsThePopMaterials)
{
    Mesh* mesh = NewQuadMesh(1);
    m_Renderer->SetMesh(mesh);
    m_Renderer->SyncDirtyElements();
    // One quad has 4 vertices and, as two triangles, 6 indices.
    EXPECT_EQ(m_Canvas->GetElementList().GetVertexTotal(), 4u);
    EXPECT_EQ(m_Canvas->GetElementList().GetIndexTotal(), 6u);
    m_Renderer->SetShouldCull(true);
    m_Renderer->SyncDirtyElements();
    EXPECT_EQ(m_Canvas->GetElementList().GetVertexTotal(), 0u) << "culled";
    m_Renderer->SetShouldCull(false);
    m_Renderer->SetHasPopInstruction(true);
    m_Renderer->SetMesh(mesh);
    m_Renderer->SyncDirtyElements();
    // Only the main element is bound here, so the doubling to 2 x 4 vertices and 2 x 6 indices
    // comes from the pop instruction and not from a second element.
    EXPECT_EQ(m_Canvas->GetElementList().GetVertexTotal(), 8u) << "twice with a pop instruction";
    EXPECT_EQ(m_Canvas->GetElementList().GetIndexTotal(), 12u);

    Material* pop = NewRegisteredObject<Material>();
    m_Renderer->SetPopMaterialCount(1);
    m_Renderer->SetPopMaterial(pop, 0);
    // Two ordinary materials against one pop material: the counts differ, so the checks tell which
    // list Clear emptied.
    m_Renderer->SetMaterialCount(2);
    m_Renderer->Clear();
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 0);
    ASSERT_EQ(m_Renderer->GetPopMaterialCount(), 1);
    EXPECT_EQ(m_Renderer->GetPopMaterialID(0), pop->GetInstanceID());

    // This renderer is live below the canvas but never bound to an element, so it has no depth to
    // report.
    CanvasRenderer* unbound = NewLiveRenderer(TransformOf(m_Canvas));
    EXPECT_EQ(unbound->GetAbsoluteDepth(), -1);
}

TEST_F(CanvasRendererTest, AOneBytePerPixelTexture2DIsAlphaOnly)
{
    // Both textures have the same size and differ in format alone, so the format decides the
    // answer.
    Texture2D* alpha = NewTexture2DObject(0, kMemTexture);
    ASSERT_TRUE(alpha->InitializeStorage(4, 4, kTexFormatAlpha8, 0, 1, 1));
    Texture2D* colour = NewTexture2DObject(0, kMemTexture);
    ASSERT_TRUE(colour->InitializeStorage(4, 4, kTexFormatRGBA32, 0, 1, 1));
    m_Renderer->SetTexture(alpha);
    EXPECT_TRUE(m_Renderer->IsAlphaOnlyTexture());
    m_Renderer->SetTexture(colour);
    EXPECT_FALSE(m_Renderer->IsAlphaOnlyTexture());
    m_Renderer->SetTexture(nullptr);
    EXPECT_EQ(m_Renderer->GetMainTextureID(), 0);
}

TEST_F(CanvasRendererTest, SyncWritesChangedPartsAndRaisesBatchesDirtyOnlyWhereItMust)
{
    Transform* transform = m_Renderer->GetGameObject().GetTransformPtr();
    m_Renderer->SetMesh(NewQuadMesh(1));
    transform->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(m_Renderer->HasMoved()) << "the move reaches the renderer through its change system";
    m_Renderer->SyncDirtyElements();
    // The quad spans x from 0 to 1 in its own space; moved by 5 it covers 5 to 6 in the canvas.
    EXPECT_FLOAT_EQ(MainElement().canvasMin.x, 5.0f);
    EXPECT_FLOAT_EQ(MainElement().canvasMax.x, 6.0f);
    EXPECT_EQ(MainElement().flat, 1);
    EXPECT_NE(m_Canvas->GetElementFlags() & UI::kCanvasBatchesDirty, 0);

    // Turned out of the canvas plane, the element is no longer flat.
    transform->SetRotation(EulerToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), kOrderXYZ));
    // Stands between the turn and the sync, as the same call did after the first move; its result
    // is not needed here.
    m_Renderer->HasMoved();
    m_Renderer->SyncDirtyElements();
    EXPECT_EQ(MainElement().flat, 0);

    // Cleared so that the flag checked below can only come from the colour change.
    m_Canvas->ClearElementFlags();
    m_Renderer->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    m_Renderer->SyncDirtyElements();
    EXPECT_EQ(MainElement().color[1], 0.0f);
    EXPECT_NE(m_Canvas->GetElementFlags() & UI::kCanvasBatchesDirty, 0);

    // An inactive renderer keeps its bits, unless they say to write anyway.
    m_Renderer->GetGameObject().SetSelfActive(false);
    m_Renderer->SetColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Renderer->SyncDirtyElements();
    EXPECT_NE(m_Renderer->GetChangeBits(), 0);
    // The element still holds the red written before, whose blue part is 0; a sync that wrote the
    // new colour would have made it 1.
    EXPECT_EQ(MainElement().color[2], 0.0f);
    // Clear puts 0x400 among the bits, which lets the next sync write and use up everything, the
    // colour held back above included.
    m_Renderer->Clear();
    m_Renderer->SyncDirtyElements();
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0) << "0x400 writes while inactive";
}

TEST_F(CanvasRendererTest, ThePopElementTakesThePopMaterials)
{
    Material* main = NewRegisteredObject<Material>();
    Material* pop = NewRegisteredObject<Material>();
    m_Renderer->SetMesh(NewQuadMesh(1));
    m_Renderer->SetMaterialCount(1);
    m_Renderer->SetMaterial(main, 0);
    m_Renderer->SetPopMaterialCount(1);
    m_Renderer->SetPopMaterial(pop, 0);
    // The fixture binds only the main element, so the pop element has to be bound before the sync
    // that fills both. The two share one mesh and differ in their materials.
    m_Renderer->BindElement(m_Canvas->GetElementList(), m_Canvas, CanvasRenderer::kPopElement);
    m_Renderer->SyncDirtyElements();
    UI::CanvasElement& popElement = m_Canvas->GetElementList().GetElement(m_Renderer->GetHandle(CanvasRenderer::kPopElement));
    EXPECT_EQ(MainElement().materialIDs[0], main->GetInstanceID());
    EXPECT_EQ(popElement.materialIDs[0], pop->GetInstanceID());
    EXPECT_EQ(popElement.meshData, m_Renderer->GetMeshData());
}
} // namespace CanvasRendererTests
