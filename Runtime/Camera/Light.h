#pragma once
// A light: its settings live in a record shared copy-on-write between the
// lights made from one another; every scripted change makes the record the
// light's own first, tells the light manager and recomputes what the light
// derives from it.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightRectangle = 3,
    kLightDisc = 4,
};

// How the light was baked (its stored baking output).
struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    // 1 mixed, 2 baked, 4 realtime.
    int32_t lightmapBakeType = 4;
    // 0 indirect only, 1 subtractive, 2 shadowmask.
    int32_t mixedLightingMode = 0;
    bool isBaked = false;
};

// The scene mask of game objects in the default scene.
constexpr uint64_t kDefaultSceneLightMask = 0x8000000000000000ull;

// The values culling and rendering read, copied whole when the record is unshared.
struct LightSettings
{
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
    float shadowStrength = 1.0f;
    uint32_t cullingMask = 0xffffffffu;
    // 0 automatic, 1 forced pixel, 2 forced vertex.
    int32_t renderMode = 0;
    LightBakingOutput bakingOutput;
    bool hasCookie = false;
    bool useBoundingSphereOverride = false;
    // Centre in the light's local space and radius.
    Vector4f boundingSphereOverride{0.0f, 0.0f, 0.0f, 0.0f};
    // Scales the range into the radius of a spot light's bounding sphere.
    float spotBoundingFactor = 1.0f;
    // From the light's transform (refreshed when it moves).
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    // The scene mask of the light's game object.
    uint64_t sceneCullingMask = kDefaultSceneLightMask;
    int32_t instanceID = 0;

    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
};

struct SharedLightData : ThreadSharedObject, LightSettings
{
    explicit SharedLightData(MemLabelId label) : ThreadSharedObject(label) {}
    SharedLightData(MemLabelId label, const SharedLightData& other) : ThreadSharedObject(label), LightSettings(other) {}
};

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
    Light(MemLabelId label, ObjectCreationMode mode);
    ~Light() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const SharedLightData& GetSharedData() const { return *m_Shared; }
    // The record after unsharing it (tests and the light's own setters).
    LightSettings& GetSettingsForChange();
    // Copies the transform's matrices into the record.
    void UpdateTransformData();
    LightListNode& GetListNode() { return m_ListNode; }
    const LightListNode& GetListNode() const { return m_ListNode; }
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
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // Store, notify, recompute: the tail of every scripted change.
    void DidChange();

    SharedLightData* m_Shared;
    LightListNode m_ListNode;
    bool m_UsesLinearIntensity = false;
};

// Listeners of the light manager, called with each changed light in registration order.
using LightChangedListener = void (*)(Light& light);
void AddLightChangedListener(LightChangedListener listener);
void RemoveLightChangedListener(LightChangedListener listener);
void NotifyLightChanged(Light& light);
