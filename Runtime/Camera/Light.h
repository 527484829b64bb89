#pragma once
// A light: its settings live in a record shared copy-on-write between the
// lights made from one another; every scripted change makes the record the
// light's own first, tells the light manager and recomputes what the light
// derives from it.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightRectangle = 3,
    kLightDisc = 4,
};

struct SharedLightData : ThreadSharedObject
{
    explicit SharedLightData(MemLabelId label) : ThreadSharedObject(label) {}
    SharedLightData(MemLabelId label, const SharedLightData& other);

    int32_t type = kLightPoint;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float bounceIntensity = 1.0f;
    float range = 10.0f;
    // The range of the two area types.
    float areaRange = 10.0f;
    float spotAngle = 30.0f;
    int32_t shadowType = 0;
    float cookieSize = 10.0f;
};

class Light : public Behaviour
{
public:
    Light(MemLabelId label, ObjectCreationMode mode);
    ~Light() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const SharedLightData& GetSharedData() const { return *m_Shared; }
    // Another light's record, shared (tests and light copies).
    void ShareDataWith(const Light& other);
    bool IsDataShared() const { return m_Shared->GetRefCount() > 1; }

    int32_t GetLightType() const { return m_Shared->type; }
    void SetLightType(int32_t type);
    const ColorRGBAf& GetColor() const { return m_Shared->color; }
    float GetIntensity() const { return m_Shared->intensity; }
    // A negative value becomes 0.
    void SetIntensity(float intensity);
    float GetBounceIntensity() const { return m_Shared->bounceIntensity; }
    // The area range for the area types, else the range.
    float GetRange() const;
    // A value not above 0 (NaN too) becomes 0; the area range is never set here.
    void SetRange(float range);
    float GetSpotAngle() const { return m_Shared->spotAngle; }
    int32_t GetShadows() const { return m_Shared->shadowType; }
    float GetCookieSize() const { return m_Shared->cookieSize; }
    // Stored unclamped; the consistency check then makes a negative size 0.
    void SetCookieSize(float size);

    // Makes the record the light's own when another light uses it too.
    void UnshareLightData();
    // Unshares the record and recomputes the colour for the intensity setting.
    void RecalculateColor(bool useLinearIntensity);
    bool UsesLinearIntensity() const { return m_UsesLinearIntensity; }
    // Cookie size below 0 becomes 0 (a NaN stays), spot angle held in [1, 179].
    void CheckConsistency() override;

    DECLARE_OBJECT_TRANSFER();

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    // Store, notify, recompute: the tail of every scripted change.
    void DidChange();

    SharedLightData* m_Shared;
    bool m_UsesLinearIntensity = false;
};

// Listeners of the light manager, called with each changed light in registration order.
using LightChangedListener = void (*)(Light& light);
void AddLightChangedListener(LightChangedListener listener);
void RemoveLightChangedListener(LightChangedListener listener);
void NotifyLightChanged(Light& light);
