/*
 * Keeps the settings as plain public fields, with small nested structs for the aspect ratios and
 * the VR devices. Those structs carry their defaults as member initializers, whereas the plain
 * fields of PlayerSettings rely on Reset, which the constructor calls. Transfer moves both kinds
 * to and from the stored form, CheckConsistency corrects a few of them, and AwakeFromLoad passes
 * the cursor and the stack-trace modes on. Other code changes fields directly, so nothing is
 * corrected or applied until those methods run again.
 */
#pragma once
// The project's player configuration: the global manager of slot 0, read
// from "globalgamemanagers" at start-up. It holds the product's identity, the
// start-up display options, the splash screen, the VR options, the
// stack-trace modes of the log and options of other target platforms that
// the stored form carries though nothing here reads them. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/dynamic_array.h"

// A declaration is enough, as the class is used here only as the argument of PPtr.
class Texture2D;

struct AspectRatios
{
    // The type name for the stored description, kept as a string so that it does not depend on the
    // name of the C++ struct.
    static const char* GetTypeString() { return "AspectRatios"; }
    // These initializers are the defaults that Reset restores by assigning a fresh AspectRatios.
    bool m_4_3 = true;
    bool m_5_4 = true;
    bool m_16_10 = true;
    bool m_16_9 = true;
    bool m_Others = true;

    // Only declared here, with the body in the .cpp, so the template can be used just for the
    // transfer types instantiated there. The device structs below follow the same pattern.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The options of all devices exist side by side and are all stored, whichever device is in use.
// Their order in Transfer, not the order of the members, decides the layout.
struct VRSettings
{
    // A placeholder entry without options: its Transfer does nothing, yet VRSettings still passes
    // it on by name.
    struct DeviceNone
    {
        static const char* GetTypeString() { return "DeviceNone"; }
        template <class TransferFunction>
        void Transfer(TransferFunction&) {}
    };
    struct Cardboard
    {
        // The same string as Daydream gives, so the type string alone does not identify the
        // device.
        static const char* GetTypeString() { return "Google"; }
        int32_t depthFormat = 0;
        bool enableTransitionView = false;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Daydream
    {
        static const char* GetTypeString() { return "Google"; }
        int32_t depthFormat = 0;
        bool useSustainedPerformanceMode = false;
        bool enableVideoLayer = false;
        bool useProtectedVideoMemory = false;
        int32_t minimumSupportedHeadTracking = 0;
        int32_t maximumSupportedHeadTracking = 1;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct HoloLens
    {
        static const char* GetTypeString() { return "HoloLens"; }
        int32_t depthFormat = 1;
        bool depthBufferSharingEnabled = true;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Lumin
    {
        static const char* GetTypeString() { return "Lumin"; }
        int32_t depthFormat = 0;
        int32_t frameTiming = 2;
        bool enableGLCache = false;
        uint32_t glCacheMaxBlobSize = 524288;
        uint32_t glCacheMaxFileSize = 8388608;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    struct Oculus
    {
        static const char* GetTypeString() { return "Oculus"; }
        bool sharedDepthBuffer = true;
        bool dashSupport = true;
        bool lowOverheadMode = false;
        bool protectedContext = false;
        bool v2Signing = false;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    static const char* GetTypeString() { return "VRSettings"; }
    DeviceNone none;
    Cardboard cardboard;
    Daydream daydream;
    HoloLens hololens;
    Lumin lumin;
    Oculus oculus;
    bool enable360StereoCapture = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class PlayerSettings : public GlobalGameManager
{
public:
    // Goes into the class registration. It has to stay unique among the classes and unchanged for
    // as long as stored data refers to it.
    static constexpr int32_t kPersistentTypeID = 129;
    // Given to SetVersion right after the base class's fields in Transfer.
    static constexpr int32_t kVersion = 18;
    // The length that Reset and CheckConsistency give to m_StackTraceTypes, and the bound of the
    // loop in AwakeFromLoad that casts its index to LogType.
    static constexpr uint64_t kStackTraceTypeCount = 6;

    PlayerSettings(MemLabelId label, ObjectCreationMode mode);
    ~PlayerSettings() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    // The renames of older stored data.
    static void InitializeClass();
    // After the graphics start: the default cursor, when the settings are loaded.
    static void PostInitializeClass();
    DECLARE_OBJECT_TRANSFER();

    // Mode 1 or 2 with a device: the default cursor; always the stack-trace modes.
    void AwakeFromLoad(int32_t mode) override;
    // Limits the colour space, the pixel density and the present threshold, and brings the
    // stack-trace list to its fixed length.
    void CheckConsistency() override;
    // Also called by the constructor, where it gives the plain fields their first values.
    void Reset() override;

    // 0 gamma, 1 linear.
    int32_t GetColorSpace() const { return m_ActiveColorSpace; }
    const core::string& GetCloudProjectId() const { return m_CloudProjectId; }
    // 0 portrait, 1 upside down, 2 landscape right, 3 landscape left; any
    // other index logs "orientation out of range" and gives false.
    bool GetAllowedAutorotateTo(int32_t index) const;
    // The URL that opened the application; scripts hear of it once a scripting manager exists.
    void SetDeepLinkURL(const char* url);
    // Refers to the member itself, so the next SetDeepLinkURL changes the text behind the
    // reference; a caller that needs the old URL must copy it.
    const core::string& GetDeepLinkURL() const { return m_DeepLinkURL; }
    const SplashScreenSettings& GetSplashScreenSettings() const { return m_SplashScreen; }
    // Changes made through this overload go straight into the settings, and nothing is notified of
    // them.
    SplashScreenSettings& GetSplashScreenSettings() { return m_SplashScreen; }

    // The stored fields, by their stored names.
    GUID m_ProductGUID;
    // The plain fields from here on have no initializers, so each new one needs a default in Reset
    // and, when stored, a call in Transfer.
    bool m_AndroidProfiler;
    bool m_AndroidFilterTouchesWhenObscured;
    bool m_AndroidEnableSustainedPerformanceMode;
    int32_t m_DefaultScreenOrientation;
    int32_t m_TargetDevice;
    bool m_UseOnDemandResources;
    int32_t m_AccelerometerFrequency;
    core::string m_CompanyName;
    core::string m_ProductName;
    // Applied together with the hotspot below; setting either field does not move the cursor by
    // itself.
    PPtr<Texture2D> m_DefaultCursor;
    Vector2f m_CursorHotspot;
    SplashScreenSettings m_SplashScreen;
    PPtr<Texture2D> m_HolographicTrackingLossScreen;
    int32_t m_DefaultScreenWidth;
    int32_t m_DefaultScreenHeight;
    int32_t m_DefaultScreenWidthWeb;
    int32_t m_DefaultScreenHeightWeb;
    int32_t m_StereoRenderingPath;
    // Either 0 or 1 once CheckConsistency has run; before that, whatever was stored.
    int32_t m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRenderingBaked;
    // One mode for each log type, indexed by the LogType value. The length is six after Reset or
    // CheckConsistency, but a read can leave another one in between.
    dynamic_array<int32_t> m_StackTraceTypes;
    int32_t m_IosShowActivityIndicatorOnLoading;
    int32_t m_AndroidShowActivityIndicatorOnLoading;
    int32_t m_DisplayResolutionDialog;
    bool m_IosUseCustomAppBackgroundBehavior;
    bool m_IosAllowHTTPDownload;
    // This flag and the next three answer GetAllowedAutorotateTo for the indices 0 to 3, in this
    // order.
    bool m_AllowedAutorotateToPortrait;
    bool m_AllowedAutorotateToPortraitUpsideDown;
    bool m_AllowedAutorotateToLandscapeRight;
    bool m_AllowedAutorotateToLandscapeLeft;
    bool m_UseOSAutorotation;
    bool m_Use32BitDisplayBuffer;
    bool m_PreserveFramebufferAlpha;
    bool m_DisableDepthAndStencilBuffers;
    bool m_AndroidStartInFullscreen;
    bool m_AndroidRenderOutsideSafeArea;
    bool m_AndroidUseSwappy;
    int32_t m_AndroidBlitType;
    bool m_DefaultIsNativeResolution;
    bool m_MacRetinaSupport;
    bool m_RunInBackground;
    bool m_CaptureSingleScreen;
    bool m_MuteOtherAudioSources;
    bool m_PrepareIOSForRecording;
    bool m_ForceIOSSpeakersWhenRecording;
    int32_t m_DeferSystemGesturesMode;
    bool m_HideHomeButton;
    bool m_SubmitAnalytics;
    bool m_UsePlayerLog;
    bool m_BakeCollisionMeshes;
    bool m_ForceSingleInstance;
    bool m_UseFlipModelSwapchain;
    bool m_ResizableWindow;
    bool m_UseMacAppStoreValidation;
    core::string m_MacAppStoreCategory;
    bool m_GpuSkinning;
    bool m_GraphicsJobs;
    bool m_XboxPIXTextureCapture;
    bool m_XboxEnableAvatar;
    bool m_XboxEnableKinect;
    bool m_XboxEnableKinectAutoTracking;
    bool m_XboxEnableFitness;
    bool m_VisibleInBackground;
    bool m_AllowFullscreenSwitch;
    int32_t m_GraphicsJobMode;
    int32_t m_FullscreenMode;
    uint32_t m_XboxSpeechDB;
    bool m_XboxEnableHeadOrientation;
    bool m_XboxEnableGuest;
    bool m_XboxEnablePIXSampling;
    bool m_MetalFramebufferOnly;
    int32_t m_XboxOneResolution;
    int32_t m_XboxOneSResolution;
    int32_t m_XboxOneXResolution;
    int32_t m_XboxOneKavexLoggingLevel;
    int32_t m_XboxOneLoggingLevel;
    bool m_XboxOneDisableEsram;
    // At most 100 after CheckConsistency.
    uint32_t m_XboxOnePresentImmediateThreshold;
    int32_t m_SwitchQueueCommandMemory;
    int32_t m_SwitchQueueControlMemory;
    int32_t m_SwitchQueueComputeMemory;
    int32_t m_SwitchNVNShaderPoolsGranularity;
    int32_t m_SwitchNVNDefaultPoolsGranularity;
    int32_t m_SwitchNVNOtherPoolsGranularity;
    bool m_VulkanEnableSetSRGBWrite;
    AspectRatios m_SupportedAspectRatios;
    // Starts as "1.0"; older data may hold it under "iPhoneBundleVersion", which InitializeClass
    // maps to the current name.
    core::string m_BundleVersion;
    dynamic_array<PPtr<Object>> m_PreloadedAssets;
    int32_t m_MetroInputSource;
    bool m_WsaTransparentSwapchain;
    bool m_HolographicPauseOnTrackingLoss;
    bool m_XboxOneDisableKinectGpuReservation;
    bool m_XboxOneEnable7thCore;
    VRSettings m_VRSettings;
    bool m_IsWsaHolographicRemotingEnabled;
    bool m_ProtectGraphicsMemory;
    bool m_EnableFrameTimingStats;
    bool m_UseHDRDisplay;
    dynamic_array<int32_t> m_ColorGamuts;
    // Between 30 and 1000 after CheckConsistency, but 0 directly after Reset.
    int32_t m_TargetPixelDensity;
    int32_t m_ResolutionScalingMode;
    int32_t m_AndroidSupportedAspectRatio;
    float m_AndroidMaxAspectRatio;
    core::string m_CloudProjectId;
    int32_t m_FramebufferDepthMemorylessMode;
    core::string m_ProjectName;
    core::string m_OrganizationId;
    bool m_CloudEnabled;
    bool m_EnableNativePlatformBackendsForNewInputSystem;
    bool m_DisableOldInputManagerSupport;
    // False after Reset, yet true after a tolerant read of data that does not hold it.
    bool m_LegacyClampBlendShapeWeights;

private:
    // Not stored.
    core::string m_DeepLinkURL;
};

// The settings of slot 0; callers run after the global managers are loaded.
PlayerSettings& GetPlayerSettings();
// Null before the global managers are loaded.
PlayerSettings* GetPlayerSettingsPtr();
