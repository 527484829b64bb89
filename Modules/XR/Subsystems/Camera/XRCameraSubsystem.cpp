/*
 * Runs the camera subsystem instance: once per frame it asks a plug-in's provider for a camera
 * frame and turns the answer into values and engine textures that other code can read. Start puts
 * UpdateFrame on a frame list and Stop takes it off. UpdateFrame copies the values the provider
 * marks, hands the texture descriptions to UpdateTextures and then raises the frame event. The
 * instance holds its textures by instance id and destroys them in Shutdown or the destructor.
 */
#include "Modules/XR/Subsystems/Camera/XRCameraSubsystem.h"
#include <cstring>
#include "Modules/XR/Subsystems/XRKindEvents.h"
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"

namespace
{
constexpr uint32_t kCameraTextureHideFlags = 61;
constexpr uint32_t kCameraTextureCreationFlags = 8;

// Stands in until a provider registers: its failure makes UpdateFrame return early, so
// GetCameraFrame can be called without a null test.
int32_t CameraFrameDefault(QuarnSubsystemHandle, void*, const XRCameraParams*, XRCameraFrame*)
{
    return kXRFailure;
}
void* CameraSecondDefault(void* first)
{
    return first;
}
int32_t CameraThirdDefault(QuarnSubsystemHandle, void*)
{
    return kXRFailure;
}
constexpr QuarnXRCameraProvider kCameraDefaults{nullptr, &CameraFrameDefault, &CameraSecondDefault, &CameraThirdDefault};

int32_t RegisterCameraProviderSlot(QuarnSubsystemHandle handle, const QuarnXRCameraProvider* provider)
{
    if (!handle)
        return kXRInvalidArguments;
    // The handle is taken as a pointer to the instance, so the caller must pass one that belongs
    // to a camera subsystem.
    return static_cast<XRCameraSubsystem*>(handle)->RegisterCameraProvider(provider);
}

void FillCameraInterface(void* memory)
{
    IQuarnXRCamera& table = *static_cast<IQuarnXRCamera*>(memory);
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
    table.RegisterCameraProvider = &RegisterCameraProviderSlot;
}

void UpdateCameraFrame(void* instance)
{
    static_cast<XRCameraSubsystem*>(instance)->UpdateFrame();
}

Texture2D* CameraTexture(int32_t instanceId)
{
    // An id can outlive its texture object, so callers test the result for null; id 0 means no
    // texture was made.
    return instanceId ? static_cast<Texture2D*>(Object::IDToPointer(instanceId)) : nullptr;
}

// A texture around the description's native texture: its instance id, 0 when it could not be made.
int32_t MakeCameraTexture(const XRCameraTextureDesc& desc)
{
    Texture2D* texture = NewRegisteredObject<Texture2D>(kMemBaseObject);
    if (!texture)
        return 0;
    texture->SetHideFlags(kCameraTextureHideFlags);
    const uint32_t format = static_cast<uint32_t>(desc.graphicsFormat);
    if (!texture->InitializeStorage(static_cast<int32_t>(static_cast<uint32_t>(desc.width)), static_cast<int32_t>(static_cast<uint32_t>(desc.height)),
                                    GetTextureFormat(format), kCameraTextureCreationFlags, 1, -1, static_cast<intptr_t>(desc.nativeTexture), kTexDim2D))
    {
        // The object is already registered, so it must be destroyed here; the caller gets just 0
        // and could not reach it.
        DestroySingleObject(texture);
        return 0;
    }
    texture->SetWrapMode(1);
    texture->SetStoredColorSpace(1);
    texture->SetFilterMode(1);
    return texture->GetInstanceID();
}

void DestroyCameraTexture(int32_t instanceId)
{
    if (Texture2D* texture = CameraTexture(instanceId))
        DestroySingleObject(texture);
}
} // namespace

XRCameraSubsystem::XRCameraSubsystem() : m_Textures(kMemVR), m_Provider(kCameraDefaults)
{
    std::memset(&m_ProjectionMatrix, 0, sizeof(m_ProjectionMatrix));
    std::memset(&m_DisplayMatrix, 0, sizeof(m_DisplayMatrix));
}

XRCameraSubsystem::~XRCameraSubsystem()
{
    DestroyTextures();
}

int32_t XRCameraSubsystem::Start()
{
    if (IsRunning())
        return kXRSuccess;
    const int32_t result = BaseStart();
    // Registered on success alone, so a failed start leaves no callback pointing at this instance.
    if (result == kXRSuccess)
        GetXRFrameCallbacks().earlyUpdateLate.Register(&UpdateCameraFrame, this);
    return result;
}

void XRCameraSubsystem::Stop()
{
    if (!IsRunning())
        return;
    // Off the list before the base stops, so no frame update reaches a stopped instance.
    GetXRFrameCallbacks().earlyUpdateLate.Unregister(&UpdateCameraFrame, this);
    BaseStop();
}

void XRCameraSubsystem::Shutdown()
{
    BaseShutdown();
    DestroyTextures();
}

int32_t XRCameraSubsystem::RegisterCameraProvider(const QuarnXRCameraProvider* provider)
{
    if (!provider)
        return kXRInvalidArguments;
    if (!provider->GetCameraFrame || !provider->ThirdFunction)
    {
        // An incomplete provider also throws out the one registered before, while a null pointer
        // above leaves it in place.
        m_Provider = kCameraDefaults;
        return kXRInvalidArguments;
    }
    m_Provider.userData = provider->userData;
    m_Provider.GetCameraFrame = provider->GetCameraFrame;
    m_Provider.ThirdFunction = provider->ThirdFunction;
    m_Provider.SecondFunction = provider->SecondFunction ? provider->SecondFunction : &CameraSecondDefault;
    return kXRSuccess;
}

void XRCameraSubsystem::UpdateFrame()
{
    XRCameraParams params{};
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        params.screenWidth = static_cast<float>(screen->GetWidth());
        params.screenHeight = static_cast<float>(screen->GetHeight());
        const int32_t orientation = screen->GetScreenOrientation();
        params.screenOrientation = orientation >= 1 && orientation <= 4 ? orientation : 0;
    }
    XRCameraFrame frame;
    // Fields the provider leaves alone read as 0; with textureCount still 0, UpdateTextures
    // destroys the camera textures held so far.
    std::memset(&frame, 0, sizeof(frame));
    if (m_Provider.GetCameraFrame(GetHandle(), m_Provider.userData, &params, &frame) != kXRSuccess)
        return;

    TimeManager* time = GetTimeManagerPtr();
    m_LastFrameCount = time ? time->GetFrameCount() : 0;
    // A value whose bit is missing keeps its older content, so readers must test the bit first.
    // The two sets of bits differ: a frame with 0x9 (timestamp, projection matrix) ends as 0x10 |
    // 0x4 = 0x14 here.
    m_ProvidedValues = 0;
    if (frame.providedValues & kXRCameraFrameAverageBrightness)
    {
        m_AverageBrightness = frame.averageBrightness;
        m_ProvidedValues |= kXRCameraAverageBrightness;
    }
    if (frame.providedValues & kXRCameraFrameAverageColorTemperature)
    {
        m_AverageColorTemperature = frame.averageColorTemperature;
        m_ProvidedValues |= kXRCameraAverageColorTemperature;
    }
    if (frame.providedValues & kXRCameraFrameTimestamp)
    {
        m_Timestamp = frame.timestamp;
        m_ProvidedValues |= kXRCameraTimestamp;
    }
    if (frame.providedValues & kXRCameraFrameProjectionMatrix)
    {
        m_ProjectionMatrix = frame.projectionMatrix;
        m_ProvidedValues |= kXRCameraProjectionMatrix;
    }
    if (frame.providedValues & kXRCameraFrameDisplayMatrix)
    {
        m_DisplayMatrix = frame.displayMatrix;
        m_ProvidedValues |= kXRCameraDisplayMatrix;
    }
    // Compared in 64 bits before the cast: a count of 0x100000001 gives 8, where casting first
    // would give 1.
    const uint32_t count = frame.textureCount > kXRCameraMaxTextures ? kXRCameraMaxTextures : static_cast<uint32_t>(frame.textureCount);
    UpdateTextures(frame.textures, count);
    RaiseXRKindEvent(*this, "InvokeFrameReceivedEvent");
}

void XRCameraSubsystem::UpdateTextures(XRCameraTextureDesc* descriptions, uint32_t count)
{
    if (count > kXRCameraMaxTextures)
        count = kXRCameraMaxTextures;
    for (uint32_t i = 0; i < count; ++i)
        descriptions[i].propertyName[kXRCameraPropertyNameSize - 1] = '\0';
    // Entries and descriptions pair up by index. With 3 entries and 2 descriptions, 2 are kept and
    // the third is destroyed; with 1 entry and 3 descriptions, 1 is kept and two are added.
    const uint32_t kept = static_cast<uint32_t>(m_Textures.size()) < count ? static_cast<uint32_t>(m_Textures.size()) : count;
    for (uint32_t i = 0; i < kept; ++i)
    {
        TextureEntry& entry = m_Textures[i];
        const XRCameraTextureDesc& desc = descriptions[i];
        Texture2D* texture = CameraTexture(entry.textureInstanceId);
        // A texture of the same size and format is kept, so its instance id stays the same and
        // just the native texture behind it is exchanged. A texture that is gone, or could not be
        // made last time (id 0), is made again.
        if (texture && static_cast<uint32_t>(entry.desc.width) == static_cast<uint32_t>(desc.width) &&
            static_cast<uint32_t>(entry.desc.height) == static_cast<uint32_t>(desc.height) && entry.desc.graphicsFormat == desc.graphicsFormat)
        {
            if (entry.desc.nativeTexture != desc.nativeTexture)
            {
                GetGfxDevice().RegisterNativeTexture(texture->GetTextureID(), static_cast<intptr_t>(desc.nativeTexture), kTexDim2D);
                entry.desc.nativeTexture = desc.nativeTexture;
            }
            continue;
        }
        DestroyCameraTexture(entry.textureInstanceId);
        entry.desc = desc;
        entry.textureInstanceId = MakeCameraTexture(desc);
    }
    // Must run before the shrink, which discards the ids needed to find these textures.
    for (size_t i = count; i < m_Textures.size(); ++i)
        DestroyCameraTexture(m_Textures[i].textureInstanceId);
    const size_t oldCount = m_Textures.size();
    if (oldCount > count)
        m_Textures.resize_uninitialized(count);
    for (uint32_t i = static_cast<uint32_t>(oldCount); i < count; ++i)
        m_Textures.push_back(TextureEntry{MakeCameraTexture(descriptions[i]), descriptions[i]});
}

void XRCameraSubsystem::DestroyTextures()
{
    for (const TextureEntry& entry : m_Textures)
        DestroyCameraTexture(entry.textureInstanceId);
    // Leaves the array empty, so the destructor finds nothing more to destroy after a Shutdown.
    m_Textures.clear_dealloc();
}

void XRCameraKind::RegisterInterface()
{
    RegisterXRKindInterface(kXRCameraSubsystemGUID, sizeof(IQuarnXRCamera), &FillCameraInterface);
}

XRSubsystemDescriptor* CreateXRCameraPrototype()
{
    return XRNew<XRCameraSubsystemDescriptor>(__FILE__, __LINE__);
}
