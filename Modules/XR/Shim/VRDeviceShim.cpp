/*
 * Puts a replaceable function table between the engine and its VR device. The first callback set
 * installs a shim as the registered device and remembers the one it displaces. Operations with a
 * table entry then call that entry, which by default forwards to the wrapped device, while the
 * rest forward directly. Resetting the last changed entry removes the shim and puts the wrapped
 * device back. The tables, the shim and the wrapped pointer are changed without a lock.
 */
#include "Modules/XR/Shim/VRDeviceShim.h"
#include <cstring>
#include "Modules/XR/XRMemory.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kShimSourceFile = "Modules/XR/Shim/VRDeviceShim.cpp";

// Kept at file scope because the forwarding functions get no shim object. It is null while no shim
// is installed, when there was no device to wrap, or after the wrapped one was forgotten.
IVRDevice* gWrappedDevice = nullptr;

// What a default entry answers when no device is wrapped.
template <class T>
T EmptyValue()
{
    return T{};
}
// Lets the generated functions use the same return statement for void operations, since returning
// a void expression is allowed.
template <>
void EmptyValue<void>()
{
}
template <>
Matrix4x4f EmptyValue<Matrix4x4f>()
{
    return Matrix4x4f::identity;
}
template <>
Vector3f EmptyValue<Vector3f>()
{
    return Vector3f::zero;
}
template <>
Quaternionf EmptyValue<Quaternionf>()
{
    return Quaternionf::identity;
}

// These macros put the userData pointer in front of an operation's parenthesised list. __VA_OPT__
// adds the comma only when the list has something in it: () becomes (void*), and (int a) becomes
// (void*, int a).
#define QUARN_SHIM_PARAMETERS(...) (void* __VA_OPT__(, ) __VA_ARGS__)
#define QUARN_SHIM_NAMED_PARAMETERS(...) (void* /*userData*/ __VA_OPT__(, ) __VA_ARGS__)
#define QUARN_SHIM_ARGUMENTS(...) (userData __VA_OPT__(, ) __VA_ARGS__)

// One forwarding default per operation.
#define QUARN_SHIM_DEFAULT(slot, Result, Name, Parameters, Arguments, Qualifier, Default) \
    Result Forward##Name QUARN_SHIM_NAMED_PARAMETERS Parameters                           \
    {                                                                                    \
        if (IVRDevice* device = gWrappedDevice)                                          \
            return device->Name Arguments;                                               \
        return EmptyValue<Result>();                                                     \
    }
// Also generates functions for slots without a table entry, because the shim calls those directly.
QUARN_VR_DEVICE_OPERATIONS(QUARN_SHIM_DEFAULT)
#undef QUARN_SHIM_DEFAULT

struct DefaultTable
{
    // Entries of many signatures share one pointer type here. Each must be cast back to its exact
    // type before the call, as calling through another type is undefined.
    void (*functions[kVRDeviceCallbackCount])();
    DefaultTable()
    {
#define QUARN_SHIM_FILL(slot, Result, Name, Parameters, Arguments, Qualifier, Default) \
    if constexpr (VRDeviceShimEntryForSlot(slot) >= 0)                                \
        functions[VRDeviceShimEntryForSlot(slot)] = reinterpret_cast<void (*)()>(&Forward##Name);
        // The operations must cover each table index between them: the shim calls entries without
        // a null test, and an uncovered one would stay null.
        QUARN_VR_DEVICE_OPERATIONS(QUARN_SHIM_FILL)
#undef QUARN_SHIM_FILL
    }
};
// Filled during static initialisation, so Install has to run after that.
const DefaultTable kDefaults;

bool IsValidEntry(int32_t index)
{
    if (index >= 0 && index < kVRDeviceCallbackCount)
        return true;
    SubmitLogEntry(MakeLogEntry("VR device shim: callback index out of range (0 to 129); ignored.", kLogModeError, kShimSourceFile,
                                __LINE__));
    return false;
}
} // namespace

// Every slot calls its entry; the slots past the table and the engine's own
// operations forward to the wrapped device (or answer as no device would).
class VRDeviceShim final : public IVRDevice
{
public:
    explicit VRDeviceShim(const VRDeviceCallback* table) : m_Table(table) {}

// The entry is read at each call, so a changed callback takes effect at the next one without
// reinstalling. The function must not be null and must take userData first, then the operation's
// own parameters, because the cast cannot check it.
#define QUARN_SHIM_SLOT(slot, Result, Name, Parameters, Arguments, Qualifier, Default)                                    \
    Result Name Parameters Qualifier override                                                                             \
    {                                                                                                                     \
        if constexpr (VRDeviceShimEntryForSlot(slot) >= 0)                                                                \
        {                                                                                                                 \
            const VRDeviceCallback& entry = m_Table[VRDeviceShimEntryForSlot(slot)];                                      \
            void* userData = entry.userData;                                                                              \
            return reinterpret_cast<Result(*) QUARN_SHIM_PARAMETERS Parameters>(entry.function) QUARN_SHIM_ARGUMENTS Arguments; \
        }                                                                                                                 \
        else                                                                                                              \
        {                                                                                                                 \
            void* userData = nullptr;                                                                                     \
            return Forward##Name QUARN_SHIM_ARGUMENTS Arguments;                                                          \
        }                                                                                                                 \
    }
    QUARN_VR_DEVICE_OPERATIONS(QUARN_SHIM_SLOT)
#undef QUARN_SHIM_SLOT

#define QUARN_SHIM_ENGINE(Result, Name, Parameters, Arguments, Qualifier)                  \
    Result Name Parameters Qualifier override                                              \
    {                                                                                      \
        return gWrappedDevice ? gWrappedDevice->Name Arguments : IVRDevice::Name Arguments; \
    }
    void BeforeSceneLoad() override
    {
        // With nothing wrapped this does nothing, whereas the operations below fall back to the
        // base class.
        if (gWrappedDevice)
            gWrappedDevice->BeforeSceneLoad();
    }
    // The fallback names IVRDevice explicitly, which bypasses virtual dispatch; a plain call would
    // come back to this override and recurse without end.
    QUARN_SHIM_ENGINE(bool, ShouldRender, (), (), const)
    QUARN_SHIM_ENGINE(bool, SupportsSharedEyeTexture, (const RenderTextureDesc& desc), (desc), const)
    QUARN_SHIM_ENGINE(void, AddCamera, (Camera & camera), (camera), )
    QUARN_SHIM_ENGINE(void, RemoveCamera, (Camera & camera), (camera), )
    QUARN_SHIM_ENGINE(int32_t, GetEyeTextureLayout, (), (), const)
    QUARN_SHIM_ENGINE(bool, CanRenderToEyeTexture, (), (), const)
    QUARN_SHIM_ENGINE(bool, NeedsDepthBoundAsTexture, (int32_t colorFormat), (colorFormat), const)
    QUARN_SHIM_ENGINE(void, SetStackRendersForward, (bool forward), (forward), )
    QUARN_SHIM_ENGINE(void, SubmitCameraStack, (const RenderTextureDesc& desc, Camera* camera, RenderTexture* const* eyeTargets),
                      (desc, camera, eyeTargets), )
    QUARN_SHIM_ENGINE(bool, DecidesClearCoverage, (bool& covers), (covers), const)
    QUARN_SHIM_ENGINE(bool, VetoesSinglePassStereo, (const Camera& camera), (camera), const)
    QUARN_SHIM_ENGINE(bool, GetCombinedCullingMatrices, (const Camera& camera, float expand, Matrix4x4f& view, Matrix4x4f& projection),
                      (camera, expand, view, projection), const)
    QUARN_SHIM_ENGINE(bool, GetEyeViewport, (const Camera& camera, int32_t eye, const Rectf& normalizedViewport, Rectf& out),
                      (camera, eye, normalizedViewport, out), const)
    QUARN_SHIM_ENGINE(void, BeginStereoFrame, (Camera & camera, bool singlePass), (camera, singlePass), )
    QUARN_SHIM_ENGINE(bool, FlipsEyeTextures, (), (), const)
    QUARN_SHIM_ENGINE(bool, TakePresent, (), (), )
#undef QUARN_SHIM_ENGINE

private:
    // Borrowed from IVRDeviceShim, which must keep the table until the shim is deleted.
    const VRDeviceCallback* m_Table;
};

#undef QUARN_SHIM_PARAMETERS
#undef QUARN_SHIM_NAMED_PARAMETERS
#undef QUARN_SHIM_ARGUMENTS

IVRDeviceShim& GetIVRDeviceShim()
{
    static IVRDeviceShim shim;
    return shim;
}

// Sees through the shim: gives the registered device while no shim is installed, and the wrapped
// one, possibly null, while it is. An empty device slot gives null in either case.
IVRDevice* GetLegacyVRDeviceFromShim()
{
    IVRDevice* registered = GetIVRDevice();
    if (!registered || !GetIVRDeviceShim().IsInstalled())
        return registered;
    return gWrappedDevice;
}

IVRDevice* IVRDeviceShim::GetWrappedDevice() const
{
    return gWrappedDevice;
}

// For a device about to go away while wrapped. The shim stays installed, and its forwards then
// give empty values or the base class's answers. Null or a device that is not the wrapped one
// changes nothing.
void IVRDeviceShim::ForgetWrappedDevice(IVRDevice* device)
{
    if (device && gWrappedDevice == device)
        gWrappedDevice = nullptr;
}

// Builds two equal tables: m_Active is what the shim calls and SetCallback changes, m_Default the
// reference that ResetCallback restores from and compares with.
void IVRDeviceShim::Install()
{
    const size_t bytes = sizeof(VRDeviceCallback) * kVRDeviceCallbackCount;
    m_Default = static_cast<VRDeviceCallback*>(AllocateMemory(bytes, alignof(VRDeviceCallback), kMemVR, 0, kShimSourceFile, __LINE__));
    // Clears userData and any padding as well, since ResetCallback compares the tables byte by
    // byte.
    std::memset(m_Default, 0, bytes);
    for (int32_t i = 0; i < kVRDeviceCallbackCount; ++i)
        m_Default[i].function = kDefaults.functions[i];
    m_Active = static_cast<VRDeviceCallback*>(AllocateMemory(bytes, alignof(VRDeviceCallback), kMemVR, 0, kShimSourceFile, __LINE__));
    std::memcpy(m_Active, m_Default, bytes);
    m_Shim = XRNew<VRDeviceShim>(kShimSourceFile, __LINE__, m_Active);
    // Must be read before the shim takes the slot; otherwise the shim would wrap itself and each
    // forward would recurse.
    gWrappedDevice = GetIVRDevice();
    SetIVRDevice(m_Shim);
}

void IVRDeviceShim::Uninstall()
{
    // A wrapped device the VR module destroyed meanwhile was forgotten: null goes back.
    SetIVRDevice(gWrappedDevice);
    gWrappedDevice = nullptr;
    // The shim goes only after the slot has stopped pointing to it, and before the table it reads
    // is freed.
    XRDelete(m_Shim);
    FreeMemory(m_Active, kMemVR);
    FreeMemory(m_Default, kMemVR);
    m_Shim = nullptr;
    m_Active = nullptr;
    m_Default = nullptr;
}

void IVRDeviceShim::SetCallback(int32_t index, VRDeviceCallback callback)
{
    // Checked before installing, so a bad index logs an error but leaves the registered device
    // alone.
    if (!IsValidEntry(index))
        return;
    if (!IsInstalled())
        Install();
    m_Active[index] = callback;
}

void IVRDeviceShim::ResetCallback(int32_t index)
{
    // Without a shim there is nothing to reset, so even a bad index then passes without a log
    // entry.
    if (!IsInstalled() || !IsValidEntry(index))
        return;
    m_Active[index] = m_Default[index];
    // With callbacks set on entries 3 and 7, resetting 3 keeps the shim; resetting 7 makes the
    // tables equal again and removes it.
    if (std::memcmp(m_Active, m_Default, sizeof(VRDeviceCallback) * kVRDeviceCallbackCount) == 0)
        Uninstall();
}

// Removes the shim whatever callbacks are still set, and does nothing if none is installed.
void IVRDeviceShim::UninstallForTests()
{
    if (IsInstalled())
        Uninstall();
}
