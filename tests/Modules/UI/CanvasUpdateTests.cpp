// A canvas's frame update: the element order with nested-canvas placeholders, absolute depths,
// the nested children's order, the sorting cell size and when new jobs are scheduled.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace CanvasUpdateTests
{
using namespace CanvasTestSupport;
using UI::Canvas;
using UI::CanvasRenderer;

// Drives canvas trees through UpdateBatches on a null graphics device, then reads back the element
// list, the depths, the nested order, the bounds flags and, without an update, the sorting cell
// size. The renderers made to draw share one material and one quad mesh, so they differ only in
// their place in the hierarchy. A test builds its tree first and updates only the root, whose
// update reaches the nested canvases too. The fixture remembers its canvases because their batches
// have to be released while both they and the device are still alive.
class CanvasUpdateTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Device = new ScopedNullGfxDevice();
        m_Material = NewRegisteredObject<Material>();
        m_Mesh = NewQuadMesh(1);
    }
    void TearDown() override
    {
        // The batch generators are reached through the canvases, so this comes before the base
        // TearDown, and before the device is deleted.
        for (Canvas* canvas : m_Canvases)
            UI::ReleaseCanvasBatches(canvas->GetBatchGenerator());
        delete m_Device;
        ObjectModelTest::TearDown();
    }
    Canvas* NewCanvas(Transform* parent)
    {
        Canvas* canvas = NewLiveCanvas(parent, UI::kCanvasWorldSpace);
        m_Canvases.push_back(canvas);
        return canvas;
    }
    CanvasRenderer* NewDrawingRenderer(Transform* parent)
    {
        CanvasRenderer* renderer = NewLiveRenderer(parent);
        renderer->SetMesh(m_Mesh);
        // The slot count comes before the material, so that slot 0 exists when it is filled.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_Material, 0);
        return renderer;
    }

    ScopedNullGfxDevice* m_Device = nullptr;
    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
    std::vector<Canvas*> m_Canvases;
};

TEST_F(CanvasUpdateTest, ARendererBelowANestedCanvasIsNumberedBetweenTheRenderersAroundItsPlaceholder)
{
    Canvas* root = NewCanvas(nullptr);
    CanvasRenderer* before = NewDrawingRenderer(TransformOf(root));
    Canvas* nested = NewCanvas(TransformOf(root));
    CanvasRenderer* inside = NewDrawingRenderer(TransformOf(nested));
    CanvasRenderer* after = NewDrawingRenderer(TransformOf(root));
    ASSERT_EQ(nested->GetParentCanvas(), root);

    // The nested canvas is not updated by itself; its renderer's depth comes out of this one call
    // on the root.
    root->UpdateBatches(false);

    // Traced: the first renderer takes 0, the placeholder at element 1 passes the numbering on to
    // the nested renderer, which takes 1, and the renderer after it goes on with 2.
    EXPECT_EQ(before->GetAbsoluteDepth(), 0);
    EXPECT_EQ(inside->GetAbsoluteDepth(), 1);
    EXPECT_EQ(after->GetAbsoluteDepth(), 2);
    const dynamic_array<UI::CanvasElement>& elements = root->GetElementList().GetElements();
    ASSERT_EQ(elements.size(), 3u) << "two renderers and the nested canvas's placeholder";
    EXPECT_EQ(elements[1].nestedCanvas, 1);
    EXPECT_EQ(elements[1].elementIndex, 1u);
    EXPECT_EQ(nested->GetElementList().GetElementCount(), 1u) << "the nested renderer belongs to its own canvas";
    // Both flags are masked together, so either one left set fails the check.
    EXPECT_EQ(root->GetElementFlags() & (UI::kCanvasBatchesDirty | UI::kCanvasElementOrderDirty), 0);
}

TEST_F(CanvasUpdateTest, NestedCanvasesOfEqualSortingKeepHierarchyOrderAndAnUnplacedOneGoesLast)
{
    Canvas* root = NewCanvas(nullptr);
    // Made first on purpose: hierarchy order alone would put it in front, so finding it last shows
    // that the missing placeholder decides.
    Canvas* empty = NewCanvas(TransformOf(root)); // no renderer: it gets no placeholder
    Canvas* first = NewCanvas(TransformOf(root));
    NewDrawingRenderer(TransformOf(first));
    Canvas* second = NewCanvas(TransformOf(root));
    NewDrawingRenderer(TransformOf(second));

    root->UpdateBatches(false);

    const dynamic_array<Canvas*>& nested = root->GetNestedCanvases();
    ASSERT_EQ(nested.size(), 3u);
    EXPECT_EQ(nested[0], first);
    EXPECT_EQ(nested[1], second);
    EXPECT_EQ(nested[2], empty);
    EXPECT_EQ(empty->GetHierarchyIndex(), -1.0f);
}

TEST_F(CanvasUpdateTest, TheCellSizeFollowsTheRectAndBucketIsAtLeastOneAnd120WithoutARect)
{
    struct Case
    {
        float width, height, bucket;
        int32_t cellSize;
    };
    // The larger side times the bucket: 1000 x 0.5 = 500 and 800 x 0.1 = 80. A bucket of 0 gives
    // 100 for a side of 1000, just as 0.1 would. A product below one, such as 4 x 0.1 = 0.4 or an
    // empty rect, comes out as 1.
    const Case cases[] = {{1000.0f, 500.0f, 0.0f, 100}, {1000.0f, 500.0f, 0.5f, 500}, {300.0f, 800.0f, 0.1f, 80}, {0.0f, 0.0f, 0.0f, 1}, {4.0f, 4.0f, 0.1f, 1}};
    for (const Case& c : cases)
    {
        Canvas* canvas = NewCanvas(nullptr);
        canvas->SetSortingBucketNormalizedSize(c.bucket);
        static_cast<RectTransform*>(canvas->GetGameObject().QueryComponentByType(RectTransform::GetClassType()))->SetSizeDelta(Vector2f(c.width, c.height));
        EXPECT_EQ(canvas->ComputeCanvasCellSize(), c.cellSize) << c.width << " x " << c.height << " at " << c.bucket;
    }
    // This object has a plain Transform instead of a RectTransform, so there is no rect to
    // measure.
    GameObject* plain = NewRegisteredObject<GameObject>();
    plain->AddComponentInternal(NewRegisteredObject<Transform>());
    Canvas* withoutRect = NewRegisteredObject<Canvas>();
    plain->AddComponentInternal(withoutRect);
    EXPECT_EQ(withoutRect->ComputeCanvasCellSize(), 120);
}

TEST_F(CanvasUpdateTest, OnlyAChangedCanvasSchedulesJobsAndDirtiesTheBoundsUpItsChain)
{
    Canvas* root = NewCanvas(nullptr);
    Canvas* nested = NewCanvas(TransformOf(root));
    CanvasRenderer* renderer = NewDrawingRenderer(TransformOf(nested));
    root->UpdateBatches(false);
    Vector3f min, max;
    // Reading the bounds leaves the dirty flag clear, so a flag seen later must come from one of
    // the updates that follow.
    root->GetBounds(min, max);
    EXPECT_EQ(max.x, 1.0f) << "the nested canvas's quad is in its root's bounds";
    ASSERT_FALSE(root->IsBoundsDirty());

    root->UpdateBatches(false);
    EXPECT_FALSE(root->IsBoundsDirty()) << "nothing changed: no jobs";
    EXPECT_FALSE(nested->IsBoundsDirty());

    // The only change is in the nested canvas; the root has none of its own and must still end up
    // dirty.
    renderer->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    root->UpdateBatches(false);
    EXPECT_TRUE(nested->IsBoundsDirty());
    EXPECT_TRUE(root->IsBoundsDirty()) << "the nested canvas's new jobs dirty the bounds above it";
}
} // namespace CanvasUpdateTests
