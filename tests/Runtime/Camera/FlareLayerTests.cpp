// The flare layer: enabling registers its camera with the flare manager and
// disabling takes it out again; the flare constants exist from start-up.
#include <gtest/gtest.h>
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

namespace FlareLayerTests
{
// Creates the flare manager only when there is none, so one left by an earlier test is used again.
class FlareLayerTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        if (!GetFlareManager())
            InitializeFlareManager();
    }
    FlareLayer* AddLayer(Camera& camera)
    {
        FlareLayer* layer = NewRegisteredObject<FlareLayer>();
        // Attaching is enough to register the camera: the tests look up its brightness list
        // straight after this, without enabling the layer themselves.
        camera.GetGameObject().AddComponentInternal(layer);
        return layer;
    }
};

TEST_F(FlareLayerTest, EnablingRegistersTheCameraAndDisablingRemovesIt)
{
    Camera* camera = MakeCamera();
    EXPECT_EQ(GetFlareManager()->GetCameraBrightness(*camera), nullptr) << "a camera without a layer shows no flares";
    // Added before the layer, so the camera's new list must already have one slot for this flare,
    // starting at 0.
    GetFlareManager()->AddFlare();
    FlareLayer* layer = AddLayer(*camera);
    const std::vector<float>* brightness = GetFlareManager()->GetCameraBrightness(*camera);
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(*brightness, std::vector<float>{0.0f});
    layer->SetEnabled(false);
    EXPECT_EQ(GetFlareManager()->GetCameraBrightness(*camera), nullptr);
    layer->SetEnabled(true);
    EXPECT_NE(GetFlareManager()->GetCameraBrightness(*camera), nullptr);
}

// The manager's entry belongs to the camera and does not count its layers. Disabling the first
// layer removes it while the second is still enabled, and disabling the second must then cope with
// an entry that is already gone.
TEST_F(FlareLayerTest, OfTwoLayersTheFirstDisableRemovesTheEntry)
{
    Camera* camera = MakeCamera();
    FlareLayer* first = AddLayer(*camera);
    FlareLayer* second = AddLayer(*camera);
    ASSERT_NE(GetFlareManager()->GetCameraBrightness(*camera), nullptr);
    first->SetEnabled(false);
    EXPECT_EQ(GetFlareManager()->GetCameraBrightness(*camera), nullptr);
    second->SetEnabled(false);
    EXPECT_EQ(GetFlareManager()->GetCameraBrightness(*camera), nullptr);
}

TEST_F(FlareLayerTest, ADestroyedCameraLeavesTheFlareManager)
{
    Camera* camera = MakeCamera();
    AddLayer(*camera);
    const Camera* address = camera;
    ASSERT_NE(GetFlareManager()->GetCameraBrightness(*address), nullptr);
    // The layer is never disabled by the test, so destroying the camera has to remove the entry by
    // itself.
    DestroySingleObject(camera);
    EXPECT_EQ(GetFlareManager()->GetCameraBrightness(*address), nullptr) << "no entry keeps a dangling camera";
}

TEST_F(FlareLayerTest, TheFlareConstantsExist)
{
    EXPECT_STREQ(GetFlareTexturePropertyName().GetName(), "_FlareTexture");
    // 25 is 1 + 8 + 16, so exactly the channel bits 0, 3 and 4 are set.
    EXPECT_EQ(GetFlareVertexFormat().GetChannelMask(), 25u);
    EXPECT_EQ(FlareLayer::GetClassType()->GetPersistentTypeID(), 124);
}
} // namespace FlareLayerTests
