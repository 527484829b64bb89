/*
 * Runs the VR module and its devices against a plug-in made of plain functions, which a test
 * steers through global variables. When a device initialises, TestInitialize copies the settings
 * into the device's record, so they have to be set before that; presence is instead read from its
 * global on each call. Subsystem creation, subsystem destruction and plug-in events go into one
 * shared list, which lets a test check their order. These globals outlive a single test, so the
 * main fixture puts the settings back in SetUp, and TearDown destroys the module while the fakes
 * it calls are still in place.
 */
#pragma once
// The VR module tests' fixtures: a test device definition whose plug-in record
// the tests set, the module over a fake XR, eye textures over the object model
// and the null graphics device, and a device made directly beside an input manager.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "Modules/VR/VRModule.h"
#include "Runtime/Modules/XRCompositorLayerRequests.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/GfxDevice/Plugins.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace VRModuleTests
{
// Being inline, this and the globals below are one object shared by every source file that
// includes the header.
inline std::vector<std::string> gEvents;

struct FakeXR : IXRForVR
{
    uint32_t CreateLegacyVRSubsystems(const char* namePattern, uint32_t kindMask) override
    {
        gEvents.push_back(std::string("xr create ") + namePattern);
        // Grants at most the two lowest kinds. The test definition asks for 0x7 and gets 0x7 & 0x3
        // = 0x3, so a device can be checked for a kind it lacks.
        return kindMask & 0x3;
    }
    bool StartLegacyVRSubsystems() override { return true; }
    void StopLegacyVRSubsystems() override {}
    void DestroyLegacyVRSubsystems() override { gEvents.push_back("xr destroy"); }
    // Hands out the lists themselves, so a test can count the callbacks a device has added or
    // removed. An index of 7 or more gives null.
    CallbackArray<>* GetFrameList(uint32_t index) override { return index < 7 ? &lists[index] : nullptr; }
    CallbackArray<> lists[7];
};

// The test plug-in: initialise fills the record as set below.
inline bool gInitializeResult = true;
// The fraction tells truncation from rounding: the target frame rate becomes 72, where rounding
// would give 73.
inline float gRefreshRate = 72.9f;
inline uint8_t gCannotUnload = 0;
inline uint32_t gLayouts = 0;
inline uint32_t gEyeTextureFlags = 0;
inline uint32_t gSupportedModes = 0;
inline int32_t gUserPresence = 1;
inline bool gPresent = true;
inline int32_t gLayerCount = 0;
inline int32_t gLayerSubmissions = 0;
inline int32_t gLastSubmittedCount = 0;
// Keeps the total of submissions and the size of the last one; a null record pointer fails the
// running test.
inline void CountLayerSubmission(void* records, int32_t count)
{
    EXPECT_NE(records, nullptr);
    ++gLayerSubmissions;
    gLastSubmittedCount = count;
}

inline int32_t TestUserPresence()
{
    return gUserPresence;
}
inline void TestOnEvent(int32_t event, uint64_t)
{
    gEvents.push_back("event " + std::to_string(event));
}
// Fails before it touches the record, so a refused device keeps the record it had.
inline bool TestInitialize(VRPluginDevice* device)
{
    if (!gInitializeResult)
        return false;
    std::strcpy(device->modelName, "Test HMD");
    device->refreshRate = gRefreshRate;
    device->cannotUnload = gCannotUnload;
    device->eyeTextures.layouts = gLayouts;
    device->eyeTextures.flags = gEyeTextureFlags;
    device->eyeTextures.supportedModes = gSupportedModes;
    // The eye size stays zero here. A test that needs one writes it into the record after
    // initialisation.
    device->eyeTextures.width = 0;
    device->eyeTextures.height = 0;
    device->onEvent = &TestOnEvent;
    device->userPresence = &TestUserPresence;
    device->compositorLayerCount = gLayerCount;
    device->texturesPerLayer = 1;
    device->submitLayers = &CountLayerSubmission;
    return true;
}
inline bool TestPresent()
{
    return gPresent;
}

inline std::vector<std::string> gLoaded;
// Stores a copy of the characters, so the name need not outlive the call.
inline void RecordLoaded(const char* name)
{
    gLoaded.emplace_back(name);
}

class VRModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEvents.clear();
        gLoaded.clear();
        gInitializeResult = true;
        gRefreshRate = 72.9f;
        gCannotUnload = 0;
        gLayouts = 0;
        gEyeTextureFlags = 0;
        gSupportedModes = 0;
        gUserPresence = 1;
        gPresent = true;
        gLayerCount = 0;
        gLayerSubmissions = 0;
        gLastSubmittedCount = 0;
        // Definitions are registered globally, so any left by an earlier test would otherwise
        // still be found by name.
        ClearVRDeviceDefinitions();
        SetXRForVR(&m_XR);
        VRModule::SetDeviceLoadedRecorderForTests(&RecordLoaded);
        SetTargetFrameRate(-1);
    }
    void TearDown() override
    {
        // Comes first, because taking down a loaded device still calls the XR interface that is
        // cleared below.
        VRModule::Destroy();
        SetIVRDevice(nullptr);
        SetXRForVR(nullptr);
        VRModule::SetDeviceLoadedRecorderForTests(nullptr);
        ClearVRDeviceDefinitions();
        // The list handed over is a member of this fixture, so the pointer must go before the
        // fixture does.
        SetVRBuildDevicesForTests(nullptr);
        SetTargetFrameRate(-1);
    }
    // The names are kept in a member because only their address is passed on. A second call
    // replaces the earlier list.
    void SetBuild(std::initializer_list<const char*> names)
    {
        m_Build.clear();
        for (const char* name : names)
            m_Build.push_back(core::string(name));
        SetVRBuildDevicesForTests(&m_Build);
    }
    void RegisterTestDefinition(const char* name = "test")
    {
        VRDeviceDefinition definition;
        // Zeroing first leaves each callback that is not set below null, and the names terminated.
        std::memset(&definition, 0, sizeof(definition));
        std::strcpy(definition.name, name);
        definition.xrKindMask = 0x7;
        definition.initialize = &TestInitialize;
        definition.isPresent = &TestPresent;
        RegisterVRDeviceDefinition(&definition);
    }
    // The test device loaded and enabled through the module; null when it is not active.
    VRDevice* LoadActiveTestDevice()
    {
        // The build list and the definition must both be in place before the module is asked to
        // load the device.
        SetBuild({"test"});
        RegisterTestDefinition();
        VRModule::Create();
        VRModule::Get()->LoadDevice(List({"test"}), true);
        VRDevice* device = GetLegacyVRDevice();
        return device && device->GetActive() ? device : nullptr;
    }
    static dynamic_array<core::string> List(std::initializer_list<const char*> names)
    {
        dynamic_array<core::string> list;
        for (const char* name : names)
            list.push_back(core::string(name));
        return list;
    }
    FakeXR m_XR;
    dynamic_array<core::string> m_Build;
};

// Eye textures are render textures: the object model and the null graphics device.
class VRModuleEyeTextureTest : public VRModuleTest
{
protected:
    void SetUp() override
    {
        VRModuleTest::SetUp();
        // Started after the base has reset the VR state, and stopped in the reverse order.
        StartObjectModelForTests(nullptr);
    }
    void TearDown() override
    {
        // The module goes first, since its eye textures are objects of the model that is stopped
        // next.
        VRModuleTest::TearDown();
        StopObjectModelForTests();
    }
    ScopedNullGfxDevice m_Gfx;
};

inline bool TestWantsQuit()
{
    return true;
}
// Sets nothing but the quit callback, so the rest of the record stays as the device prepared it.
inline bool TestInitializeAskingToQuit(VRPluginDevice* device)
{
    device->wantsQuit = &TestWantsQuit;
    return true;
}

// A definition with only its name, for a device made directly.
inline VRDeviceDefinition NamedTestDefinition()
{
    VRDeviceDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    std::strcpy(definition.name, "test");
    return definition;
}

class VRModuleQuitTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Input = NewRegisteredObject<InputManager>();
        // The quit request is read back from this manager, so it has to be in its slot before a
        // device is updated.
        SetManagerAtIndex(kManagerInputManager, m_Input);
        ClearVRDeviceDefinitions();
    }
    void TearDown() override
    {
        VRModule::Destroy();
        SetIVRDevice(nullptr);
        ClearVRDeviceDefinitions();
        SetVRBuildDevicesForTests(nullptr);
        // The slot is emptied before the object model goes, so it never points to a destroyed
        // manager.
        SetManagerAtIndex(kManagerInputManager, nullptr);
        ObjectModelTest::TearDown();
    }
    InputManager* m_Input = nullptr;
};
// A plug-in's node update: the two eyes 7 cm apart, counting its calls.
inline int32_t gNodeFills = 0;
// Writes two records whatever count is passed, so the caller must provide room for both. The eyes
// lie at -0.035 and 0.035 on x, which makes 0.07 between them. VRModuleTest does not reset the
// counter; a test that reads it sets it to zero first.
inline void FillEyeNodes(void* records, int32_t)
{
    ++gNodeFills;
    VRNodeState* nodes = static_cast<VRNodeState*>(records);
    nodes[0].nodeType = 0;
    nodes[0].position = Vector3f(-0.035f, 0, 0);
    nodes[1].nodeType = 1;
    nodes[1].position = Vector3f(0.035f, 0, 0);
}

} // namespace VRModuleTests
