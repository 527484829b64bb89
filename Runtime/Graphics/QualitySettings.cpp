#include "Runtime/GfxDevice/QualitySettings.h"
#include <algorithm>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"
#include "Runtime/Streaming/TextureStreamingManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gQualitySettingsType;
// The upload ring's size in MB and its time slice in ms stay within what a device can take.
constexpr int32_t kMaximumUploadBufferMB = 2047;
constexpr int32_t kMaximumUploadTimeSliceMs = 33;
// Shadow resolutions run from 0 (low) to 3 (very high): the map size is shifted by 3 minus it.
constexpr int32_t kMaximumShadowResolution = 3;
} // namespace

QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

QualitySettings::~QualitySettings() = default;

const Type* QualitySettings::GetClassType()
{
    return &gQualitySettingsType;
}

const Type* QualitySettings::GetType() const
{
    return &gQualitySettingsType;
}

void QualitySettings::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gQualitySettingsType, GlobalGameManager::GetClassType(), "QualitySettings", "",
                                                     kPersistentTypeID, sizeof(QualitySettings), false, true);
    desc.init.factory = &ProduceObjectOfClass<QualitySettings>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void QualitySettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // One level: any stored index means it.
    m_CurrentQuality = 0;
    m_Level.asyncUploadTimeSlice = std::clamp(m_Level.asyncUploadTimeSlice, 1, kMaximumUploadTimeSliceMs);
    m_Level.asyncUploadBufferSize = std::clamp(m_Level.asyncUploadBufferSize, 1, kMaximumUploadBufferMB);
    m_Level.shadowResolution = std::clamp(m_Level.shadowResolution, 0, kMaximumShadowResolution);
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_Level.asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(m_Level.asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(m_Level.asyncUploadPersistentBuffer, "asyncUploadPersistentBuffer");
    transfer.Transfer(m_Level.softVegetation, "softVegetation");
    transfer.Align();
    transfer.Transfer(m_Level.antiAliasing, "antiAliasing");
    transfer.Transfer(m_Level.resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    transfer.Transfer(m_Level.shadows, "shadows");
    transfer.Transfer(m_Level.shadowResolution, "shadowResolution");
    transfer.Transfer(m_Level.shadowCascades, "shadowCascades");
    transfer.Transfer(m_Level.shadowDistance, "shadowDistance");
}

IMPLEMENT_OBJECT_TRANSFER(QualitySettings)

QualitySettings* GetQualitySettings()
{
    Object* manager = GetManagerPtrFromIndex(kManagerQualitySettings);
    return manager && manager->Is<QualitySettings>() ? static_cast<QualitySettings*>(manager) : nullptr;
}

void ApplyQualityLevel(QualitySettings& settings, int32_t level, int32_t flags)
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->applyQualityLevel)
        hooks->applyQualityLevel(settings, level, flags);
    if (TextureStreamingManager* streaming = GetTextureStreamingManager())
    {
        const QualityLevel& current = settings.GetCurrent();
        streaming->SetActive(current.streamingMipmapsActive);
        streaming->SetMemoryBudget(current.streamingMipmapsMemoryBudget);
        if (current.streamingMipmapsRenderersPerFrame != streaming->GetRenderersPerFrame())
            streaming->SetRenderersPerFrame(current.streamingMipmapsRenderersPerFrame);
    }
}
