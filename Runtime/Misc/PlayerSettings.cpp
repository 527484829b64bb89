/*
 * Moves the player settings between their stored form and memory, and pushes the parts that other
 * systems need out to them. Transfer is one template for reading, writing and describing, so its
 * sequence of calls is the stored layout, and the nested option structs add their own sequences to
 * it. Reset supplies the starting values, CheckConsistency brings values into range, and
 * AwakeFromLoad applies the default cursor and the log's stack-trace modes. The cursor has a
 * second route through PostInitializeClass, for settings that were loaded before the graphics
 * device existed.
 */
#include "Runtime/Misc/PlayerSettings.h"
#include <algorithm>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/DefaultCursor.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Where the orientation error has always been reported from.
const char* const kOrientationErrorFile = "./Runtime/Misc/PlayerSettings";
// A fixed number rather than __LINE__, so edits to this file do not change the position the log
// entry reports.
constexpr int32_t kOrientationErrorLine = 372;
constexpr int32_t kMinTargetPixelDensity = 30;
constexpr int32_t kMaxTargetPixelDensity = 1000;
// Unsigned like the field it limits, because std::min deduces one type from both arguments.
constexpr uint32_t kMaxPresentImmediateThreshold = 100;
// Shared by Reset, the refill in CheckConsistency and the fallback in AwakeFromLoad, so a list
// entry that is absent means the same mode in all three.
constexpr int32_t kDefaultStackTraceMode = 1;

Type gPlayerSettingsType;

// A GUID as four named words.
struct StoredGUID
{
    // The stored description sees the type as "GUID"; the wrapper's own name does not enter it.
    static const char* GetTypeString() { return "GUID"; }
    // A reference, so a read through the wrapper lands directly in the caller's GUID and needs no
    // copy back. The wrapper must not outlive that GUID.
    GUID& guid;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Both the names and the order of the four words belong to the stored form; swapping two
        // calls would give a different GUID from data that is read by position.
        transfer.Transfer(guid.data[0], "data[0]");
        transfer.Transfer(guid.data[1], "data[1]");
        transfer.Transfer(guid.data[2], "data[2]");
        transfer.Transfer(guid.data[3], "data[3]");
    }
};

void ApplyDefaultCursor(const PlayerSettings& settings)
{
    // The texture is handed over as a resolved instance ID together with the hotspot. Nothing
    // watches the two fields, so changing either one later takes effect only when this runs again.
    SetDefaultCursor(ResolvePPtrInstanceID(settings.m_DefaultCursor.GetInstanceID()), settings.m_CursorHotspot);
}

// Stored data that lacks the last field reads as true; the tolerant reader
// leaves an absent field as it was, so a value neither false nor true tells.
template <class TransferFunction>
void TransferLegacyClampBlendShapeWeights(TransferFunction& transfer, bool& value)
{
    // Decided at compile time for each transfer type: the other transfers store a plain bool and
    // never meet the marker value below.
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        constexpr uint8_t kNotStored = 2;
        // A byte instead of a bool, since a bool has no room for a third value. An absent field
        // leaves the 2 in place and gives true, a stored 0 gives false and a stored 1 gives true.
        uint8_t stored = kNotStored;
        // The type string presents the byte as a bool, which is what the other branch stores under
        // this name.
        transfer.TransferWithTypeString(stored, "legacyClampBlendShapeWeights", "bool");
        value = stored == kNotStored ? true : stored != 0;
    }
    else
        transfer.Transfer(value, "legacyClampBlendShapeWeights");
}
} // namespace

template <class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    // The stored names contain colons, which no C++ identifier can, so each name is paired with
    // its member by hand here.
    transfer.Transfer(m_4_3, "4:3");
    transfer.Transfer(m_5_4, "5:4");
    transfer.Transfer(m_16_10, "16:10");
    transfer.Transfer(m_16_9, "16:9");
    transfer.Transfer(m_Others, "Others");
    // Five one-byte flags end at an uneven position; the padding lets the next field, the bundle
    // version in PlayerSettings::Transfer, start aligned.
    transfer.Align();
}

template <class TransferFunction>
void VRSettings::Cardboard::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Align();
    transfer.Transfer(enableTransitionView, "enableTransitionView");
    transfer.Align();
}

template <class TransferFunction>
void VRSettings::Daydream::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Transfer(useSustainedPerformanceMode, "useSustainedPerformanceMode");
    transfer.Transfer(enableVideoLayer, "enableVideoLayer");
    transfer.Transfer(useProtectedVideoMemory, "useProtectedVideoMemory");
    // The three flags above take three bytes, so padding has to come before the two 32-bit
    // head-tracking values. A further flag belongs above this call, not below it.
    transfer.Align();
    transfer.Transfer(minimumSupportedHeadTracking, "minimumSupportedHeadTracking");
    transfer.Transfer(maximumSupportedHeadTracking, "maximumSupportedHeadTracking");
    transfer.Align();
}

template <class TransferFunction>
void VRSettings::HoloLens::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Transfer(depthBufferSharingEnabled, "depthBufferSharingEnabled");
    transfer.Align();
}

template <class TransferFunction>
void VRSettings::Lumin::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(depthFormat, "depthFormat");
    transfer.Transfer(frameTiming, "frameTiming");
    transfer.Transfer(enableGLCache, "enableGLCache");
    // A single flag stands between 32-bit values here, so it is padded on its own before the two
    // cache sizes.
    transfer.Align();
    transfer.Transfer(glCacheMaxBlobSize, "glCacheMaxBlobSize");
    transfer.Transfer(glCacheMaxFileSize, "glCacheMaxFileSize");
    transfer.Align();
}

template <class TransferFunction>
void VRSettings::Oculus::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sharedDepthBuffer, "sharedDepthBuffer");
    transfer.Transfer(dashSupport, "dashSupport");
    transfer.Transfer(lowOverheadMode, "lowOverheadMode");
    transfer.Transfer(protectedContext, "protectedContext");
    transfer.Transfer(v2Signing, "v2Signing");
    transfer.Align();
}

template <class TransferFunction>
void VRSettings::Transfer(TransferFunction& transfer)
{
    // DeviceNone has no fields to move, but its entry still passes through under its name and so
    // remains part of the described layout.
    transfer.Transfer(none, "none");
    transfer.Align();
    // Cardboard and Daydream both answer "Google" as their type string, so only the field names
    // "cardboard" and "daydream" tell the two entries apart.
    transfer.Transfer(cardboard, "cardboard");
    transfer.Transfer(daydream, "daydream");
    transfer.Transfer(hololens, "hololens");
    transfer.Transfer(lumin, "lumin");
    transfer.Align();
    transfer.Transfer(oculus, "oculus");
    transfer.Align();
    transfer.Transfer(enable360StereoCapture, "enable360StereoCapture");
    transfer.Align();
}

// The initializer list covers the members that need a memory label or an owner. The plain numbers
// and flags have no initializers in the class and get their first values from Reset in the body.
PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_CompanyName(kMemString)
    , m_ProductName(kMemString)
    , m_SplashScreen(this, label)
    , m_StackTraceTypes(label)
    , m_MacAppStoreCategory(kMemString)
    , m_BundleVersion(kMemString)
    , m_PreloadedAssets(label)
    , m_ColorGamuts(label)
    , m_CloudProjectId(kMemString)
    , m_ProjectName(kMemString)
    , m_OrganizationId(kMemString)
    , m_DeepLinkURL(kMemString)
{
    m_CursorHotspot = Vector2f(0.0f, 0.0f);
    // A plain field added to the class needs a line in Reset too, or it stays indeterminate in a
    // new object until stored data fills it. The call reaches this class's own Reset, as virtual
    // calls in a constructor do.
    Reset();
}

PlayerSettings::~PlayerSettings() = default;

// Both static hooks are handed to the class registration by address; nothing else in this file
// calls them.
QUARN_IMPLEMENT_CLASS(PlayerSettings, GlobalGameManager, kPersistentTypeID, .isSealed = true,
                      .initializeClass = &PlayerSettings::InitializeClass,
                      .postInitializeClass = &PlayerSettings::PostInitializeClass)

void PlayerSettings::InitializeClass()
{
    // Each pair gives the older stored name first and the current one second. Older data with
    // "defaultWebScreenWidth" thus fills the field that Transfer calls "defaultScreenWidthWeb".
    // Renaming a string in Transfer calls for another pair here, or data stored under the old name
    // is no longer matched.
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterAllowNameConversion("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterAllowNameConversion("PlayerSettings", "preloadShaders", "keepLoadedShadersAlive");
    RegisterAllowNameConversion("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
    RegisterAllowNameConversion("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
}

void PlayerSettings::PostInitializeClass()
{
    // The pointer form is needed because the settings may not be loaded yet. Then nothing happens
    // here, and AwakeFromLoad sets the cursor once they arrive, the device being there by that
    // time.
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
        ApplyDefaultCursor(*settings);
}

// Sets the defaults of a new object. It leaves the product GUID, the company, product, project and
// organization strings, the cloud project ID, both texture references and the deep link URL as
// they are, so calling it on loaded settings is not a full wipe.
void PlayerSettings::Reset()
{
    GlobalGameManager::Reset();
    m_AndroidProfiler = false;
    m_AndroidFilterTouchesWhenObscured = false;
    m_AndroidEnableSustainedPerformanceMode = false;
    m_DefaultScreenOrientation = 4;
    m_TargetDevice = 2;
    m_UseOnDemandResources = false;
    m_AccelerometerFrequency = 60;
    m_CursorHotspot = Vector2f(0.0f, 0.0f);
    m_SplashScreen.Reset();
    m_DefaultScreenWidth = 1024;
    m_DefaultScreenHeight = 768;
    m_DefaultScreenWidthWeb = 960;
    m_DefaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRenderingBaked = false;
    // Emptied before the resize so that no earlier entry survives: the list ends up as six
    // entries, each holding mode 1.
    m_StackTraceTypes.clear();
    m_StackTraceTypes.resize_filled(kStackTraceTypeCount, kDefaultStackTraceMode);
    m_IosShowActivityIndicatorOnLoading = -1;
    m_AndroidShowActivityIndicatorOnLoading = -1;
    m_DisplayResolutionDialog = 0;
    m_IosUseCustomAppBackgroundBehavior = false;
    m_IosAllowHTTPDownload = true;
    m_AllowedAutorotateToPortrait = true;
    m_AllowedAutorotateToPortraitUpsideDown = true;
    m_AllowedAutorotateToLandscapeRight = true;
    m_AllowedAutorotateToLandscapeLeft = true;
    m_UseOSAutorotation = true;
    m_Use32BitDisplayBuffer = true;
    m_PreserveFramebufferAlpha = false;
    m_DisableDepthAndStencilBuffers = false;
    m_AndroidStartInFullscreen = true;
    m_AndroidRenderOutsideSafeArea = true;
    m_AndroidUseSwappy = false;
    m_AndroidBlitType = 0;
    m_DefaultIsNativeResolution = true;
    m_MacRetinaSupport = true;
    m_RunInBackground = false;
    m_CaptureSingleScreen = false;
    m_MuteOtherAudioSources = false;
    m_PrepareIOSForRecording = false;
    m_ForceIOSSpeakersWhenRecording = false;
    m_DeferSystemGesturesMode = 0;
    m_HideHomeButton = false;
    m_SubmitAnalytics = true;
    m_UsePlayerLog = true;
    m_BakeCollisionMeshes = false;
    m_ForceSingleInstance = false;
    m_UseFlipModelSwapchain = true;
    m_ResizableWindow = false;
    m_UseMacAppStoreValidation = false;
    m_MacAppStoreCategory = "public.app-category.games";
    m_GpuSkinning = false;
    m_GraphicsJobs = false;
    m_XboxPIXTextureCapture = false;
    m_XboxEnableAvatar = false;
    m_XboxEnableKinect = false;
    m_XboxEnableKinectAutoTracking = false;
    m_XboxEnableFitness = false;
    m_VisibleInBackground = true;
    m_AllowFullscreenSwitch = true;
    m_GraphicsJobMode = 0;
    m_FullscreenMode = 1;
    m_XboxSpeechDB = 0;
    m_XboxEnableHeadOrientation = false;
    m_XboxEnableGuest = false;
    m_XboxEnablePIXSampling = false;
    m_MetalFramebufferOnly = false;
    m_XboxOneResolution = 0;
    m_XboxOneSResolution = 0;
    m_XboxOneXResolution = 3;
    m_XboxOneKavexLoggingLevel = 0;
    m_XboxOneLoggingLevel = 1;
    m_XboxOneDisableEsram = false;
    m_XboxOnePresentImmediateThreshold = 0;
    m_SwitchQueueCommandMemory = 1048576;
    m_SwitchQueueControlMemory = 16384;
    m_SwitchQueueComputeMemory = 262144;
    m_SwitchNVNShaderPoolsGranularity = 33554432;
    m_SwitchNVNDefaultPoolsGranularity = 16777216;
    m_SwitchNVNOtherPoolsGranularity = 16777216;
    m_VulkanEnableSetSRGBWrite = false;
    // A fresh value brings back the member initializers of the header, which allow all five
    // ratios; those defaults are kept there and not repeated here.
    m_SupportedAspectRatios = AspectRatios();
    m_BundleVersion = "1.0";
    m_PreloadedAssets.clear();
    m_MetroInputSource = 0;
    m_WsaTransparentSwapchain = false;
    m_HolographicPauseOnTrackingLoss = true;
    m_XboxOneDisableKinectGpuReservation = true;
    m_XboxOneEnable7thCore = true;
    // Works as for the aspect ratios: the defaults of each device, such as a Lumin frameTiming of
    // 2, come from the initializers in the header.
    m_VRSettings = VRSettings();
    m_IsWsaHolographicRemotingEnabled = false;
    m_ProtectGraphicsMemory = false;
    m_EnableFrameTimingStats = false;
    m_UseHDRDisplay = false;
    // Without the clear, each further Reset would add one more entry; with it the list holds
    // exactly one, the value 0.
    m_ColorGamuts.clear();
    m_ColorGamuts.push_back(0);
    m_TargetPixelDensity = 0;
    m_ResolutionScalingMode = 0;
    m_AndroidSupportedAspectRatio = 1;
    m_AndroidMaxAspectRatio = 2.1f;
    m_FramebufferDepthMemorylessMode = 0;
    m_CloudEnabled = false;
    m_EnableNativePlatformBackendsForNewInputSystem = false;
    m_DisableOldInputManagerSupport = false;
    // A new object starts with false, while tolerant data that lacks the field turns it to true,
    // so the two cases differ on purpose of the reader and not through this line.
    m_LegacyClampBlendShapeWeights = false;
}

// Repairs values instead of rejecting them, so settings with a number out of range remain usable.
// Fields not named here are left as they are.
void PlayerSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // Leaves only the two values that GetColorSpace describes: -1 becomes 0, 1 stays 1 and 7
    // becomes 1.
    m_ActiveColorSpace = m_ActiveColorSpace < 1 ? 0 : 1;
    // The 0 that Reset stores lies below the range and becomes 30; 326 stays as it is and 1200
    // becomes 1000.
    m_TargetPixelDensity = std::clamp(m_TargetPixelDensity, kMinTargetPixelDensity, kMaxTargetPixelDensity);
    // The stored list can have any length, while the log has a mode for each of six types. A list
    // that already has six entries is not touched.
    if (m_StackTraceTypes.size() != kStackTraceTypeCount)
        m_StackTraceTypes.resize_filled(kStackTraceTypeCount, kDefaultStackTraceMode);
    // The field is unsigned, so an upper limit is enough: 40 stays 40 and 250 becomes 100.
    m_XboxOnePresentImmediateThreshold = std::min(m_XboxOnePresentImmediateThreshold, kMaxPresentImmediateThreshold);
}

void PlayerSettings::AwakeFromLoad(int32_t mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // Without a device the cursor waits for PostInitializeClass, which runs after the graphics
    // start. The stack-trace modes below need no device and are therefore set in every mode.
    if ((mode == 1 || mode == 2) && IsGfxDeviceCreated())
        ApplyDefaultCursor(*this);
    // Runs over the six types rather than over the list, so each type receives a mode even when
    // the list is short or empty.
    for (int32_t type = 0; type < static_cast<int32_t>(kStackTraceTypeCount); ++type)
    {
        // The size is tested before the list is indexed. With four stored entries, types 0 to 3
        // use their own values and types 4 and 5 get mode 1.
        const int32_t traceMode =
            static_cast<uint64_t>(type) < m_StackTraceTypes.size() ? m_StackTraceTypes[static_cast<uint64_t>(type)] : kDefaultStackTraceMode;
        // The position in the list is itself the LogType value, so reordering that enum would
        // silently give stored modes to other types.
        SetStackTraceMode(static_cast<LogType>(type), traceMode);
    }
}

bool PlayerSettings::GetAllowedAutorotateTo(int32_t index) const
{
    // The numbers are a contract with the callers, independent of where the fields lie in the
    // class; a new orientation needs its own case here.
    switch (index)
    {
        case 0:
            return m_AllowedAutorotateToPortrait;
        case 1:
            return m_AllowedAutorotateToPortraitUpsideDown;
        case 2:
            return m_AllowedAutorotateToLandscapeRight;
        case 3:
            return m_AllowedAutorotateToLandscapeLeft;
        default:
            // Logged on each such call. The caller gets the same false as for a forbidden
            // orientation, so only the log tells the two apart.
            SubmitLogEntry(MakeLogEntry("orientation out of range", kLogModeError, kOrientationErrorFile, kOrientationErrorLine));
            return false;
    }
}

void PlayerSettings::SetDeepLinkURL(const char* url)
{
    // A null URL is stored as an empty string, so GetDeepLinkURL and the script call below have a
    // valid string to give.
    m_DeepLinkURL = url ? url : "";
    // The URL is stored before the scripts are told, so a handler that asks for it sees the new
    // one. Without a scripting manager no event is raised and nothing is queued here; the URL
    // stays readable through GetDeepLinkURL.
    if (GetScriptingManager())
        CoreScriptingInvokers::Application_InvokeDeepLinkActivated(m_DeepLinkURL.c_str());
}

// Names and order together are the stored format. The tolerant reader leaves an absent field with
// the value it had, so the defaults of Reset show through there. Adding, removing or moving a call
// changes the layout for everything after it.
template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class comes first, so its fields precede those of this class in the stored form.
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kVersion);
    // A named local that refers to m_ProductGUID: reading fills the member itself, and writing
    // takes the words from it.
    StoredGUID productGUID{m_ProductGUID};
    transfer.Transfer(productGUID, "productGUID");
    transfer.Transfer(m_AndroidProfiler, "AndroidProfiler");
    transfer.Transfer(m_AndroidFilterTouchesWhenObscured, "AndroidFilterTouchesWhenObscured");
    transfer.Transfer(m_AndroidEnableSustainedPerformanceMode, "AndroidEnableSustainedPerformanceMode");
    // Three one-byte flags are followed by a 32-bit value, hence the padding. The other Align
    // calls after flags serve the same end, and each is part of the layout even where it looks
    // spare.
    transfer.Align();
    transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(m_TargetDevice, "targetDevice");
    transfer.Transfer(m_UseOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(m_AccelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(m_CompanyName, "companyName");
    transfer.Transfer(m_ProductName, "productName");
    // The type string is spelled out for the texture reference, so the description reads
    // "PPtr<Texture2D>" whatever the C++ type would yield.
    transfer.TransferWithTypeString(m_DefaultCursor, "defaultCursor", "PPtr<Texture2D>");
    transfer.Transfer(m_CursorHotspot, "cursorHotspot");
    // Called directly and without a field name, so the splash screen's fields lie among those of
    // PlayerSettings and not in a nested entry.
    m_SplashScreen.Transfer(transfer);
    transfer.TransferWithTypeString(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen", "PPtr<Texture2D>");
    transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(m_DefaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(m_DefaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    // Written and described like every other field, so what is written reads back.
    transfer.Transfer(m_MobileMTRenderingBaked, "mobileMTRenderingBaked");
    transfer.Align();
    // The list is taken at whatever length it was stored; CheckConsistency brings it to six
    // entries.
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(m_IosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(m_IosUseCustomAppBackgroundBehavior, "iosUseCustomAppBackgroundBehavior");
    transfer.Transfer(m_IosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(m_AllowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(m_AllowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(m_AllowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(m_AllowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation");
    transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(m_PreserveFramebufferAlpha, "preserveFramebufferAlpha");
    transfer.Transfer(m_DisableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Transfer(m_AndroidStartInFullscreen, "androidStartInFullscreen");
    transfer.Transfer(m_AndroidRenderOutsideSafeArea, "androidRenderOutsideSafeArea");
    transfer.Transfer(m_AndroidUseSwappy, "androidUseSwappy");
    transfer.Align();
    transfer.Transfer(m_AndroidBlitType, "androidBlitType");
    transfer.Align();
    transfer.Transfer(m_DefaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(m_MacRetinaSupport, "macRetinaSupport");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    transfer.Transfer(m_MuteOtherAudioSources, "muteOtherAudioSources");
    // The words and spaces of this name and the next are the stored key. Tidying them to match
    // their neighbours would need a name conversion for existing data.
    transfer.Transfer(m_PrepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(m_ForceIOSSpeakersWhenRecording, "Force IOS Speakers When Recording");
    transfer.Align();
    transfer.Transfer(m_DeferSystemGesturesMode, "deferSystemGesturesMode");
    transfer.Transfer(m_HideHomeButton, "hideHomeButton");
    transfer.Transfer(m_SubmitAnalytics, "submitAnalytics");
    transfer.Transfer(m_UsePlayerLog, "usePlayerLog");
    transfer.Transfer(m_BakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(m_ForceSingleInstance, "forceSingleInstance");
    transfer.Transfer(m_UseFlipModelSwapchain, "useFlipModelSwapchain");
    transfer.Transfer(m_ResizableWindow, "resizableWindow");
    transfer.Transfer(m_UseMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Align();
    transfer.Transfer(m_MacAppStoreCategory, "macAppStoreCategory");
    transfer.Transfer(m_GpuSkinning, "gpuSkinning");
    transfer.Transfer(m_GraphicsJobs, "graphicsJobs");
    transfer.Transfer(m_XboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(m_XboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(m_XboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(m_XboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(m_VisibleInBackground, "visibleInBackground");
    transfer.Transfer(m_AllowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(m_GraphicsJobMode, "graphicsJobMode");
    transfer.Transfer(m_FullscreenMode, "fullscreenMode");
    transfer.Align();
    transfer.Transfer(m_XboxSpeechDB, "xboxSpeechDB");
    // This flag and the three after it are each padded separately. Joining them into one run would
    // look equal but shorten the stored form and shift all that follows.
    transfer.Transfer(m_XboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(m_XboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(m_XboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(m_MetalFramebufferOnly, "metalFramebufferOnly");
    transfer.Align();
    transfer.Transfer(m_XboxOneResolution, "xboxOneResolution");
    transfer.Transfer(m_XboxOneSResolution, "xboxOneSResolution");
    transfer.Transfer(m_XboxOneXResolution, "xboxOneXResolution");
    transfer.Transfer(m_XboxOneKavexLoggingLevel, "xboxOneKavexLoggingLevel");
    transfer.Transfer(m_XboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(m_XboxOneDisableEsram, "xboxOneDisableEsram");
    transfer.Align();
    transfer.Transfer(m_XboxOnePresentImmediateThreshold, "xboxOnePresentImmediateThreshold");
    transfer.Transfer(m_SwitchQueueCommandMemory, "switchQueueCommandMemory");
    transfer.Transfer(m_SwitchQueueControlMemory, "switchQueueControlMemory");
    transfer.Transfer(m_SwitchQueueComputeMemory, "switchQueueComputeMemory");
    transfer.Transfer(m_SwitchNVNShaderPoolsGranularity, "switchNVNShaderPoolsGranularity");
    transfer.Transfer(m_SwitchNVNDefaultPoolsGranularity, "switchNVNDefaultPoolsGranularity");
    transfer.Transfer(m_SwitchNVNOtherPoolsGranularity, "switchNVNOtherPoolsGranularity");
    transfer.Align();
    transfer.Transfer(m_VulkanEnableSetSRGBWrite, "vulkanEnableSetSRGBWrite");
    transfer.Align();
    // Unlike the splash screen, this struct is a nested entry with its own name, and so are the VR
    // options further down.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(m_BundleVersion, "bundleVersion");
    transfer.Transfer(m_PreloadedAssets, "preloadedAssets");
    transfer.Align();
    transfer.Transfer(m_MetroInputSource, "metroInputSource");
    transfer.Transfer(m_WsaTransparentSwapchain, "wsaTransparentSwapchain");
    transfer.Align();
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(m_XboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Transfer(m_XboxOneEnable7thCore, "xboxOneEnable7thCore");
    transfer.Align();
    // Runs VRSettings::Transfer, which in turn runs the sequence of each device, so a change in
    // one device struct also moves the fields stored after this entry.
    transfer.Transfer(m_VRSettings, "vrSettings");
    transfer.Align();
    transfer.Transfer(m_IsWsaHolographicRemotingEnabled, "isWsaHolographicRemotingEnabled");
    transfer.Align();
    transfer.Transfer(m_ProtectGraphicsMemory, "protectGraphicsMemory");
    transfer.Transfer(m_EnableFrameTimingStats, "enableFrameTimingStats");
    transfer.Align();
    transfer.Transfer(m_UseHDRDisplay, "useHDRDisplay");
    transfer.Align();
    transfer.Transfer(m_ColorGamuts, "m_ColorGamuts");
    transfer.Transfer(m_TargetPixelDensity, "targetPixelDensity");
    transfer.Transfer(m_ResolutionScalingMode, "resolutionScalingMode");
    transfer.Transfer(m_AndroidSupportedAspectRatio, "androidSupportedAspectRatio");
    transfer.Transfer(m_AndroidMaxAspectRatio, "androidMaxAspectRatio");
    transfer.Align();
    transfer.Transfer(m_CloudProjectId, "cloudProjectId");
    transfer.Transfer(m_FramebufferDepthMemorylessMode, "framebufferDepthMemorylessMode");
    transfer.Transfer(m_ProjectName, "projectName");
    transfer.Transfer(m_OrganizationId, "organizationId");
    transfer.Transfer(m_CloudEnabled, "cloudEnabled");
    transfer.Transfer(m_EnableNativePlatformBackendsForNewInputSystem, "enableNativePlatformBackendsForNewInputSystem");
    transfer.Transfer(m_DisableOldInputManagerSupport, "disableOldInputManagerSupport");
    // Being last, the field can be absent without disturbing any other. The helper exists because
    // absence has to read as true and not as the default of Reset.
    TransferLegacyClampBlendShapeWeights(transfer, m_LegacyClampBlendShapeWeights);
}

// The Transfer templates have their bodies only in this file, so the code for the transfer types
// has to be produced here, where those bodies are visible.
IMPLEMENT_OBJECT_TRANSFER(PlayerSettings)

PlayerSettings* GetPlayerSettingsPtr()
{
    // The static_cast checks nothing, so this slot must hold a PlayerSettings or null; null passes
    // through the cast unchanged.
    return static_cast<PlayerSettings*>(GetManagerPtrFromIndex(kManagerPlayerSettings));
}

PlayerSettings& GetPlayerSettings()
{
    // Dereferences without a null test. Code that can run before the managers are loaded takes the
    // pointer and tests it, as PostInitializeClass does.
    return *GetPlayerSettingsPtr();
}
