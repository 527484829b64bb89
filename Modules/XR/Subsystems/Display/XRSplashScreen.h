#pragma once
// The splash an XR display shows while the first scene loads: a textured quad
// 1 unit in front of the head, kept for at least 4.5 seconds, following the
// head's turns with a lag (or world-locked), then hidden so the scene can
// activate. At most one exists; the legacy VR device bridge creates and steps it.
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class GameObject;
class PreloadManagerOperation;

class XRSplashScreen
{
public:
    enum Mode : int32_t
    {
        kModeWorldLocked = 0,
        kModeFollowHead = 1,
    };
    static constexpr double kMinimumDuration = 4.5;

    // Starts the first scene loading; the operation is handed over with one reference.
    using FirstSceneLoader = PreloadManagerOperation* (*)();

    explicit XRSplashScreen(int32_t mode);
    // Leaves the two game objects to the scene that replaces them.
    virtual ~XRSplashScreen();
    XRSplashScreen(const XRSplashScreen&) = delete;
    XRSplashScreen& operator=(const XRSplashScreen&) = delete;

    // False once the scene has been allowed to activate and is done.
    bool Update();
    // Builds the quad under the root; nothing without a texture.
    void CreateQuad(float scale);
    void Follow();

    GameObject* GetCameraObject() const { return m_CameraObject; }
    GameObject* GetRootObject() const { return m_RootObject; }
    bool IsStarted() const { return m_Started; }
    bool IsShowing() const { return m_Showing; }
    float GetFollowAmount() const { return m_FollowAmount; }
    float GetFollowRate() const { return m_FollowRate; }

    static void SetFirstSceneLoaderForTests(FirstSceneLoader loader);

private:
    GameObject* m_CameraObject = nullptr;
    GameObject* m_RootObject = nullptr;
    PreloadManagerOperation* m_LoadOperation = nullptr;
    bool m_Started = false;
    bool m_Showing = true;
    double m_StartTime = 0.0;
    double m_Duration = kMinimumDuration;
    double m_EndTime = 0.0;
    float m_Distance = 1.0f;
    bool m_FollowsHead;
    bool m_FollowingStarted;
    float m_FollowAmount = 0.0f;
    float m_FollowRate = 0.0f;
    double m_LastStepTime = 0.0;
    int32_t m_Mode;
};

// The process-wide splash and the three answers of the legacy VR device.
namespace XRSplashScreenControl
{
// The switch of the player settings, else a VR splash image that resolves.
bool IsWanted();
// A new splash in the given mode when none exists.
void Create(bool worldLocked);
// Places the camera at the centre eye and steps the splash; false once it is gone.
bool Step();
void Destroy();
XRSplashScreen* Get();
} // namespace XRSplashScreenControl
