// Cameras rendered by the camera loop on the null device draw where their
// stack chooses: straight into the back buffer or the target texture, or into
// the stack's intermediate texture, which the last camera copies to the real
// target over its own rectangle (and which a first camera keeping the
// target's image starts from). The image filters read the same stack state.
#include <string>
#include <vector>
#include "Runtime/Camera/ImageFilterTargets.h"
#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace CameraRenderStackTests
{
// Where each camera drew, in rendering order, and what the image filters'
// lookups answered for it then.
struct DrawnInto
{
    std::string target;
    // Whether the image filters' lookup of the stack target gave the texture the camera was really
    // drawing into.
    bool filtersSeeTheSameTarget = false;
    bool lastOfStack = false;
};
// Both records are globals because the listener and the filter callback are plain functions that
// carry no pointer to the test. They are emptied before each row.
std::vector<DrawnInto> gDrawnInto;
// "source -> destination" of each image filter run.
std::vector<std::string> gFilterRuns;

std::string NameStackTarget(const Camera& camera, const RenderTexture* texture)
{
    const CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraState();
    // Has to come first: a camera without a target texture returns null too, and a null texture
    // would otherwise be named "target".
    if (!texture)
        return "back buffer";
    if (texture == camera.GetTargetTexture())
        return "target";
    // The state is checked because there may be no camera being rendered. What matches nothing,
    // such as a filter's temporary texture, ends up as "other".
    if (state && texture == state->GetBuiltinTexture(kCameraStackBuiltinCameraTarget))
        return "intermediate";
    return "other";
}

// Records the run and draws nothing, so a filter adds no quad of its own to the draw counts.
void RecordFilterRun(Behaviour*, Object* source, Object* destination)
{
    const Camera* camera = GetImageFilterCamera();
    if (!camera)
        return;
    gFilterRuns.push_back(NameStackTarget(*camera, static_cast<RenderTexture*>(source)) + " -> " +
                          NameStackTarget(*camera, static_cast<RenderTexture*>(destination)));
}

void RecordDrawTarget(const RenderLoopCall& call)
{
    // Other kinds of render loop call are skipped, which leaves one record per camera drawn.
    if (call.kind != RenderLoopCall::kDoRenderLoop || !call.camera)
        return;
    RenderTexture* current = call.camera->GetCurrentTargetTexture();
    // The lookups read the state of the camera being rendered now, so their answers have to be
    // stored here and not asked for after the frame.
    gDrawnInto.push_back({NameStackTarget(*call.camera, current), GetImageFilterStackTarget(true) == current,
                          IsImageFilterCameraLastOfStack()});
}

struct StackCamera
{
    // The defaults describe a plain camera that draws to the back buffer, so a row names just what
    // differs. Designated initializers must follow the order of these fields.
    bool forced = false;
    bool hdr = false;
    bool intoTarget = false;
    bool filter = false;
    uint32_t clearFlags = 2;
    Rectf viewport{0.0f, 0.0f, 1.0f, 1.0f};
};

class CameraRenderStackTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        CreateShaderPassContext();
        CreateScreenManager();
        // The screen size behind the expected rectangles: the right half of 64 by 32 becomes
        // "SetViewport 32 0 32 32".
        GetScreenManager().SetResolution(64, 32);
        gDrawnInto.clear();
        SetRenderLoopListener(&RecordDrawTarget);
        Quality().antiAliasing = 0;
    }
    void TearDown() override
    {
        // Removed first, so that nothing is recorded while the rest is taken down.
        SetRenderLoopListener(nullptr);
        DestroyScreenManager();
        CameraRenderTest::TearDown();
        DestroyShaderPassContext();
    }
    static uint32_t InUse() { return RenderBufferManager::Get()->GetInUseTextureCount(); }
};

TEST_F(CameraRenderStackTest, CamerasDrawWhereTheirStackChoosesAndTheLastOneCopiesToTheRealTarget)
{
    // Has to live through the whole test, since the copies between textures are drawn with these
    // shaders.
    const ScopedBuiltinShaders shaders;
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    const Rectf rightHalf(0.5f, 0.0f, 0.5f, 1.0f);
    const struct
    {
        const char* what;
        std::vector<StackCamera> cameras;
        bool tierHDR;
        std::vector<std::string> drawnInto;
        // Quads drawn (copies through the blit) and grabs of the target.
        size_t draws, grabs;
        // Empty by default, so rows without filters leave it out. In the row that keeps the image,
        // the one grab reads the target, one quad puts that image into the intermediate and the
        // second quad is the final copy: 2 draws, 1 grab.
        std::vector<std::string> filterRuns = {};
    } cases[] = {
        {"plain: straight into the back buffer", {{}}, false, {"back buffer"}, 0, 0},
        {"forced into a texture: the intermediate, copied once", {{.forced = true}}, false, {"intermediate"}, 1, 0},
        {"HDR with the tier's HDR", {{.hdr = true}}, true, {"intermediate"}, 1, 0},
        {"an LDR target texture is drawn into directly", {{.intoTarget = true}}, false, {"target"}, 0, 0},
        {"HDR into an LDR target texture", {{.hdr = true, .intoTarget = true}}, true, {"intermediate"}, 1, 0},
        {"two cameras share the intermediate, the last copies", {{.forced = true}, {}}, false, {"intermediate", "intermediate"}, 1, 0},
        {"a first camera keeping the image starts from it", {{.forced = true, .clearFlags = 3}}, false, {"intermediate"}, 2, 1},
        {"a narrower camera lands on its own rectangle", {{.forced = true, .viewport = rightHalf}}, false, {"intermediate"}, 1, 0},
        {"the last camera's filter writes the real target", {{.filter = true}}, false, {"intermediate"}, 0, 0, {"intermediate -> back buffer"}},
        // The first camera's filter cannot write what it reads: a temporary,
        // copied back; the last camera then copies to the back buffer.
        {"an earlier camera's filter writes the intermediate again", {{.filter = true}, {}}, false, {"intermediate", "intermediate"}, 2, 0,
         {"intermediate -> other"}},
    };
    for (const auto& c : cases)
    {
        Tier().useHDR = c.tierHDR;
        RenderTexture* target = MakeTarget(kGraphicsFormatRGBA8UNorm);
        std::vector<Camera*> cameras;
        for (const StackCamera& setup : c.cameras)
        {
            // The index goes in as a rising value, so cameras render in table order and
            // cameras.back() is the last of the stack.
            Camera* camera = MakeCamera(float(cameras.size()));
            camera->SetForceIntoRenderTexture(setup.forced);
            camera->SetHDR(setup.hdr);
            camera->SetClearFlags(setup.clearFlags);
            camera->SetNormalizedViewportRect(setup.viewport);
            if (setup.intoTarget)
                camera->SetTargetTexture(target);
            if (setup.filter)
            {
                ImageFilter filter;
                filter.callback = &RecordFilterRun;
                camera->GetImageFilters().AddImageFilter(filter);
            }
            cameras.push_back(camera);
        }
        // Cleared after the cameras are made, so that the records and the log hold the rendering
        // alone.
        gDrawnInto.clear();
        gFilterRuns.clear();
        device().ClearLoggedCalls();
        device().SetLogging(true);
        // Both calls are made for every row, as its cameras may draw to the screen or into a
        // target texture.
        GetRenderManager().RenderCameras(0);
        GetRenderManager().RenderOffscreenCameras();
        device().SetLogging(false);

        std::vector<std::string> drawnInto;
        for (size_t i = 0; i < gDrawnInto.size(); ++i)
        {
            drawnInto.push_back(gDrawnInto[i].target);
            EXPECT_TRUE(gDrawnInto[i].filtersSeeTheSameTarget) << c.what << ": camera " << i;
            // Just the final record may be marked last: with two cameras, the first must answer
            // false and the second true.
            EXPECT_EQ(gDrawnInto[i].lastOfStack, i + 1 == gDrawnInto.size()) << c.what << ": camera " << i;
        }
        EXPECT_EQ(drawnInto, c.drawnInto) << c.what;
        EXPECT_EQ(gFilterRuns, c.filterRuns) << c.what;
        EXPECT_EQ(Lines({GfxDeviceOp::kGrabIntoRenderTexture}).size(), c.grabs) << c.what;
        EXPECT_EQ(InUse(), 0u) << c.what << ": the stack's textures went back";

        // The last quad is the final copy: onto the real target, over the
        // last camera's rectangle.
        const std::vector<std::string> lines = Lines({GfxDeviceOp::kDrawBuffers, GfxDeviceOp::kSetViewport, GfxDeviceOp::kSetRenderTargetsImpl});
        // The log is replayed in order, remembering the latest viewport and targets. Each draw
        // takes a copy of them, so after the loop the copies belong to the last draw, whatever was
        // set after it.
        size_t draws = 0;
        std::string lastViewport, lastTargets, viewportOfLastDraw, targetsOfLastDraw;
        for (const std::string& line : lines)
        {
            if (line.rfind("DrawBuffers", 0) == 0)
            {
                ++draws;
                viewportOfLastDraw = lastViewport;
                targetsOfLastDraw = lastTargets;
            }
            else if (line.rfind("SetViewport", 0) == 0)
                lastViewport = line;
            else
                lastTargets = line;
        }
        EXPECT_EQ(draws, c.draws) << c.what;
        // A row without quads has no final copy whose place could be checked.
        if (c.draws != 0)
        {
            const Camera& last = *cameras.back();
            const RectInt rect = RoundRectfToRectInt(last.GetScreenViewportRect());
            const std::string expected = "SetViewport " + std::to_string(rect.x) + " " + std::to_string(rect.y) + " " +
                                         std::to_string(rect.width) + " " + std::to_string(rect.height);
            EXPECT_EQ(viewportOfLastDraw, expected) << c.what;
            const bool toBackBuffer = last.GetTargetTexture() == nullptr;
            // The log names the back buffer's colour surface in the target line, so the name must
            // appear exactly when the last camera has no target texture.
            EXPECT_EQ(targetsOfLastDraw.find("backbuffer-color") != std::string::npos, toBackBuffer) << c.what << ": " << targetsOfLastDraw;
        }
        // The cameras outlive their row. Left enabled, they would be rendered again with the next
        // row's cameras and add to its records.
        for (Camera* camera : cameras)
        {
            camera->SetTargetTexture(nullptr);
            camera->SetEnabled(false);
        }
    }
}
} // namespace CameraRenderStackTests
