// Screen-camera and world canvases handed to the cameras as draw requests, and the requests
// themselves: what they hold, the render node they make and what they release.
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include "Modules/UI/CanvasBatchIntermediateRenderer.h"
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/UIDefaultMaterials.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/IntermediateRenderers.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace CanvasEmissionTests
{
using namespace CanvasTestSupport;
using UI::Canvas;
using UI::CanvasBatchIntermediateRenderer;

// Builds canvases with one quad each, has them queue draw requests on live cameras, and reads
// those requests back. Requests are made either by the player loop's emit hook, which goes over
// the cameras, or by a direct EmitBatchesForCamera call with a counter the test owns. They land in
// the intermediate renderer list kept under the camera's instance ID, where RequestsOf finds them.
// The quads share one material made per test. Batches must be updated and their jobs finished
// before emission, and the lists are cleared before the base fixture tears down the objects the
// requests point to.
class CanvasEmissionTest : public CanvasScreenTest
{
protected:
    void SetUp() override
    {
        CanvasScreenTest::SetUp();
        m_Material = NewRegisteredObject<Material>();
    }
    void TearDown() override
    {
        // Queued requests hold pointers to canvases, buffers and sheets, so they have to go before
        // the base class takes the object model down.
        GetIntermediateRendererManager().ClearEveryList();
        CanvasScreenTest::TearDown();
    }

    // Activates the object first and sets the enabled state last, so a camera made with false sits
    // disabled on an active object. That leaves the enabled flag as the one difference from the
    // other cameras.
    static Camera* NewLiveCamera(bool enabled = true)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        Camera* camera = NewRegisteredObject<Camera>();
        gameObject->AddComponentInternal(camera);
        gameObject->Activate();
        camera->SetEnabled(enabled);
        return camera;
    }

    // A canvas of the mode with one quad, its batches updated.
    Canvas* NewCanvasWithQuad(int32_t mode, Camera* camera = nullptr)
    {
        Canvas* canvas = NewLiveCanvas(nullptr, mode);
        canvas->SetCamera(camera);
        UI::CanvasRenderer* renderer = NewLiveRenderer(TransformOf(canvas));
        renderer->SetMesh(NewQuadMesh(1));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_Material, 0);
        canvas->UpdateBatches(false);
        // UpdateBatches leaves work to jobs. Waiting here means callers can emit, compare buffers
        // or destroy the canvas without racing a worker.
        UI::WaitForCanvasJobs(canvas->GetBatchGenerator());
        return canvas;
    }

    // Returns the requests in list order, which the tests compare against the order of emission.
    // The cast is unchecked and holds because these tests put nothing but canvas requests into the
    // lists. The pointers still belong to the list and go stale once it is cleared.
    static std::vector<CanvasBatchIntermediateRenderer*> RequestsOf(Camera* camera)
    {
        std::vector<CanvasBatchIntermediateRenderer*> requests;
        const IntermediateRenderers* list = GetIntermediateRendererManager().ListForCamera(camera->GetInstanceID());
        for (uint32_t i = 0; i < list->GetCount(); ++i)
            requests.push_back(static_cast<CanvasBatchIntermediateRenderer*>(list->GetNodes()[i].renderer));
        return requests;
    }

    // Shared by every quad canvas of a test. A test that destroys it sets it to null.
    Material* m_Material = nullptr;
};

// The world canvas is emitted first and takes number 1 on the first camera and 2 on the second;
// the camera canvas then takes 3 on the second camera alone. The disabled camera gets nothing from
// the loop, so the single request found on it later must come from the forced render.
TEST_F(CanvasEmissionTest, AWorldCanvasReachesEveryCameraACameraCanvasItsOwnAndADisabledCameraOnlyWhenForced)
{
    Camera* first = NewLiveCamera();
    Camera* second = NewLiveCamera();
    Camera* disabled = NewLiveCamera(false);
    Canvas* world = NewCanvasWithQuad(UI::kCanvasWorldSpace);
    Canvas* onSecond = NewCanvasWithQuad(UI::kCanvasScreenSpaceCamera, second);
    ASSERT_EQ(onSecond->GetRenderMode(), UI::kCanvasScreenSpaceCamera);

    GetPlayerLoopSystemTable().hooks.emitGeometry();

    struct Expected
    {
        Camera* camera;
        std::vector<std::pair<Canvas*, uint16_t>> requests; // canvas, batch number
    };
    // The counter runs over the whole call: canvases in list order, cameras in theirs.
    const Expected unforced[] = {{first, {{world, 1}}}, {second, {{world, 2}, {onSecond, 3}}}, {disabled, {}}};
    for (const Expected& expected : unforced)
    {
        // Comparing whole vectors of pairs checks the number of requests, their order and their
        // batch numbers at once.
        std::vector<std::pair<Canvas*, uint16_t>> seen;
        for (CanvasBatchIntermediateRenderer* request : RequestsOf(expected.camera))
            seen.emplace_back(request->GetCanvas(), request->GetBatchNumber());
        EXPECT_EQ(seen, expected.requests);
    }

    // The standalone callback renders one camera outside the loop. The camera canvas stays out of
    // the result because it belongs to the second camera.
    GlobalCallbacks::Get().standaloneCameraRender.Invoke(*disabled);
    const std::vector<CanvasBatchIntermediateRenderer*> forced = RequestsOf(disabled);
    ASSERT_EQ(forced.size(), 1u) << "a standalone render is forced";
    EXPECT_EQ(forced[0]->GetCanvas(), world);
    EXPECT_EQ(forced[0]->GetSortingData(), UI::CanvasDrawRequestSortingValue(0, 0));
    EXPECT_EQ(forced[0]->GetEntries().size(), 1u);
    // The request shares the generator's buffers by pointer instead of holding a copy.
    EXPECT_EQ(forced[0]->GetBuffers(), world->GetBatchGenerator().m_Buffers);
}

// The low word is (layer + 32768) mod 65536 in its upper half and order + 32768 in its lower half,
// so negative values sort before positive ones as unsigned numbers. Layer -32768 with order 32767
// gives 0x0000 and 0xFFFF. A layer past 16 bits wraps and must not spill into the high word: 40000
// becomes 7232, which is 0x1C40.
TEST(CanvasDrawRequestSorting, TheHighWordHoldsNoSortingGroupAndTheLowWordLayerAndOrderMovedIntoSixteenBits)
{
    struct Case
    {
        int32_t layerValue;
        int32_t order;
        uint64_t expected;
    };
    const Case cases[] = {
        {0, 0, 0xFFFFF00080008000ull},
        {-32768, 32767, 0xFFFFF0000000FFFFull},
        {32767, -32768, 0xFFFFF000FFFF0000ull},
        {40000, 1, 0xFFFFF0001C408001ull}, // (40000 + 32768) mod 65536 = 7232
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::CanvasDrawRequestSortingValue(c.layerValue, c.order), c.expected) << c.layerValue << " " << c.order;
}

// No canvas is made here, so the callbacks are heard for the camera even when the test has given
// it nothing to draw. Each of the two rounds passes the same camera as both arguments.
TEST_F(CanvasEmissionTest, TheEmittedCallbacksHearEachMatchingCameraAndOneThatLeavesWhileCalledIsCompacted)
{
    Camera* camera = NewLiveCamera();
    // The callbacks are plain function pointers, so their lambdas cannot capture locals and have
    // to record into statics. Statics outlive one run of the test, hence the reset before use.
    static std::vector<std::pair<Camera*, Camera*>> heard;
    static int leaverCalls;
    heard.clear();
    leaverCalls = 0;
    using Callback = void (*)(Camera&, Camera&);
    static const Callback listener = [](Camera& a, Camera& b) { heard.emplace_back(&a, &b); };
    // Declared before it is assigned because the lambda names this variable to unregister itself.
    static Callback leaver;
    leaver = [](Camera&, Camera&) {
        ++leaverCalls;
        UI::GetCanvasManager().GetGeometryEmittedCallbacks().Unregister(leaver);
    };
    CallbackArray<Camera&, Camera&>& callbacks = UI::GetCanvasManager().GetGeometryEmittedCallbacks();
    // The leaver goes first on purpose: it removes itself while the listener is still waiting for
    // its turn. If the array moved its entries during the call, the listener would miss the first
    // round and be heard once instead of twice.
    callbacks.Register(leaver);
    callbacks.Register(listener);

    GetPlayerLoopSystemTable().hooks.emitGeometry();
    GetPlayerLoopSystemTable().hooks.emitGeometry();

    EXPECT_EQ(heard, (std::vector<std::pair<Camera*, Camera*>>{{camera, camera}, {camera, camera}}));
    EXPECT_EQ(leaverCalls, 1);
    EXPECT_EQ(callbacks.GetCount(), 1u);
    // The callback array belongs to the global canvas manager, so a listener left behind would
    // still be called in later tests.
    callbacks.Unregister(listener);
}

// Follows one request through its whole life: emitted, turned into a node, the node cleared, then
// the canvas destroyed while the request is still queued. Sheet reference counts are compared with
// a starting value at each stage.
TEST_F(CanvasEmissionTest, ARequestNodeHoldsItsOwnSheetsKeepsTheClipKeywordAndNeedsEntriesAndALiveMaterial)
{
    ScopedBuiltinShaders shaders({{17, "Internal-ErrorShader"}, {90, "UI-Default"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    ASSERT_NE(UI::GetDefaultUIMaterial(), nullptr);
    m_Material->SetShader(UI::GetDefaultUIMaterial()->GetShader());
    m_Material->EnableKeyword("QUARN_UI_CLIP_RECT");
    // Without this check the later one, that the keyword is still enabled, could not tell a
    // restored keyword from one that was never set.
    ASSERT_TRUE(m_Material->IsKeywordEnabled("QUARN_UI_CLIP_RECT"));
    Camera* camera = NewLiveCamera();
    Canvas* world = NewCanvasWithQuad(UI::kCanvasWorldSpace);
    uint16_t counter = 0;
    world->EmitBatchesForCamera(camera, counter, false);
    ASSERT_EQ(RequestsOf(camera).size(), 1u);
    CanvasBatchIntermediateRenderer* request = RequestsOf(camera)[0];
    // The renderer has no clip rectangle although its material carries the clip keyword. This
    // mismatch is what makes the keyword's state after the node set-up worth checking.
    EXPECT_FALSE(request->UsesClipRect());
    ShaderPropertySheet* sheet = request->GetEntries()[0].sheet;
    ASSERT_NE(sheet, nullptr);
    const int32_t sheetReferences = sheet->GetReferenceCount();

    RenderNodeQueue queue;
    // AddAsRenderNode writes into a slot that must already exist and returns its index, 0 here, or
    // -1 when it adds nothing.
    queue.GetNodes().resize(1);
    PerThreadPageAllocator allocator;
    allocator.SetPageAllocator(queue.GetAllocator());
    RenderNodeAddContext context;
    context.allocator = &allocator;
    ASSERT_EQ(request->AddAsRenderNode(queue, context), 0);
    EXPECT_TRUE(m_Material->IsKeywordEnabled("QUARN_UI_CLIP_RECT")) << "put back after the node set-up";
    // The counter started at 0 and the first batch takes 1, which the node carries as its order
    // within the canvas.
    EXPECT_EQ(queue.GetNodes()[0].canvasSubOrder, 1u);
    // The node takes a reference of its own, so the sheet stays alive for the node even if the
    // request drops it first.
    EXPECT_EQ(sheet->GetReferenceCount(), sheetReferences + 1);
    // The slot was made by resizing, so the test itself says that one node is in use before Clear
    // gives back what the node holds.
    queue.SetUsedCount(1);
    queue.Clear(false);
    EXPECT_EQ(sheet->GetReferenceCount(), sheetReferences);

    // A canvas that goes takes its buffers and sheets back from the queued request at once.
    DestroyObjectChecked(world, true);
    // The request stays in the camera's list, so the pointer is still good; it has just been
    // emptied.
    EXPECT_TRUE(request->GetEntries().empty());
    EXPECT_EQ(request->GetBuffers(), nullptr);
    EXPECT_EQ(request->GetCanvas(), nullptr);
    // A slot is provided again so that the -1 below comes from the empty request and not from a
    // lack of room.
    queue.GetNodes().resize(1);
    EXPECT_EQ(request->AddAsRenderNode(queue, context), -1) << "no entries";
}

// Covers three separate reasons for adding nothing: the list is locked for culling, the material
// has gone by the time the node is made, and the canvas has no batches.
TEST_F(CanvasEmissionTest, ARequestWithADestroyedMaterialOrEmptyBoundsOrRefusedAfterCullingAddsNothing)
{
    Camera* camera = NewLiveCamera();
    Canvas* world = NewCanvasWithQuad(UI::kCanvasWorldSpace);
    uint16_t counter = 0;

    IntermediateRenderers& list = *GetIntermediateRendererManager().ListForCamera(camera->GetInstanceID());
    // The live count is global, so the test compares it with a value taken beforehand instead of
    // with zero.
    const uint32_t live = UI::GetLiveCanvasBatchRequestCount();
    // While the lock is held the list refuses additions. It is taken back right after the
    // emission, or the next one would be refused too.
    list.AddCullingLock(1);
    world->EmitBatchesForCamera(camera, counter, false);
    list.AddCullingLock(-1);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(UI::GetLiveCanvasBatchRequestCount(), live) << "a refused request is released at once";

    world->EmitBatchesForCamera(camera, counter, false);
    ASSERT_EQ(list.GetCount(), 1u);
    // The request is already queued when its material goes, so the loss has to be noticed when the
    // node is made and not just at emission.
    DestroySingleObject(m_Material);
    m_Material = nullptr;
    RenderNodeQueue queue;
    queue.GetNodes().resize(1);
    PerThreadPageAllocator allocator;
    allocator.SetPageAllocator(queue.GetAllocator());
    RenderNodeAddContext context;
    context.allocator = &allocator;
    EXPECT_EQ(RequestsOf(camera)[0]->AddAsRenderNode(queue, context), -1);

    Canvas* empty = NewLiveCanvas(nullptr, UI::kCanvasWorldSpace);
    empty->UpdateBatches(false);
    const uint32_t before = list.GetCount();
    // Forced, so the unchanged count is down to the canvas having no renderers and not to the
    // state of the camera.
    empty->EmitBatchesForCamera(camera, counter, true);
    EXPECT_EQ(list.GetCount(), before);
    // One pool bubble must have room for at least one whole request.
    EXPECT_GE(UI::GetCanvasBatchRequestPoolBubbleSize(), sizeof(CanvasBatchIntermediateRenderer));
}
} // namespace CanvasEmissionTests
