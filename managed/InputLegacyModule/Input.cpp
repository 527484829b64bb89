// QuarnEngine.Input, QuarnEngine.Touch and QuarnEngine.CameraRaycastHelper:
// the legacy input's script interface over its internal calls.
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// A call site is built from the address of a class slot, a method name and a parameter count. The
// Signature fixes the C++ types, and it has to agree with the StaticInternalCall entry of that
// name at the end of the file.
template <class Signature>
using InputCall = KavexInternalCallSite<Signature>;
} // namespace

bool Input::GetKey(int32_t key)
{
    // The static is built once, on the first call, and reused after that. The internal call has a
    // name of its own, GetKeyInt, because GetKey is registered separately as the script method.
    static const InputCall<bool(int32_t)> site(&gKavexClassSlot<Input>, "GetKeyInt", 1);
    return site(key);
}

bool Input::GetKeyDown(int32_t key)
{
    static const InputCall<bool(int32_t)> site(&gKavexClassSlot<Input>, "GetKeyDownInt", 1);
    return site(key);
}

// Internal call and script method share one name here, so the registration below has a single
// entry for it. The same holds for the button, mouse button and touch count calls.
float Input::GetAxisRaw(KavexString* axisName)
{
    static const InputCall<float(KavexString*)> site(&gKavexClassSlot<Input>, "GetAxisRaw", 1);
    return site(axisName);
}

bool Input::GetButtonDown(KavexString* buttonName)
{
    static const InputCall<bool(KavexString*)> site(&gKavexClassSlot<Input>, "GetButtonDown", 1);
    return site(buttonName);
}

// True while the button is held. SendMouseEvents asks for button 0 here and in GetMouseButtonDown,
// once per hit slot, and takes neither being true as the release, so it does not need
// GetMouseButtonUp.
bool Input::GetMouseButton(int32_t button)
{
    static const InputCall<bool(int32_t)> site(&gKavexClassSlot<Input>, "GetMouseButton", 1);
    return site(button);
}

bool Input::GetMouseButtonDown(int32_t button)
{
    static const InputCall<bool(int32_t)> site(&gKavexClassSlot<Input>, "GetMouseButtonDown", 1);
    return site(button);
}

bool Input::GetMouseButtonUp(int32_t button)
{
    static const InputCall<bool(int32_t)> site(&gKavexClassSlot<Input>, "GetMouseButtonUp", 1);
    return site(button);
}

Touch Input::GetTouch(int32_t index)
{
    // The count is 2 because the result record is a parameter too: the call returns void and fills
    // the Touch by reference.
    static const InputCall<void(int32_t, Touch&)> site(&gKavexClassSlot<Input>, "GetTouch_Injected", 2);
    // Zeroed first, so a call that writes nothing yields an empty touch and not stray stack
    // contents. The index is passed on without a range check.
    Touch result{};
    site(index, result);
    return result;
}

int32_t Input::get_touchCount()
{
    static const InputCall<int32_t()> site(&gKavexClassSlot<Input>, "get_touchCount", 0);
    return site();
}

bool Input::get_touchSupported()
{
    static const InputCall<bool()> site(&gKavexClassSlot<Input>, "get_touchSupported", 0);
    return site();
}

bool Input::get_mousePresent()
{
    static const InputCall<bool()> site(&gKavexClassSlot<Input>, "get_mousePresent", 0);
    return site();
}

// DoSendMouseEvents reads this once per run and tests every camera against that one value, so the
// cameras agree on where the pointer is.
Vector3 Input::get_mousePosition()
{
    static const InputCall<void(Vector3&)> site(&gKavexClassSlot<Input>, "get_mousePosition_Injected", 1);
    Vector3 result{};
    site(result);
    return result;
}

Vector2 Input::get_mouseScrollDelta()
{
    // As with GetTouch, the vector travels by reference, which makes the parameter count 1
    // although the script method takes none.
    static const InputCall<void(Vector2&)> site(&gKavexClassSlot<Input>, "get_mouseScrollDelta_Injected", 1);
    Vector2 result{};
    site(result);
    return result;
}

int32_t Input::get_imeCompositionMode()
{
    static const InputCall<int32_t()> site(&gKavexClassSlot<Input>, "get_imeCompositionMode", 0);
    return site();
}

// The mode is a plain integer, handed over without a range check.
void Input::set_imeCompositionMode(int32_t mode)
{
    static const InputCall<void(int32_t)> site(&gKavexClassSlot<Input>, "set_imeCompositionMode", 1);
    site(mode);
}

KavexString* Input::get_compositionString()
{
    static const InputCall<KavexString*()> site(&gKavexClassSlot<Input>, "get_compositionString", 0);
    return site();
}

Vector2 Input::get_compositionCursorPos()
{
    static const InputCall<void(Vector2&)> site(&gKavexClassSlot<Input>, "get_compositionCursorPos_Injected", 1);
    Vector2 result{};
    site(result);
    return result;
}

void Input::set_compositionCursorPos(Vector2 value)
{
    // The setter also passes its vector by reference. It refers to this function's own copy, so
    // the caller's vector stays unchanged whatever the call does.
    static const InputCall<void(Vector2&)> site(&gKavexClassSlot<Input>, "set_compositionCursorPos_Injected", 1);
    site(value);
}

// Null means a miss, on which SendMouseEvents keeps or clears the earlier hit according to the
// camera's clear flags. The distance may be infinity: that caller passes it when the ray's z
// direction is close to zero.
GameObject* CameraRaycastHelper::RaycastTry(KavexObject* camera, Ray ray, float distance, int32_t layerMask)
{
    // The by-value ray becomes a reference for the internal call, still counted as one of the 4
    // parameters.
    static const InputCall<GameObject*(KavexObject*, Ray&, float, int32_t)> site(&gKavexClassSlot<CameraRaycastHelper>,
                                                                                 "RaycastTry_Injected", 4);
    return site(camera, ray, distance, layerMask);
}

// Takes the same route as RaycastTry under another internal name. The caller keeps its result in a
// separate slot, so one camera can report a 3D and a 2D hit together.
GameObject* CameraRaycastHelper::RaycastTry2D(KavexObject* camera, Ray ray, float distance, int32_t layerMask)
{
    static const InputCall<GameObject*(KavexObject*, Ray&, float, int32_t)> site(&gKavexClassSlot<CameraRaycastHelper>,
                                                                                 "RaycastTry2D_Injected", 4);
    return site(camera, ray, distance, layerMask);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

// Registered as a value type, so scripts hold the record itself. Its fields add up to 4 + 3 * 8 +
// 10 * 4 = 68 bytes, the size that the header asserts; a field added there needs an entry here and
// changes that sum.
KX_CLASS(kInputLegacyModuleImage, "QuarnEngine", "Touch", Touch, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_FingerId", &Self::m_FingerId, kKavexFieldPrivate);
    kx.Field("m_Position", &Self::m_Position, kKavexFieldPrivate);
    kx.Field("m_RawPosition", &Self::m_RawPosition, kKavexFieldPrivate);
    // The stored name and the accessor's name are turned round: get_deltaPosition reads
    // m_PositionDelta, and get_deltaTime reads m_TimeDelta.
    kx.Field("m_PositionDelta", &Self::m_PositionDelta, kKavexFieldPrivate);
    kx.Field("m_TimeDelta", &Self::m_TimeDelta, kKavexFieldPrivate);
    kx.Field("m_TapCount", &Self::m_TapCount, kKavexFieldPrivate);
    kx.Field("m_Phase", &Self::m_Phase, kKavexFieldPrivate);
    kx.Field("m_Type", &Self::m_Type, kKavexFieldPrivate);
    kx.Field("m_Pressure", &Self::m_Pressure, kKavexFieldPrivate);
    kx.Field("m_maximumPossiblePressure", &Self::m_maximumPossiblePressure, kKavexFieldPrivate);
    kx.Field("m_Radius", &Self::m_Radius, kKavexFieldPrivate);
    kx.Field("m_RadiusVariance", &Self::m_RadiusVariance, kKavexFieldPrivate);
    kx.Field("m_AltitudeAngle", &Self::m_AltitudeAngle, kKavexFieldPrivate);
    kx.Field("m_AzimuthAngle", &Self::m_AzimuthAngle, kKavexFieldPrivate);
    KX_METHOD(get_fingerId)
    KX_METHOD(get_position)
    KX_METHOD(get_rawPosition)
    KX_METHOD(get_deltaPosition)
    KX_METHOD(get_deltaTime)
    KX_METHOD(get_tapCount)
    KX_METHOD(get_phase)
    KX_METHOD(get_type)
    KX_METHOD(get_pressure)
    KX_METHOD(get_maximumPossiblePressure)
    KX_METHOD(get_radius)
    KX_METHOD(get_radiusVariance)
    KX_METHOD(get_altitudeAngle)
    KX_METHOD(get_azimuthAngle)
KX_END()

KX_CLASS(kInputLegacyModuleImage, "QuarnEngine", "Input", Input, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Names and signatures have to match the call sites above. The names are strings, so the
    // compiler does not notice when one side is renamed alone.
    kx.StaticInternalCall<bool(int32_t)>("GetKeyInt");
    kx.StaticInternalCall<bool(int32_t)>("GetKeyDownInt");
    kx.StaticInternalCall<float(KavexString*)>("GetAxisRaw");
    kx.StaticInternalCall<bool(KavexString*)>("GetButtonDown");
    kx.StaticInternalCall<bool(int32_t)>("GetMouseButton");
    kx.StaticInternalCall<bool(int32_t)>("GetMouseButtonDown");
    kx.StaticInternalCall<bool(int32_t)>("GetMouseButtonUp");
    // The _Injected entries carry structs by reference; their by-value counterparts are the static
    // methods further down.
    kx.StaticInternalCall<void(int32_t, Touch&)>("GetTouch_Injected");
    kx.StaticInternalCall<int32_t()>("get_touchCount");
    kx.StaticInternalCall<bool()>("get_touchSupported");
    kx.StaticInternalCall<bool()>("get_mousePresent");
    kx.StaticInternalCall<void(Vector3&)>("get_mousePosition_Injected");
    kx.StaticInternalCall<void(Vector2&)>("get_mouseScrollDelta_Injected");
    kx.StaticInternalCall<int32_t()>("get_imeCompositionMode");
    kx.StaticInternalCall<void(int32_t)>("set_imeCompositionMode");
    kx.StaticInternalCall<KavexString*()>("get_compositionString");
    kx.StaticInternalCall<void(Vector2&)>("get_compositionCursorPos_Injected");
    kx.StaticInternalCall<void(Vector2&)>("set_compositionCursorPos_Injected");
    // These seven are the methods whose internal call goes by a different name, so the C++ wrapper
    // is registered under the script name. The others are reached directly through their internal
    // call entry.
    kx.StaticMethod<&Self::GetKey>("GetKey");
    kx.StaticMethod<&Self::GetKeyDown>("GetKeyDown");
    kx.StaticMethod<&Self::GetTouch>("GetTouch");
    kx.StaticMethod<&Self::get_mousePosition>("get_mousePosition");
    kx.StaticMethod<&Self::get_mouseScrollDelta>("get_mouseScrollDelta");
    kx.StaticMethod<&Self::get_compositionCursorPos>("get_compositionCursorPos");
    kx.StaticMethod<&Self::set_compositionCursorPos>("set_compositionCursorPos");
KX_END()

KX_CLASS(kInputLegacyModuleImage, "QuarnEngine", "CameraRaycastHelper", CameraRaycastHelper, KavexObject)
    kx.Flags(kKavexClassSealed);
    // The class is sealed but not flagged public, unlike Input and Touch.
    kx.StaticInternalCall<GameObject*(KavexObject*, Ray&, float, int32_t)>("RaycastTry_Injected");
    kx.StaticInternalCall<GameObject*(KavexObject*, Ray&, float, int32_t)>("RaycastTry2D_Injected");
    // Scripts pass the ray by value to this wrapper, which turns it into the reference that the
    // entry above expects.
    kx.StaticMethod<&Self::RaycastTry>("RaycastTry");
    kx.StaticMethod<&Self::RaycastTry2D>("RaycastTry2D");
KX_END()
