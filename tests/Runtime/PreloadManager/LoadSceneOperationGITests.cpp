// The scene load's calls of the GI runtime: the load begins the scene's GI
// load and reads its GI data with the scene's folder, both on the loading
// thread, before the scene is integrated.
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Modules/GlobalIlluminationInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Runtime/PreloadManager/SceneLoadTestSupport.h"

namespace
{
// Stands in for the GI runtime and notes each call with the kind of thread it came from. Emission
// updates are answered without being recorded.
struct RecordingSceneGI : IGlobalIllumination
{
    bool UpdateRendererEmissionColor(Renderer&, const ColorRGBAf&) override { return false; }
    void BeginSceneGILoad() override { Record("begin"); }
    void GetSceneGIFolder(const RuntimeScene* scene, core::string& folder) override
    {
        // Puts the scene's name in the folder, so the later load entry proves that this very text
        // was passed on.
        folder = scene ? "GI of " + scene->GetName() : core::string("none");
        Record("folder");
    }
    bool LoadSceneGIData(int32_t sceneHandle, const core::string& folder, const LightmapSceneMapping&) override
    {
        Record("load " + std::string(folder.c_str()));
        handle = sceneHandle;
        return true;
    }
    void ActivateSceneGI(int32_t) override { Record("activate"); }
    void Record(const std::string& call)
    {
        // Calls may come from the loading thread as well as the main one, so the vector is changed
        // under a lock.
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call + (IsMainThread() ? " on main" : " on loading"));
    }

    std::mutex mutex;
    std::vector<std::string> calls;
    int32_t handle = 0;
};

using LoadSceneOperationGITest = SceneLoadTest;

TEST_F(LoadSceneOperationGITest, TheLoadingThreadBeginsTheScenesGILoadAndReadsItsDataWithItsFolder)
{
    IGlobalIllumination* previous = GetIGlobalIllumination();
    RecordingSceneGI gi;
    SetIGlobalIllumination(&gi);
    RuntimeScene* scene = Load(2, kLoadSceneSingle);
    // Restored before the first assertion, because a failing one leaves the test and would keep
    // the global pointer on the destroyed local object.
    SetIGlobalIllumination(previous);
    ASSERT_NE(scene, nullptr);
    const std::vector<std::string> expected = {"begin on loading", "folder on loading", "load GI of level2 on loading"};
    // Guards the begin() + 3 below. Later calls such as the activation may follow, so only the
    // first three are compared.
    ASSERT_GE(gi.calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(gi.calls.begin(), gi.calls.begin() + 3), expected);
    EXPECT_EQ(gi.handle, scene->GetHandle());
}
}
