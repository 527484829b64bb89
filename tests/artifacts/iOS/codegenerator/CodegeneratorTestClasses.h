#pragma once
// A small registry of managed module classes for the class-table and proxy
// tests, in the module assemblies whose tables and proxies name them. Each
// records what its methods received.
#include <cstdint>
#include <string>
#include "Platform/Kavex/KavexObject.h"

namespace CodegeneratorTests
{
struct Calls
{
    int32_t doSendMouseEvents = 0;
    int32_t lastSkip = 0;
    int32_t setMouseMoved = 0;
    int32_t notifyBeforeUpdate = 0;
    int32_t lastUpdateType = 0;
    int32_t deviceId = 0;
    std::string descriptor;
    int32_t frameReceived = 0;
    KavexObject* frameTarget = nullptr;
    int32_t receiveData = 0;
};
Calls& GetCalls();
void ResetCalls();

// QuarnEngine.InputLegacyModule.dll
struct SendMouseEvents : KavexObject
{
    static void DoSendMouseEvents(int32_t skipRTCameras);
    static void SetMouseMoved();
};

// QuarnEngine.InputModule.dll
struct NativeInputSystem : KavexObject
{
    static void NotifyBeforeUpdate(int32_t updateType);
    static void NotifyDeviceDiscovered(int32_t deviceId, KavexString* descriptor);
    // Runs updates of type 1 only.
    static void ShouldRunUpdate(int32_t updateType, bool& result);
};

// QuarnEngine.IMGUIModule.dll
struct GUIContent : KavexObject
{
    KavexString* m_Text;
    KavexObject* m_Image;
    KavexString* m_Tooltip;
};

struct GUIStyle : KavexObject
{
};

struct GUITargetAttribute : KavexObject
{
    // 7, or a thrown exception when the name is "throw".
    static int32_t GetGUITargetAttrValue(KavexObject* klass, KavexString* methodName);
};

struct GUIUtility : KavexObject
{
    static bool EndGUIFromException(KavexObject* exception);
};

// QuarnEngine.QuarnWebRequestModule.dll: the data callback lives in a base class.
struct DownloadHandlerBase : KavexObject
{
    static bool ReceiveData(KavexObject* handler);
};

struct DownloadHandler : DownloadHandlerBase
{
};

// QuarnEngine.QuarnAnalyticsModule.dll
struct RemoteConfigSettingsHelper : KavexObject
{
    struct Tag : KavexObject
    {
    };
};

// QuarnEngine.XRModule.dll
struct XRCameraSubsystem : KavexObject
{
    void InvokeFrameReceivedEvent();
};

struct IntegratedSubsystemOf1 : KavexObject
{
};
} // namespace CodegeneratorTests
