#include "Runtime/Camera/Light.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/Light";
constexpr float kMinimumSpotAngle = 1.0f;
constexpr float kMaximumSpotAngle = 179.0f;
Type gLightType;
dynamic_array<LightChangedListener> gLightListeners(kMemRenderer);

bool IsAreaLight(int32_t type)
{
    return type == kLightRectangle || type == kLightDisc;
}
} // namespace

Light::Light(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Shared(NewThreadShared<SharedLightData>(label, kSourceFile, __LINE__))
{
}

Light::~Light()
{
    if (m_ListNode.next)
        GetLightManager().RemoveLight(*this);
    if (m_Shared)
        m_Shared->Release();
}

void Light::AddToManager()
{
    if (!m_ListNode.next)
        GetLightManager().AddLight(*this);
}

void Light::RemoveFromManager()
{
    GetLightManager().RemoveLight(*this);
}

LightSettings& Light::GetSettingsForChange()
{
    UnshareLightData();
    return *m_Shared;
}

void Light::UpdateTransformData()
{
    GameObject* const gameObject = GetGameObjectPtr();
    Transform* const transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    UnshareLightData();
    m_Shared->instanceID = GetInstanceID();
    if (!transform)
        return;
    m_Shared->localToWorld = transform->GetLocalToWorldMatrixNoScale();
    m_Shared->worldToLocal = transform->GetWorldToLocalMatrixNoScale();
}

const Type* Light::GetClassType()
{
    return &gLightType;
}

const Type* Light::GetType() const
{
    return &gLightType;
}

void Light::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gLightType, Behaviour::GetClassType(), "Light", "", 108, sizeof(Light), false, true);
    desc.init.factory = &ProduceObjectOfClass<Light>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void Light::ShareDataWith(const Light& other)
{
    other.m_Shared->Retain();
    m_Shared->Release();
    m_Shared = other.m_Shared;
}

void Light::UnshareLightData()
{
    if (m_Shared->GetRefCount() == 1)
        return;
    SharedLightData* copy = NewThreadShared<SharedLightData>(GetMemoryLabel(), kSourceFile, __LINE__, *m_Shared);
    if (!copy)
        return;
    m_Shared->Release();
    m_Shared = copy;
}

void Light::DidChange()
{
    NotifyLightChanged(*this);
    // The culling and shadow code that keeps values derived from the record
    // is not in this build; nothing more to recompute.
}

void Light::SetLightType(int32_t type)
{
    UnshareLightData();
    m_Shared->type = type;
    DidChange();
}

void Light::SetIntensity(float intensity)
{
    UnshareLightData();
    m_Shared->intensity = intensity < 0.0f ? 0.0f : intensity;
    DidChange();
}

void Light::SetCookieSize(float size)
{
    UnshareLightData();
    m_Shared->cookieSize = size;
    CheckConsistency();
    DidChange();
}

float Light::GetRange() const
{
    return IsAreaLight(m_Shared->type) ? m_Shared->areaRange : m_Shared->range;
}

void Light::SetRange(float range)
{
    UnshareLightData();
    m_Shared->range = range > 0.0f ? range : 0.0f;
    DidChange();
}

void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    UnshareLightData();
    if (m_Shared->cookieSize < 0.0f)
        m_Shared->cookieSize = 0.0f;
    m_Shared->spotAngle = std::clamp(m_Shared->spotAngle, kMinimumSpotAngle, kMaximumSpotAngle);
}

void Light::RecalculateColor(bool useLinearIntensity)
{
    UnshareLightData();
    // The final colour is derived when the light is set up for rendering; only the setting is kept here.
    m_UsesLinearIntensity = useLinearIntensity;
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        UnshareLightData();
    SharedLightData& data = *m_Shared;
    transfer.Transfer(data.type, "m_Type");
    transfer.Transfer(data.color, "m_Color");
    transfer.Transfer(data.intensity, "m_Intensity");
    transfer.Transfer(data.range, "m_Range");
    transfer.Transfer(data.spotAngle, "m_SpotAngle");
    transfer.Transfer(data.cookieSize, "m_CookieSize");
    transfer.Transfer(data.shadowType, "m_Shadows");
    transfer.Transfer(data.bounceIntensity, "m_BounceIntensity");
    transfer.Transfer(data.areaRange, "m_AreaRange");
}

IMPLEMENT_OBJECT_TRANSFER(Light)

void AddLightChangedListener(LightChangedListener listener)
{
    if (listener && std::find(gLightListeners.begin(), gLightListeners.end(), listener) == gLightListeners.end())
        gLightListeners.push_back(listener);
}

void RemoveLightChangedListener(LightChangedListener listener)
{
    LightChangedListener* found = std::find(gLightListeners.begin(), gLightListeners.end(), listener);
    if (found != gLightListeners.end())
        gLightListeners.erase(found);
}

void NotifyLightChanged(Light& light)
{
    for (size_t i = 0; i < gLightListeners.size(); ++i)
        gLightListeners[i](light);
    GetLightManager().NotifyLightChanged(light);
}
