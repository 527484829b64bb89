#pragma once
// A light: its settings live in a record shared copy-on-write with the
// culling and render jobs that hold it for a frame; every change makes the
// record the light's own first, tells the light manager and recomputes what
// the light derives from it. Lights with a halo or a lens flare keep an entry
// with the halo and flare managers up to date.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Graphics/SharedLightData.h"

class Light;
// A light's link in the light manager's list; next is null while unlinked.
struct LightListNode
{
    LightListNode* next = nullptr;
    LightListNode* prev = nullptr;
    Light* light = nullptr;
};

class Light : public Behaviour
{
public:
    static constexpr int32_t kStoredVersion = 9;
    // Layers 1 and 2 never hide a light's flare.
    static constexpr uint32_t kFlareIgnoreLayers = 6;

    Light(MemLabelId label, ObjectCreationMode mode);
    ~Light() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const SharedLightData& GetSharedData() const { return *m_Shared; }
    // The record after unsharing it (tests and the light's own setters).
    LightSettings& GetSettingsForChange();
    // Copies the transform's unscaled matrices into the record and recomputes.
    void OnTransformChanged();
    void UpdateTransformData() { OnTransformChanged(); }
    LightListNode& GetListNode() { return m_ListNode; }
    const LightListNode& GetListNode() const { return m_ListNode; }
    // Another light's record, shared (tests and light copies).
    void ShareDataWith(const Light& other);
    bool IsDataShared() const { return m_Shared->GetRefCount() > 1; }

    int32_t GetLightType() const { return m_Shared->type; }
    void SetLightType(int32_t type);
    const ColorRGBAf& GetColor() const { return m_Shared->color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Shared->intensity; }
    // A negative value (NaN too) becomes 0.
    void SetIntensity(float intensity);
    float GetBounceIntensity() const { return m_Shared->bounceIntensity; }
    // The area bounding range for the area types, else the range.
    float GetRange() const { return m_Shared->GetEffectiveRange(); }
    // A value not above 0 (NaN too) becomes 0.
    void SetRange(float range);
    float GetSpotAngle() const { return m_Shared->spotAngle; }
    // Stored, then held in [1, 179] by the consistency check.
    void SetSpotAngle(float angle);
    int32_t GetShadows() const { return m_Shared->shadows.type; }
    float GetCookieSize() const { return m_Shared->cookieSize; }
    // Stored unclamped; the consistency check then makes a negative size 0.
    void SetCookieSize(float size);
    bool GetDrawHalo() const { return m_Shared->drawHalo; }
    void SetDrawHalo(bool draw);
    // Stored as given (the consistency check clamps them later).
    void SetShadowStrength(float value);
    void SetShadowBias(float value);
    void SetShadowNormalBias(float value);
    void SetShadowNearPlane(float value);
    void SetColorTemperature(float kelvin);
    void SetCookie(int32_t textureInstanceID);
    int32_t GetFlare() const { return m_Flare; }
    void SetFlare(int32_t flareInstanceID);

    // Makes the record the light's own when another holder uses it too.
    void UnshareLightData();
    // Unshares the record and recomputes the final colour for the setting.
    void RecalculateColor(bool useLinearIntensity);
    bool UsesLinearIntensity() const { return m_UsesLinearIntensity; }
    // Tells the light manager's listeners that this light changed.
    void NotifyChanged();
    // Cookie flag, derived values, halo and flare.
    void UpdateLightState();
    // Creates, refreshes or deletes the halo and flare entries.
    void UpdateHalo();
    void UpdateFlare();
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int32_t mode) override;

    DECLARE_OBJECT_TRANSFER();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // Shows on screen: enabled and on an active game object.
    bool IsShown() const;
    void Precalculate();
    // Notify and recompute: the tail of every scripted change.
    void DidChange();
    // Raw stores of shadow values: unshare, store, notify.
    void StoreShadowValue(float ShadowSettings::*field, float value);

    SharedLightData* m_Shared;
    LightListNode m_ListNode;
    int32_t m_Flare = 0;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    bool m_UsesLinearIntensity = false;
};

// Listeners of every light change, called in registration order.
using LightChangedListener = void (*)(Light& light);
void AddLightChangedListener(LightChangedListener listener);
void RemoveLightChangedListener(LightChangedListener listener);
void NotifyLightChanged(Light& light);
