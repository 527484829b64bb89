// The VR device's splash: its timeline against the load, the quad's size,
// fading, the background of a custom image, a device that places the quad
// itself, the escape key, the synchronous load and the device's one splash.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <vector>
#include "Modules/VR/VRDevice.h"
#include "Modules/VR/Splash/VRSplashScreen.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/StereoSplashTestSupport.h"

namespace
{
using namespace StereoSplashTesting;

// The asynchronous load begun by the splash under test. It stays null until an Update starts one,
// and TearDown releases it.
FakeLoad* gLoad = nullptr;
std::vector<bool> gLoads; // the async argument of each load

// Replaces the first scene's loader. An asynchronous request yields an operation whose state,
// permission and completion the test controls. A synchronous one has no operation to wait for, so
// it returns null and leaves just its entry in gLoads.
PreloadManagerOperation* FakeLoader(bool async)
{
    gLoads.push_back(async);
    if (!async)
        return nullptr;
    gLoad = NewHeldFakeLoad();
    return gLoad;
}

// The device a splash reports to. It keeps the position and size it was offered, answers whether
// it places the quad itself, and counts the calls made when a splash ends.
struct SplashDevice : IVRDevice
{
    void BeforeSceneLoad() override {}
    // Both values are passed by pointer, which lets a device change them. This one merely copies
    // them.
    bool PlaceSplashQuad(Texture*, Vector3f* position, Vector3f* size) override
    {
        placedAt = *position;
        placedSize = *size;
        return places;
    }
    void CallPluginEntry400() override { ++finished; }
    bool places = false;
    Vector3f placedAt;
    Vector3f placedSize;
    int finished = 0;
};

// Fixture that starts the object model, then the splash settings, and takes them down in the
// reverse order.
class VRSplashScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartObjectModelForTests();
        m_Settings = std::make_unique<ScopedSplashSettings>();
        gLoad = nullptr;
        gLoads.clear();
        VRSplashScreen::SetFirstSceneLoaderForTests(&FakeLoader);
    }
    void TearDown() override
    {
        // The slot is emptied before the object model stops, so the manager context does not keep
        // a pointer to the test's input manager.
        SetManagerAtIndex(kManagerInputManager, nullptr);
        if (gLoad)
            gLoad->Release();
        m_Settings.reset();
        VRSplashScreen::SetFirstSceneLoaderForTests(nullptr);
        StopObjectModelForTests();
    }
    void UseSplashImage(int32_t width, int32_t height) { m_Settings->UseSplashImage(width, height); }
    static Texture2D* MakeImage(int32_t width, int32_t height) { return ScopedSplashSettings::MakeImage(width, height); }
    // Gives the quad if the root has exactly one child and null otherwise, so a non-null result
    // also proves that no second quad was made.
    static Transform* QuadOf(const VRSplashScreen& splash)
    {
        Transform* root = splash.GetRootObject()->GetTransformPtr();
        return root->GetChildrenCount() == 1 ? root->GetChild(0) : nullptr;
    }
    static Camera* CameraOf(const VRSplashScreen& splash)
    {
        return static_cast<Camera*>(splash.GetCameraObject()->QueryComponentByType(Camera::GetClassType()));
    }

    std::unique_ptr<ScopedSplashSettings> m_Settings;
    SplashDevice m_Device;
};
} // namespace

TEST_F(VRSplashScreenTest, TheDefaultsShowTheImageFourAndAHalfSecondsThenWaitForTheLoad)
{
    VRSplashScreen splash(m_Device, VRSplashScreenParameters());
    // Time starts at the first Update, not in the constructor. With that Update at 2.0, the 4.5
    // seconds end at 6.5.
    gNow = 2.0;
    ASSERT_TRUE(splash.Update(nullptr));
    ASSERT_EQ(gLoads, std::vector<bool>{true});
    // The load begins at once, but its scene may not be activated while the image is up.
    EXPECT_FALSE(gLoad->allow);
    gLoad->SetState(PreloadManagerOperation::kOperationPerformed);
    // 6.49 - 2.0 is 4.49, just short of 4.5, so the image stays although the load has been
    // performed.
    gNow = 6.49;
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_TRUE(splash.IsShowing()) << "the image stays its whole time";
    gNow = 6.5;
    // Hiding takes an Update of its own that still returns true. Activation waits for the
    // following one.
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_FALSE(splash.IsShowing());
    EXPECT_FALSE(splash.GetRootObject()->IsSelfActive());
    gNow = 6.6;
    EXPECT_TRUE(splash.Update(nullptr)) << "activated, not done";
    EXPECT_TRUE(gLoad->allow);
    EXPECT_EQ(m_Device.finished, 0);
    // Once the load reports done, Update returns false, the camera object is gone and the device
    // is told once.
    gLoad->done = true;
    EXPECT_FALSE(splash.Update(nullptr));
    EXPECT_EQ(splash.GetCameraObject(), nullptr);
    EXPECT_EQ(m_Device.finished, 1);
}

TEST_F(VRSplashScreenTest, TheQuadFitsTheImageAndADeviceThatPlacesItHalvesItsWidth)
{
    const struct
    {
        int32_t width, height;
        bool devicePlaces;
        float expectedX, expectedY;
        // The longer side of the quad measures 1 and the other follows the image: 64 x 32 gives 1
        // by 32/64 = 0.5, and 32 x 64 the reverse. If the device places the quad, its width is
        // halved as well, so 64 x 32 ends as 0.5 by 0.5.
        int32_t targetEye;
    } cases[] = {{64, 32, false, 1.0f, 0.5f, 3}, {32, 64, false, 0.5f, 1.0f, 3}, {64, 32, true, 0.5f, 0.5f, 0}};
    for (const auto& c : cases)
    {
        m_Device.places = c.devicePlaces;
        VRSplashScreen splash(m_Device, VRSplashScreenParameters());
        // Read before ShowImage, because showing the image on a device that places the quad
        // changes the target eye to 0.
        const int32_t defaultEye = CameraOf(splash)->GetTargetEye();
        splash.ShowImage(MakeImage(c.width, c.height), 1.0f);
        Transform* quad = QuadOf(splash);
        ASSERT_NE(quad, nullptr);
        EXPECT_FLOAT_EQ(quad->GetLocalScale().x, c.expectedX) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(quad->GetLocalScale().y, c.expectedY);
        EXPECT_FLOAT_EQ(quad->GetLocalPosition().z, 1.0f);
        // The device is offered a position with z at -3, while the quad's own local z is 1 in each
        // case.
        EXPECT_FLOAT_EQ(m_Device.placedAt.z, -3.0f);
        EXPECT_FLOAT_EQ(m_Device.placedSize.x, c.width > c.height ? 1.0f : 0.5f) << "the device is asked the full size";
        EXPECT_EQ(CameraOf(splash)->GetTargetEye(), c.devicePlaces ? 0 : defaultEye);
    }
}

TEST_F(VRSplashScreenTest, AFadeAsLongAsTheDisplayTimeDimsFromTheFirstFrame)
{
    // The GUI texture shader is provided under its built-in ID, and the test stops here if it
    // cannot be loaded.
    ScopedBuiltinShaders resources({{79, "Internal-GUITexture"}}, ReadGameDefaultResourceObjects());
    ASSERT_TRUE(resources.IsReady()) << resources.Error();
    VRSplashScreenParameters parameters;
    // With both times equal the fade has no full-brightness stretch before it: the factor is 1 at
    // the first Update and falls evenly over the display time.
    parameters.fadeTime = parameters.displayTime;
    VRSplashScreen splash(m_Device, parameters);
    ASSERT_TRUE(splash.Update(nullptr));
    Transform* quad = QuadOf(splash);
    ASSERT_NE(quad, nullptr);
    auto* filter = static_cast<MeshFilter*>(quad->GetGameObjectPtr()->QueryComponentByType(MeshFilter::GetClassType()));
    auto* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(filter->GetSharedMesh().GetInstanceID()));
    ASSERT_NE(mesh, nullptr);
    // ExtractColors writes four floats per vertex, so the buffer is sized for that.
    std::vector<float> colors(mesh->GetVertexCount() * 4);
    mesh->ExtractColors(colors.data());
    // The undimmed vertex colour is 0.5, not 1, which is the base for the values below.
    EXPECT_FLOAT_EQ(colors[0], 0.5f);

    // Halfway through, the factor is 0.5: vertex channels go from 0.5 to 0.25, and the
    // background's red from 77/255 to about 0.151.
    gNow = parameters.displayTime * 0.5;
    ASSERT_TRUE(splash.Update(nullptr));
    mesh->ExtractColors(colors.data());
    for (float channel : colors)
        EXPECT_FLOAT_EQ(channel, 0.25f);
    const ColorRGBAf background = CameraOf(splash)->GetBackgroundColor();
    EXPECT_NEAR(background.r, 77.0f / 255.0f * 0.5f, 1e-6f);
    EXPECT_NEAR(background.a, 0.5f, 1e-6f);
}

TEST_F(VRSplashScreenTest, ACustomImageGivesATransparentBlackBackground)
{
    {
        // Scoped so that the first splash is destroyed before the custom image is set.
        VRSplashScreen plain(m_Device, VRSplashScreenParameters());
        EXPECT_NEAR(CameraOf(plain)->GetBackgroundColor().r, 77.0f / 255.0f, 1e-6f);
        EXPECT_EQ(CameraOf(plain)->GetClearFlags(), 2u);
    }
    // The image has to be set before construction: the background is read without an Update, so
    // the constructor has already chosen it.
    UseSplashImage(8, 8);
    VRSplashScreen custom(m_Device, VRSplashScreenParameters());
    const ColorRGBAf background = CameraOf(custom)->GetBackgroundColor();
    EXPECT_EQ(background.r, 0.0f);
    EXPECT_EQ(background.a, 0.0f);
}

TEST_F(VRSplashScreenTest, EscapeQuitsASkippableSplashOnly)
{
    // The splash reads the key through the registered manager, so the object goes into the input
    // manager slot.
    InputManager* input = NewRegisteredObject<InputManager>();
    SetManagerAtIndex(kManagerInputManager, input);
    input->SetKeyState(VRSplashScreen::kEscapeKey, true);
    // The default parameters are not skippable. The key is down for both splashes, so the flag
    // alone accounts for the different results.
    VRSplashScreen fixed(m_Device, VRSplashScreenParameters());
    EXPECT_TRUE(fixed.Update(nullptr));
    EXPECT_FALSE(input->ShouldQuit());
    VRSplashScreenParameters parameters;
    parameters.skippable = true;
    VRSplashScreen skippable(m_Device, parameters);
    // A skip ends the splash on its very first Update, long before the display time is over.
    EXPECT_FALSE(skippable.Update(nullptr));
    EXPECT_TRUE(input->ShouldQuit());
}

TEST_F(VRSplashScreenTest, TheSynchronousPathLoadsTheSceneAtItsEnd)
{
    VRSplashScreenParameters parameters;
    parameters.loadAsync = false;
    VRSplashScreen splash(m_Device, parameters);
    ASSERT_TRUE(splash.Update(nullptr));
    // Without an asynchronous load nothing is requested while the image is shown.
    EXPECT_TRUE(gLoads.empty());
    gNow = 4.5;
    // The image is hidden in one Update and the blocking load runs in the next, which also
    // finishes the splash.
    EXPECT_TRUE(splash.Update(nullptr));
    EXPECT_FALSE(splash.IsShowing());
    EXPECT_FALSE(splash.Update(nullptr));
    EXPECT_EQ(gLoads, std::vector<bool>{false});
    EXPECT_EQ(m_Device.finished, 1);
}

TEST_F(VRSplashScreenTest, TheDeviceKeepsOneSplashAndDropsItWhenItEnds)
{
    VRDeviceDefinition definition;
    // A zeroed definition has null callbacks, so the device runs without a plug-in behind it.
    std::memset(static_cast<void*>(&definition), 0, sizeof(definition));
    std::strcpy(definition.name, "SplashTest");
    VRDevice device(&definition);
    // Without a splash there is nothing to update, and the answer is false.
    EXPECT_FALSE(device.UpdateSplashScreen());
    device.CreateSplashScreen();
    VRSplashScreen* first = device.GetSplashScreen();
    ASSERT_NE(first, nullptr);
    device.CreateSplashScreen();
    EXPECT_EQ(device.GetSplashScreen(), first);
    // This first Update starts the clock and the load, so gLoad can be used from here on.
    EXPECT_TRUE(device.UpdateSplashScreen());
    // Load and display time are both over before the next Update, yet two more are needed: one
    // hides the image, the other finds the load done, returns false and makes the device drop the
    // splash.
    gLoad->SetState(PreloadManagerOperation::kOperationPerformed);
    gLoad->done = true;
    gNow = 5.0;
    EXPECT_TRUE(device.UpdateSplashScreen()) << "hidden";
    EXPECT_FALSE(device.UpdateSplashScreen()) << "finished";
    EXPECT_EQ(device.GetSplashScreen(), nullptr);
}
