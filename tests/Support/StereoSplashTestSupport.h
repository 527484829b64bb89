#pragma once
// The splash screens' fixtures: a first-scene load whose state, completion
// and activation the test sets, a fake clock, and the player settings with a
// VR splash image of a given size. The object model must be up.
#include <cstdint>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Threads/TimeTicks.h"

namespace StereoSplashTesting
{
struct FakeLoad : PreloadManagerOperation
{
    explicit FakeLoad(MemLabelId label) : PreloadManagerOperation(label) {}
    bool IsDone() override { return done; }
    float GetProgress() override { return 0.0f; }
    int GetPriority() override { return 0; }
    void SetPriority(int) override {}
    bool GetAllowSceneActivation() override { return allow; }
    void SetAllowSceneActivation(bool value) override { allow = value; }
    void ReportTimings(float, float, float, float) override {}
    void Perform() override {}
    bool IntegrateTimeSliced(int32_t) override { return true; }
    void IntegrateMainThread() override {}
    bool MustCompleteNextFrame() override { return false; }
    bool CanPerformWhileObjectsLoading() override { return true; }
    const char* GetDebugName() override { return "FakeLoad"; }
    bool done = false;
    bool allow = true;
};

inline double gNow = 0.0;
inline double FakeNow()
{
    return gNow;
}

// A new load with a second reference the test releases.
inline FakeLoad* NewHeldFakeLoad()
{
    FakeLoad* load = NewThreadShared<FakeLoad>(kMemTempAlloc, __FILE__, __LINE__);
    load->Retain();
    return load;
}

// Player settings without the splash switch, on the fake clock.
class ScopedSplashSettings
{
public:
    ScopedSplashSettings()
    {
        gNow = 0.0;
        SetTimeSinceStartupSource(&FakeNow);
        m_Player = NewRegisteredObject<PlayerSettings>();
        m_Player->Reset();
        m_Player->GetSplashScreenSettings().m_ShowQuarnSplashScreen = false;
        SetManagerAtIndex(kManagerPlayerSettings, m_Player);
    }
    ~ScopedSplashSettings()
    {
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        SetTimeSinceStartupSource(nullptr);
    }
    ScopedSplashSettings(const ScopedSplashSettings&) = delete;
    ScopedSplashSettings& operator=(const ScopedSplashSettings&) = delete;

    static Texture2D* MakeImage(int32_t width, int32_t height)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        EXPECT_TRUE(texture->InitializeStorage(width, height, kTexFormatRGBA32, 0, 1, -1));
        return texture;
    }
    void UseSplashImage(int32_t width, int32_t height)
    {
        m_Player->GetSplashScreenSettings().m_VirtualRealitySplashScreen.SetInstanceID(MakeImage(width, height)->GetInstanceID());
    }

private:
    PlayerSettings* m_Player = nullptr;
};
} // namespace StereoSplashTesting
