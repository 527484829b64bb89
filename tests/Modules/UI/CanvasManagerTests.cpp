// The canvas manager's place in the frame: the hooks it fills and clears, and the update of
// every listed canvas before the canvases render.
#include <gtest/gtest.h>
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace CanvasManagerTests
{
using namespace CanvasTestSupport;
using UI::Canvas;

TEST(CanvasManagerFrameHooks, TheManagerFillsItsFrameHooksAndClearsThemWhenItGoes)
{
    UI::DestroyCanvasManager();
    UI::CreateCanvasManager();
    const PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    EXPECT_NE(hooks.willRenderCanvases, nullptr);
    EXPECT_NE(hooks.willRenderCanvasesLate, nullptr);
    EXPECT_NE(FindPlayerLoopSystem("EarlyUpdate/UpdateCanvasRectTransform"), nullptr);
    EXPECT_NE(FindPlayerLoopSystem("PostLateUpdate/UpdateCanvasRectTransform"), nullptr);

    UI::DestroyCanvasManager();
    EXPECT_EQ(hooks.willRenderCanvases, nullptr);
    EXPECT_EQ(hooks.willRenderCanvasesLate, nullptr);
    EXPECT_EQ(FindPlayerLoopSystem("EarlyUpdate/UpdateCanvasRectTransform"), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem("PostLateUpdate/UpdateCanvasRectTransform"), nullptr);
    UI::CreateCanvasManager();
}

class CanvasManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Device = new ScopedNullGfxDevice();
    }
    void TearDown() override
    {
        for (Canvas* canvas : UI::GetCanvasManager().GetCanvases())
            UI::ReleaseCanvasBatches(canvas->GetBatchGenerator());
        delete m_Device;
        ObjectModelTest::TearDown();
    }
    ScopedNullGfxDevice* m_Device = nullptr;
};

TEST_F(CanvasManagerTest, TheLateWillRenderHookUpdatesTheBatchesOfEveryListedCanvas)
{
    Material* material = NewRegisteredObject<Material>();
    Canvas* canvases[2];
    for (Canvas*& canvas : canvases)
    {
        canvas = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
        UI::CanvasRenderer* renderer = NewLiveRenderer(TransformOf(canvas));
        renderer->SetMesh(NewQuadMesh(1));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
    }

    GetPlayerLoopSystemTable().hooks.willRenderCanvasesLate();

    for (Canvas* canvas : canvases)
    {
        EXPECT_EQ(canvas->GetElementFlags() & (UI::kCanvasBatchesDirty | UI::kCanvasElementOrderDirty), 0);
        EXPECT_EQ(canvas->GetElementList().GetElementCount(), 1u);
        Vector3f min, max;
        canvas->GetBounds(min, max);
        EXPECT_EQ(max.x, 1.0f) << "the quad reached the canvas's batches";
    }
}
} // namespace CanvasManagerTests
