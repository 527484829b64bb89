// Screen-overlay drawing per display: the one-time set-up, the VR warning and the walk through
// nested canvases.
#include <gtest/gtest.h>
#include <string>
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace CanvasOverlayTests
{
using namespace CanvasTestSupport;
using UI::Canvas;

class ActiveFakeVRDevice : public IVRDevice
{
public:
    void BeforeSceneLoad() override {}
    bool GetActive() const override { return true; }
};

class CanvasOverlayTest : public CanvasScreenTest
{
protected:
    // The VR device is a local of the test body and is already destroyed when this runs, so its
    // registration is dropped before the base tear-down.
    void TearDown() override
    {
        SetIVRDevice(nullptr);
        CanvasScreenTest::TearDown();
    }
    // Counts over the whole log, which fills only after a test calls SetLogging(true), so a later
    // count includes the calls of earlier draws.
    int CountCalls(GfxDeviceOp op) const
    {
        int count = 0;
        for (const GfxDeviceCall& call : m_Device->Device().GetLoggedCalls())
            count += call.op == op ? 1 : 0;
        return count;
    }
    // Gives an empty string when the call was never logged, so a comparison fails with a readable
    // message.
    std::string FirstLine(GfxDeviceOp op) const
    {
        for (const GfxDeviceCall& call : m_Device->Device().GetLoggedCalls())
        {
            if (call.op == op)
                return call.line.c_str();
        }
        return "";
    }
};

TEST_F(CanvasOverlayTest, OnlyADisplayWithAnOverlayCanvasIsSetUpAndThenOnlyOnce)
{
    NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
    m_Device->Device().SetLogging(true);

    // Display 1 has no overlay canvas. Its zero counts also show that the single clear found
    // afterwards came from drawing display 0.
    UI::GetCanvasManager().RenderOverlays(1);
    EXPECT_EQ(CountCalls(GfxDeviceOp::kClear), 0);
    EXPECT_EQ(CountCalls(GfxDeviceOp::kSetViewport), 0);

    UI::GetCanvasManager().RenderOverlays(0);
    EXPECT_EQ(CountCalls(GfxDeviceOp::kClear), 1) << "two overlay canvases, one set-up";
    // rfind with position 0 can match only at the start, so this is a prefix test; a mismatch
    // gives npos and not 0.
    EXPECT_EQ(FirstLine(GfxDeviceOp::kClear).rfind("Clear 4 ", 0), 0u) << FirstLine(GfxDeviceOp::kClear);
    EXPECT_EQ(FirstLine(GfxDeviceOp::kSetViewport), "SetViewport 0 0 640 480");
    const Vector4f screen = GetGfxDevice().GetBuiltinParams().vectors[39];
    EXPECT_FLOAT_EQ(screen.x, 640.0f);
    EXPECT_FLOAT_EQ(screen.y, 480.0f);
    // The last two components are one plus the reciprocal of the size: 1.0015625 for a width of
    // 640 and about 1.0020833 for a height of 480.
    EXPECT_FLOAT_EQ(screen.z, 1.0f + 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(screen.w, 1.0f + 1.0f / 480.0f);
}

TEST_F(CanvasOverlayTest, AnOverlayCanvasWarnsOnceWhileVRIsActiveUntilTheWarningIsCleared)
{
    Canvas* canvas = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    canvas->GetGameObject().SetName("HUD");
    ActiveFakeVRDevice vr;
    SetIVRDevice(&vr);
    ScopedLogCapture capture;

    // Two draws with one message expected: the second finds the warning already given.
    UI::GetCanvasManager().RenderOverlays(0);
    UI::GetCanvasManager().RenderOverlays(0);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message.rfind("A Canvas named \"HUD\" with a render mode of ScreenSpaceOverlay is being used while VR is also enabled.", 0), 0u)
        << capture.Entry(0).message;
    // The log entry carries the ID of the game object, not that of the canvas component.
    EXPECT_EQ(capture.Entry(0).instanceID, canvas->GetGameObject().GetInstanceID());

    UI::GetCanvasManager().ClearOverlayInVRWarning();
    UI::GetCanvasManager().RenderOverlays(0);
    EXPECT_EQ(capture.Count(), 2u);
}

TEST_F(CanvasOverlayTest, ANestedBatchWhoseCanvasWentDrawsNothingInsteadOfReadingPastTheChildren)
{
    Material* material = NewRegisteredObject<Material>();
    Canvas* root = NewLiveCanvas(nullptr, UI::kCanvasScreenSpaceOverlay);
    Canvas* nested = nullptr;
    for (int32_t i = 0; i < 2; ++i)
    {
        // The nested canvas is made in the second pass, after the root's own quad, so each of the
        // two canvases holds one quad.
        if (i == 1)
            nested = NewLiveCanvas(TransformOf(root), UI::kCanvasScreenSpaceOverlay);
        UI::CanvasRenderer* renderer = NewLiveRenderer(i == 0 ? TransformOf(root) : TransformOf(nested));
        renderer->SetMesh(NewQuadMesh(1));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
    }
    root->UpdateBatches(false);
    // The batches are read by reference below, so the jobs working on them have to finish first.
    UI::WaitForCanvasJobs(root->GetBatchGenerator());
    const dynamic_array<UI::CanvasBatch>& batches = root->GetBatchGenerator().GetBatches();
    ASSERT_EQ(batches.size(), 2u);
    // The batch refers to its nested canvas by number, not by pointer, so the number stays behind
    // when the canvas is destroyed.
    ASSERT_EQ(batches[1].nestedCanvas, 1);

    // The child goes between the rebuild and the draw.
    DestroyObjectChecked(&nested->GetGameObject(), true);
    // The list of children is now empty while the batches still come from the earlier rebuild.
    // Drawing directly, with no further UpdateBatches, keeps that mismatch in place for the draw.
    ASSERT_TRUE(root->GetNestedCanvases().empty());
    m_Device->Device().SetLogging(true);
    root->RenderOverlayBatches();
    EXPECT_EQ(CountCalls(GfxDeviceOp::kDrawBuffers), 0);
}
} // namespace CanvasOverlayTests
