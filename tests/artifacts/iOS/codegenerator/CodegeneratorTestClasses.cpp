/*
 * Defines the managed classes that the table and proxy tests look up and call. Most method bodies
 * count the call or keep its last arguments in the single record behind GetCalls; the others
 * answer from their input. The KX_CLASS blocks tie each C++ type to an assembly, a namespace and a
 * managed name, and list the members exposed under it. Tests empty the record with ResetCalls,
 * call through an invoker, then read the record.
 */
#include "tests/artifacts/iOS/codegenerator/CodegeneratorTestClasses.h"
#include <cstring>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace CodegeneratorTests
{
Calls& GetCalls()
{
    static Calls calls;
    return calls;
}

void ResetCalls()
{
    // Assigns over the static record, so references already taken from GetCalls stay valid.
    GetCalls() = Calls();
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    ++GetCalls().doSendMouseEvents;
    GetCalls().lastSkip = skipRTCameras;
}

void SendMouseEvents::SetMouseMoved()
{
    ++GetCalls().setMouseMoved;
}

void NativeInputSystem::NotifyBeforeUpdate(int32_t updateType)
{
    ++GetCalls().notifyBeforeUpdate;
    GetCalls().lastUpdateType = updateType;
}

void NativeInputSystem::NotifyDeviceDiscovered(int32_t deviceId, KavexString* descriptor)
{
    GetCalls().deviceId = deviceId;
    GetCalls().descriptor = Scripting::ScriptingStringToCoreString(descriptor).c_str();
}

void NativeInputSystem::ShouldRunUpdate(int32_t updateType, bool& result)
{
    // The answer leaves through the reference: type 1 gives true, type 2 gives false.
    result = updateType == 1;
}

int32_t GUITargetAttribute::GetGUITargetAttrValue(KavexObject*, KavexString* methodName)
{
    if (Scripting::ScriptingStringToCoreString(methodName) == "throw")
        KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", "no target"));
    // Not zero, so a test can tell a finished call from the 0 an invoker gives after an exception
    // or for an empty slot.
    return 7;
}

bool GUIUtility::EndGUIFromException(KavexObject* exception)
{
    return exception != nullptr;
}

bool DownloadHandlerBase::ReceiveData(KavexObject*)
{
    ++GetCalls().receiveData;
    return true;
}

void XRCameraSubsystem::InvokeFrameReceivedEvent()
{
    ++GetCalls().frameReceived;
    // Kept so that a test can compare it with the object it passed in.
    GetCalls().frameTarget = this;
}


// These strings must match the table rows letter for letter, since lookups go by them and not by
// the C++ names.
KX_CLASS("QuarnEngine.InputLegacyModule.dll", "QuarnEngine", "SendMouseEvents", SendMouseEvents, KavexObject)
    KX_STATIC(DoSendMouseEvents)
    KX_STATIC(SetMouseMoved)
KX_END()

KX_CLASS("QuarnEngine.InputModule.dll", "QuarnEngineInternal.Input", "NativeInputSystem", NativeInputSystem, KavexObject)
    KX_STATIC(NotifyBeforeUpdate)
    KX_STATIC(NotifyDeviceDiscovered)
    KX_STATIC(ShouldRunUpdate)
KX_END()

KX_CLASS("QuarnEngine.IMGUIModule.dll", "QuarnEngine", "GUIContent", GUIContent, KavexObject)
    KX_FIELD(m_Text)
    KX_FIELD(m_Image)
    KX_FIELD(m_Tooltip)
KX_END()

KX_CLASS("QuarnEngine.IMGUIModule.dll", "QuarnEngine", "GUIStyle", GUIStyle, KavexObject)
KX_END()

KX_CLASS("QuarnEngine.IMGUIModule.dll", "QuarnEngine", "GUITargetAttribute", GUITargetAttribute, KavexObject)
    KX_STATIC(GetGUITargetAttrValue)
KX_END()

KX_CLASS("QuarnEngine.IMGUIModule.dll", "QuarnEngine", "GUIUtility", GUIUtility, KavexObject)
    KX_STATIC(EndGUIFromException)
KX_END()

KX_CLASS("QuarnEngine.QuarnWebRequestModule.dll", "QuarnEngine.Networking", "DownloadHandlerBase", DownloadHandlerBase,
         KavexObject)
    KX_STATIC(ReceiveData)
KX_END()

KX_CLASS("QuarnEngine.QuarnWebRequestModule.dll", "QuarnEngine.Networking", "DownloadHandler", DownloadHandler,
         DownloadHandlerBase)
KX_END()

KX_CLASS("QuarnEngine.QuarnAnalyticsModule.dll", "QuarnEngine", "RemoteConfigSettingsHelper", RemoteConfigSettingsHelper,
         KavexObject)
KX_END()

KX_CLASS("QuarnEngine.QuarnAnalyticsModule.dll", "QuarnEngine", "Tag", RemoteConfigSettingsHelper::Tag, KavexObject)
    kx.NestedIn<RemoteConfigSettingsHelper>();
// Nesting makes RemoteConfigSettingsHelper the declaring class of Tag.
KX_END()

KX_CLASS("QuarnEngine.XRModule.dll", "QuarnEngine.Experimental.XR", "XRCameraSubsystem", XRCameraSubsystem, KavexObject)
    KX_METHOD(InvokeFrameReceivedEvent)
KX_END()

KX_CLASS("QuarnEngine.XRModule.dll", "QuarnEngine", "IntegratedSubsystem`1", IntegratedSubsystemOf1, KavexObject)
    kx.GenericDefinition();
// The `1 in the managed name is the number of type parameters; a C++ identifier cannot hold the
// backtick.
KX_END()
} // namespace CodegeneratorTests
