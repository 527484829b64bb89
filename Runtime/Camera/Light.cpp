/*
 * Keeps a light's settings in a reference-counted record that can be shared, for instance with
 * jobs, and copies that record before changing it. Setters follow one path: unshare, write, tell
 * the listeners and the light manager, then refresh the derived values, the halo and the flare
 * where the change can affect them. The halo and flare handles, the flare reference and the
 * manager's list node live in the light itself, not in the record. Loading goes through the
 * transfer code, which also upgrades older data, and the awake step then rebuilds what is derived.
 */
#include "Runtime/Camera/Light.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/LightAnimationBinding.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/LightRules.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Camera/RenderLoops/HaloManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kLightSourceFile[] = "Runtime/Camera/Light";
// Halos follow their transform through hierarchy change system 1.
constexpr int32_t kLightHaloSystem = 1;
Type gLightType;
// Holds no duplicates and no nulls, because AddLightChangedListener filters both.
// NotifyLightChanged calls the entries in the order they were added.
dynamic_array<LightChangedListener> gLightListeners(kMemRenderer);

bool LightsUseLinearIntensity()
{
    // Without loaded graphics settings the answer is false.
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings && settings->GetLightsUseLinearIntensity();
}

// The shader colour as halos and flares take it: back in gamma space.
ColorRGBAf LightGammaColor(const LightSettings& s)
{
    const Vector4f& c = s.shaderData.color;
    // Color space 1 is linear, and only there are the channels converted. Alpha is passed through
    // unchanged in both cases.
    if (GetActiveColorSpace() != 1)
        return ColorRGBAf(c.x, c.y, c.z, c.w);
    return ColorRGBAf(LinearToGammaSpace(c.x), LinearToGammaSpace(c.y), LinearToGammaSpace(c.z), c.w);
}

// The culling matrix is stored row by row from its column-major elements.
struct StoredLightMatrix
{
    Matrix4x4f& matrix;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // Names run along rows while the data runs down columns. For row 0, column 1 the name is
        // kNames[1], "e01", and the value is m_Data[4]; for row 1, column 0 they are kNames[4],
        // "e10", and m_Data[1].
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(matrix.m_Data[row + 4 * column], kNames[row * 4 + column]);
    }
};

struct StoredShadowSettings
{
    ShadowSettings& s;
    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(s.type, "m_Type");
        transfer.Transfer(s.resolution, "m_Resolution");
        transfer.Transfer(s.customResolution, "m_CustomResolution");
        transfer.Transfer(s.strength, "m_Strength");
        transfer.Transfer(s.bias, "m_Bias");
        transfer.Transfer(s.normalBias, "m_NormalBias");
        transfer.Transfer(s.nearPlane, "m_NearPlane");
        // Wraps a reference, so reading through the wrapper fills the matrix in the settings
        // directly.
        StoredLightMatrix matrix{s.cullingMatrixOverride};
        transfer.Transfer(matrix, "m_CullingMatrixOverride");
        transfer.Transfer(s.useCullingMatrixOverride, "m_UseCullingMatrixOverride");
        transfer.Align();
    }
};

struct StoredLightmapBakeMode
{
    LightBakingOutput& out;
    static const char* GetTypeString() { return "LightmapBakeMode"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(out.lightmapBakeType, "lightmapBakeType");
        transfer.Transfer(out.mixedLightingMode, "mixedLightingMode");
    }
};

struct StoredBakingOutput
{
    LightBakingOutput& out;
    static const char* GetTypeString() { return "LightBakingOutput"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            // Version 1 stored a single mask in place of the fields below. It is translated into
            // them, and the early return keeps the newer fields from being looked up in old data.
            if (transfer.IsDataVersion(1))
            {
                int32_t mask = 0;
                transfer.Transfer(mask, "lightmapBakeMask");
                ApplyLegacyBakeMask(out, mask);
                return;
            }
        }
        transfer.Transfer(out.probeOcclusionLightIndex, "probeOcclusionLightIndex");
        transfer.Transfer(out.occlusionMaskChannel, "occlusionMaskChannel");
        StoredLightmapBakeMode mode{out};
        transfer.Transfer(mode, "lightmapBakeMode");
        transfer.Transfer(out.isBaked, "isBaked");
        transfer.Align();
    }
};

// A reference to a flare asset; the asset class itself lives with the flare drawing.
struct StoredFlareReference
{
    int32_t& instanceID;
    static const char* GetTypeString() { return "PPtr<Flare>"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDAsReference(transfer, instanceID);
    }
};

void InitializeLightClass()
{
    // Lets data stored under m_IndirectIntensity load into the field transferred as
    // m_BounceIntensity.
    RegisterAllowNameConversion("Light", "m_IndirectIntensity", "m_BounceIntensity");
    RegisterAllowNameConversion("Light", "m_Color", "m_ColorFilter");
    RegisterLightAnimationBinding();
}

void CleanupLightClass()
{
    // Undoes the binding registration made in InitializeLightClass.
    UnregisterLightAnimationBinding();
}
} // namespace

Light::Light(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Shared(NewThreadShared<SharedLightData>(label, kLightSourceFile, __LINE__))
{
}

Light::~Light()
{
    // A non-null next marks a light that is still in the manager's list. It must leave before its
    // memory goes away.
    if (m_ListNode.next)
        GetLightManager().RemoveLight(*this);
    if (!m_Shared)
        return;
    // A job still reading the record keeps its events: its own release frees them.
    if (m_Shared->GetRefCount() == 1)
        m_Shared->ClearLightEvents();
    // Drops only this light's reference; the record lives on while another holder keeps one.
    m_Shared->Release();
}

QUARN_IMPLEMENT_CLASS(Light, Behaviour, 108, .isSealed = true, .initializeClass = &InitializeLightClass,
                      .cleanupClass = &CleanupLightClass)

bool Light::IsShown() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject && gameObject->IsActive();
}

void Light::AddToManager()
{
    UnshareLightData();
    // Matrices and derived values are brought up to date before the manager receives the light.
    OnTransformChanged();
    // The list node test prevents a second insertion when the light is already registered.
    if (!m_ListNode.next)
        GetLightManager().AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    GetLightManager().RemoveLight(*this);
    if (m_HaloHandle != 0)
    {
        if (HaloManager* halos = GetHaloManager())
            halos->DeleteHalo(m_HaloHandle);
        // Zero means no halo. Clearing the handle even without a halo manager keeps a stale one
        // from being used when the light is added again.
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (FlareManager* flares = GetFlareManager())
            flares->DeleteFlare(m_FlareHandle);
        // The flare handle uses -1 for none, unlike the halo handle, which uses 0.
        m_FlareHandle = -1;
    }
}

LightSettings& Light::GetSettingsForChange()
{
    // The reference returned points into a record owned by this light alone. It should not be kept
    // across a later ShareDataWith, which replaces the record.
    UnshareLightData();
    return *m_Shared;
}

void Light::OnTransformChanged()
{
    GameObject* const gameObject = GetGameObjectPtr();
    Transform* const transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    UnshareLightData();
    m_Shared->instanceID = GetInstanceID();
    // Without a transform the matrices keep their previous values, but the derived values are
    // still recomputed.
    if (transform)
        m_Shared->SetMatrices(*transform);
    Precalculate();
}

void Light::ShareDataWith(const Light& other)
{
    // Retaining before releasing makes sharing with itself harmless: the count goes from 1 to 2
    // and back to 1. In the opposite order the record could be freed before it is retained.
    other.m_Shared->Retain();
    m_Shared->Release();
    m_Shared = other.m_Shared;
}

void Light::UnshareLightData()
{
    // A count of 1 means nobody else can see the record, so it may be written in place. Otherwise
    // this light moves to a copy, and the other holders keep the values they had.
    if (m_Shared->GetRefCount() == 1)
        return;
    SharedLightData* copy = NewThreadShared<SharedLightData>(GetMemoryLabel(), kLightSourceFile, __LINE__, *m_Shared);
    if (!copy)
        return;
    // The old record is released only after the copy has been made from it.
    m_Shared->Release();
    m_Shared = copy;
}

void Light::Precalculate()
{
    // Remembers which intensity mode the derived values were computed with.
    m_UsesLinearIntensity = LightsUseLinearIntensity();
    m_Shared->Precalc();
}

// Takes the mode from the caller instead of the graphics settings and refreshes the final colour
// alone, without the full Precalc.
void Light::RecalculateColor(bool useLinearIntensity)
{
    UnshareLightData();
    m_UsesLinearIntensity = useLinearIntensity;
    m_Shared->UpdateFinalColor(useLinearIntensity);
}

void Light::NotifyChanged()
{
    NotifyLightChanged(*this);
}

void Light::UpdateLightState()
{
    UnshareLightData();
    Texture* cookie = dynamic_cast<Texture*>(ResolvePPtrInstanceID(m_Shared->cookie));
    // False when the stored ID resolves to nothing or to an object that is not a texture, so a set
    // ID alone does not count as a cookie.
    m_Shared->hasCookie = cookie != nullptr;
    Precalculate();
    UpdateHalo();
    UpdateFlare();
}

void Light::DidChange()
{
    // Listeners run before the derived values, halo and flare are refreshed. They see the new
    // setting, while values computed by Precalc may still be the old ones.
    NotifyChanged();
    UpdateLightState();
}

void Light::UpdateHalo()
{
    HaloManager* halos = GetHaloManager();
    if (!halos)
        return;
    if (m_Shared->drawHalo && IsShown())
    {
        if (m_HaloHandle == 0)
            m_HaloHandle = halos->AddHalo(kLightHaloSystem);
        const float haloStrength = GetRenderSettingsHaloStrength();
        // The colour is scaled by the gamma form of the strength, while the size below uses the
        // raw value.
        const float strength = LinearToGammaSpace(haloStrength);
        const ColorRGBAf base = LightGammaColor(*m_Shared);
        const ColorRGBAf color(base.r * strength, base.g * strength, base.b * strength, base.a * strength);
        const LightSettings& s = *m_Shared;
        // An area light is measured by its longer side, other lights by their range. With a halo
        // strength of 0.5, a range of 10 gives a size of 5, and a 2 by 4 area light gives 2.
        const float extent = s.IsAreaLight() ? std::max(s.areaSize.x, s.areaSize.y) : s.range;
        GameObject& gameObject = GetGameObject();
        // The layer becomes a one-bit mask: layer 3 gives 8.
        halos->UpdateHalo(m_HaloHandle, gameObject.GetTransformPtr(), ConvertColorRGBAfToColorRGBA(color),
                          static_cast<int32_t>(1u << gameObject.GetLayer()), haloStrength * extent);
        return;
    }
    // Reached when the halo is switched off or the light is not shown, so a halo left from before
    // is removed.
    if (m_HaloHandle != 0)
    {
        halos->DeleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::UpdateFlare()
{
    FlareManager* flares = GetFlareManager();
    if (!flares)
        return;
    // The cheap test for a zero ID comes first and avoids resolving a reference that was never
    // set.
    if (m_Flare != 0 && ResolvePPtrInstanceID(m_Flare) && IsShown())
    {
        LightManager& manager = GetLightManager();
        // Pending transform changes are applied first, so that the flare is not updated while the
        // manager's data for this light is out of date.
        if (!manager.IsLightTransformCurrent(*this))
            manager.UpdateChangedLights();
        if (m_FlareHandle == -1)
            m_FlareHandle = flares->AddFlare(kLightHaloSystem);
        GameObject& gameObject = GetGameObject();
        flares->UpdateFlare(m_FlareHandle, m_Flare, gameObject.GetTransformPtr(), m_Shared->type == kLightDirectional, LightGammaColor(*m_Shared),
                            1u << gameObject.GetLayer(), kFlareIgnoreLayers, GetRenderSettingsFlareStrength(),
                            GetRenderSettingsFlareFadeSpeed());
        return;
    }
    if (m_FlareHandle != -1)
    {
        flares->DeleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::AwakeFromLoad(int32_t mode)
{
    // A light that joins the manager in this awake was announced by the listeners' added hook.
    const bool wasRegistered = m_ListNode.next != nullptr;
    // The base call may add the light to the manager, which is why wasRegistered is read before
    // it.
    Behaviour::AwakeFromLoad(mode);
    UnshareLightData();
    m_Shared->instanceID = GetInstanceID();
    // Matrices are refreshed only when bit 0 of mode is clear and the light is shown. A hidden
    // light gets them in AddToManager.
    if ((mode & 1) == 0 && IsShown())
        OnTransformChanged();
    UpdateLightState();
    m_Shared->UpdateCookieBinding();
    if (wasRegistered)
        NotifyChanged();
}

void Light::Reset()
{
    Behaviour::Reset();
    UnshareLightData();
    // The baking output belongs to the last bake, not to the settings.
    const LightBakingOutput baked = m_Shared->bakingOutput;
    // Overwrites the whole record, including the baking output, which is why that is copied out
    // before and put back after.
    m_Shared->Reset();
    m_Shared->bakingOutput = baked;
}

void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    UnshareLightData();
    // The record carries the light's ID, which has to be right again after a copy or a load.
    m_Shared->instanceID = GetInstanceID();
    m_Shared->CheckConsistency();
}

void Light::SetLightType(int32_t type)
{
    UnshareLightData();
    m_Shared->type = type;
    DidChange();
}

void Light::SetColor(const ColorRGBAf& color)
{
    UnshareLightData();
    m_Shared->color = color;
    DidChange();
}

void Light::SetIntensity(float intensity)
{
    UnshareLightData();
    // The comparison is written so that NaN fails it too: both -2 and NaN are stored as 0.
    m_Shared->intensity = intensity >= 0.0f ? intensity : 0.0f;
    DidChange();
}

void Light::SetRange(float range)
{
    UnshareLightData();
    // Negative values and NaN become 0 here as well.
    m_Shared->range = range > 0.0f ? range : 0.0f;
    DidChange();
}

void Light::SetSpotAngle(float angle)
{
    UnshareLightData();
    m_Shared->spotAngle = angle;
    // Runs before DidChange, so listeners and derived values see the angle after the consistency
    // check.
    CheckConsistency();
    DidChange();
}

void Light::SetCookieSize(float size)
{
    UnshareLightData();
    m_Shared->cookieSize = size;
    // As with the spot angle, the check comes before anyone is told of the new size.
    CheckConsistency();
    DidChange();
}

void Light::SetDrawHalo(bool draw)
{
    UnshareLightData();
    m_Shared->drawHalo = draw;
    // The flag affects neither the derived values nor the flare, so this refreshes the halo alone
    // instead of going through DidChange.
    NotifyChanged();
    UpdateHalo();
}

// Common path of the shadow setters: the member pointer picks the field. Halo, flare and derived
// values are not refreshed.
void Light::StoreShadowValue(float ShadowSettings::*field, float value)
{
    GetSettingsForChange().shadows.*field = value;
    NotifyChanged();
}

void Light::SetShadowStrength(float value)
{
    StoreShadowValue(&ShadowSettings::strength, value);
}

void Light::SetShadowBias(float value)
{
    StoreShadowValue(&ShadowSettings::bias, value);
}

void Light::SetShadowNormalBias(float value)
{
    StoreShadowValue(&ShadowSettings::normalBias, value);
}

void Light::SetShadowNearPlane(float value)
{
    StoreShadowValue(&ShadowSettings::nearPlane, value);
}

void Light::SetColorTemperature(float kelvin)
{
    GetSettingsForChange().colorTemperature = kelvin;
    NotifyChanged();
}

void Light::SetCookie(int32_t textureInstanceID)
{
    GetSettingsForChange().cookie = textureInstanceID;
    // The binding is refreshed before DidChange, so listeners already find it matching the new
    // cookie.
    m_Shared->UpdateCookieBinding();
    DidChange();
}

void Light::SetFlare(int32_t flareInstanceID)
{
    // The flare ID is a member of the light and not of the shared record, so no unsharing is
    // needed.
    m_Flare = flareInstanceID;
    DidChange();
}

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    Behaviour::Transfer(transfer);
    // A remapping pass touches only the two object references and then returns.
    if constexpr (TransferFunction::IsRemapping())
    {
        PPtr<Texture> cookie = PPtr<Texture>::FromInstanceID(m_Shared->cookie);
        transfer.Transfer(cookie, "m_Cookie");
        // Unshares only when the ID really changed, which spares a copy of the record when
        // remapping leaves the cookie alone.
        if (cookie.GetInstanceID() != m_Shared->cookie)
            GetSettingsForChange().cookie = cookie.GetInstanceID();
        StoredFlareReference flare{m_Flare};
        transfer.Transfer(flare, "m_Flare");
        return;
    }
    // Must come before s is bound below; unsharing later would leave s referring to the old
    // record.
    if constexpr (TransferFunction::IsReading())
        UnshareLightData();
    LightSettings& s = *m_Shared;
    constexpr bool kTolerant = IsTolerantReadTransfer<TransferFunction>::value;
    transfer.Transfer(s.type, "m_Type");
    transfer.Transfer(s.color, "m_Color");
    transfer.Transfer(s.intensity, "m_Intensity");
    transfer.Transfer(s.range, "m_Range");
    transfer.Transfer(s.spotAngle, "m_SpotAngle");
    // Both flags stay true for transfers that are not tolerant reads, since those use the current
    // layout without version checks.
    bool innerStored = true;
    bool cookieSizeStored = true;
    if constexpr (kTolerant)
    {
        innerStored = !transfer.IsVersionAtMost(8);
        cookieSizeStored = !transfer.IsVersionAtMost(2);
    }
    if (innerStored)
        transfer.Transfer(s.innerSpotAngle, "m_InnerSpotAngle");
    else
        s.innerSpotAngle = GetDefaultInnerSpotAngle(s.spotAngle);
    if (cookieSizeStored)
        transfer.Transfer(s.cookieSize, "m_CookieSize");
    else
        s.cookieSize = 2.0f * s.spotAngle;
    StoredShadowSettings shadows{s.shadows};
    transfer.Transfer(shadows, "m_Shadows");
    PPtr<Texture> cookie = PPtr<Texture>::FromInstanceID(s.cookie);
    transfer.Transfer(cookie, "m_Cookie");
    s.cookie = cookie.GetInstanceID();
    transfer.Transfer(s.drawHalo, "m_DrawHalo");
    transfer.Align();
    StoredBakingOutput baking{s.bakingOutput};
    transfer.Transfer(baking, "m_BakingOutput");
    if constexpr (kTolerant)
    {
        if (transfer.IsVersionAtMost(6))
        {
            // Starts from the value just read, so isBaked decides the result if the old field is
            // absent from the data.
            bool lightmapped = s.bakingOutput.isBaked;
            transfer.Transfer(lightmapped, "m_ActuallyLightmapped");
            ApplyLegacyLightmapped(s.bakingOutput, lightmapped);
        }
    }
    StoredFlareReference flare{m_Flare};
    transfer.Transfer(flare, "m_Flare");
    transfer.Transfer(s.renderMode, "m_RenderMode");
    BitField cullingMask;
    cullingMask.m_Bits = s.cullingMask;
    transfer.Transfer(cullingMask, "m_CullingMask");
    s.cullingMask = cullingMask.m_Bits;
    transfer.Transfer(s.renderingLayerMask, "m_RenderingLayerMask");
    // Passes through a local 32-bit integer, so the stored form does not depend on the field's
    // type in memory.
    int32_t lightmapping = s.lightmapping;
    transfer.Transfer(lightmapping, "m_Lightmapping");
    s.lightmapping = lightmapping;
    int32_t casterMode = s.lightShadowCasterMode;
    transfer.Transfer(casterMode, "m_LightShadowCasterMode");
    s.lightShadowCasterMode = casterMode;
    transfer.Transfer(s.areaSize, "m_AreaSize");
    transfer.Transfer(s.bounceIntensity, "m_BounceIntensity");
    transfer.Transfer(s.colorTemperature, "m_ColorTemperature");
    transfer.Transfer(s.useColorTemperature, "m_UseColorTemperature");
    // Pads after the bool so that the next field starts aligned.
    transfer.Align();
    transfer.Transfer(s.boundingSphereOverride, "m_BoundingSphereOverride");
    transfer.Transfer(s.useBoundingSphereOverride, "m_UseBoundingSphereOverride");
    transfer.Align();
    if constexpr (kTolerant)
    {
        // The upgrade steps build on each other, and old data passes through all that apply.
        // Version 5 data first has its intensity converted, then gets the default temperature, and
        // a rectangle light finally has its range computed from the converted intensity. Moving
        // the range step up would use the wrong intensity.
        if (transfer.IsVersionAtMost(5))
        {
            // A stored 1.5 becomes 3, and in linear color space that 3 is then converted to gamma.
            s.intensity *= 2.0f;
            if (GetActiveColorSpace() == 1)
                s.intensity = LinearToGammaSpace(s.intensity);
        }
        if (transfer.IsVersionAtMost(7))
        {
            s.colorTemperature = 6570.0f;
            s.useColorTemperature = false;
        }
        if (transfer.IsVersionAtMost(8) && s.type == kLightRectangle)
            s.range = RectangleLightRangeFromIntensity(s.intensity, s.areaSize);
    }
}

IMPLEMENT_OBJECT_TRANSFER(Light)

void AddLightChangedListener(LightChangedListener listener)
{
    // Nulls and listeners already present are ignored, so registering twice does not lead to two
    // calls per change.
    if (listener && std::find(gLightListeners.begin(), gLightListeners.end(), listener) == gLightListeners.end())
        gLightListeners.push_back(listener);
}

void RemoveLightChangedListener(LightChangedListener listener)
{
    LightChangedListener* found = std::find(gLightListeners.begin(), gLightListeners.end(), listener);
    // Removing a listener that was never added has no effect.
    if (found != gLightListeners.end())
        gLightListeners.erase(found);
}

void NotifyLightChanged(Light& light)
{
    // Indexing and rereading the size on each pass let a listener add another during its call; the
    // new one is reached in the same loop. The light manager is told last.
    for (size_t i = 0; i < gLightListeners.size(); ++i)
        gLightListeners[i](light);
    GetLightManager().NotifyLightChanged(light);
}
