#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantWarmUp.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gGraphicsSettingsType;
}

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

GraphicsSettings::~GraphicsSettings() = default;

const Type* GraphicsSettings::GetClassType()
{
    return &gGraphicsSettingsType;
}

const Type* GraphicsSettings::GetType() const
{
    return &gGraphicsSettingsType;
}

void GraphicsSettings::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gGraphicsSettingsType, GlobalGameManager::GetClassType(), "GraphicsSettings", "",
                                                     kPersistentTypeID, sizeof(GraphicsSettings), false, true);
    desc.init.factory = &ProduceObjectOfClass<GraphicsSettings>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

template <class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(GraphicsSettings)

GraphicsSettings* GetGraphicsSettings()
{
    Object* manager = GetManagerPtrFromIndex(kManagerGraphicsSettings);
    return manager && manager->Is<GraphicsSettings>() ? static_cast<GraphicsSettings*>(manager) : nullptr;
}

void PrepareListedShaders(GraphicsSettings& settings)
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->prepareListedShaders)
        hooks->prepareListedShaders(settings);
}

void WarmUpPreloadedShaders(GraphicsSettings& settings)
{
    for (ShaderVariantCollection* collection : settings.GetPreloadedShaders())
    {
        if (collection)
            collection->WarmUp(false);
    }
}

void SelectCurrentTierSettings(GraphicsSettings& settings)
{
    if (const GraphicsHooks* hooks = GetGraphicsHooks(); hooks && hooks->selectCurrentTierSettings)
        hooks->selectCurrentTierSettings(settings);
}
