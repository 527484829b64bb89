#pragma once
// The VR device's own splash: a small scene of a camera and a textured quad
// in front of the viewer, shown for a fixed time while the first scene loads
// behind it, optionally following the head with a damped lag and fading out.
// The device creates it when the first scene would load and steps it once a frame.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class GameObject;
class IVRDevice;
class PreloadManagerOperation;
class Texture2D;

struct VRSplashScreenParameters
{
    int32_t mode = 1; // 1: follows the head
    bool loadAsync = true;
    float displayTime = 4.5f;
    ColorRGBAf backgroundColor = ColorRGBAf(77.0f / 255.0f, 77.0f / 255.0f, 77.0f / 255.0f, 1.0f);
    float distance = 1.0f;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    float fadeTime = 0.0f; // 0: no fade
    bool skippable = false; // escape quits while it shows
};

// Told each head-follow step: (head rotation, quad rotation, quad velocity).
using VRSplashPoseCallback = void (*)(const Quaternionf& head, const Quaternionf& quad, const Vector3f& velocity);

class VRSplashScreen;
// Makes a device's own splash in place of the default one, allocated with
// NewVRSplashScreen; the device deletes it when it ends.
using VRSplashFactory = VRSplashScreen* (*)(IVRDevice& device);

class VRSplashScreen
{
public:
    static constexpr int32_t kEscapeKey = 27;
    // Loads the first scene: the operation with one reference when asynchronous, else null.
    using FirstSceneLoader = PreloadManagerOperation* (*)(bool async);

    VRSplashScreen(IVRDevice& device, const VRSplashScreenParameters& parameters);
    // The game objects belong to the scene that the first one replaces.
    virtual ~VRSplashScreen();
    VRSplashScreen(const VRSplashScreen&) = delete;
    VRSplashScreen& operator=(const VRSplashScreen&) = delete;

    // True while the splash runs.
    bool Update(VRSplashPoseCallback poseCallback);
    void ShowImage(Texture2D* texture, float scale);
    void FollowHead(VRSplashPoseCallback poseCallback);
    void Fade(float t);

    GameObject* GetCameraObject() const { return m_CameraObject; }
    GameObject* GetRootObject() const { return m_RootObject; }
    bool IsShowing() const { return m_Showing; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackgroundColor; }

    static void SetFirstSceneLoaderForTests(FirstSceneLoader loader);

private:
    void Finish();

    IVRDevice& m_Device;
    GameObject* m_CameraObject = nullptr;
    GameObject* m_RootObject = nullptr;
    PreloadManagerOperation* m_LoadOperation = nullptr;
    bool m_Started = false;
    bool m_Showing = true;
    bool m_LoadAsync;
    double m_StartTime = 0.0;
    double m_DisplayTime;
    double m_FadeTime;
    float m_Distance;
    bool m_FollowHead;
    bool m_FollowInitialised = false;
    float m_Lerp = 0.0f;
    float m_LerpSpeed = 0.0f;
    double m_LastTime = 0.0;
    double m_DisplayEnd = 0.0;
    double m_FadeEnd = 0.0;
    ColorRGBAf m_BackgroundColor;
    bool m_Skippable;
};

// A splash under the VR label (DeleteVRSplashScreen frees it); null when out of memory.
VRSplashScreen* NewVRSplashScreen(IVRDevice& device, const VRSplashScreenParameters& parameters);
void DeleteVRSplashScreen(VRSplashScreen* splash);
