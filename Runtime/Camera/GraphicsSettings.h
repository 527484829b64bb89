#pragma once
// The global graphics settings (manager slot 6): whether lights use linear
// intensity, and the custom render pipeline, which stays empty until the
// scriptable pipeline exists. The shader system prepares the listed shaders
// and the tier settings through the graphics hooks.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderVariantCollection;

class GraphicsSettings : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 30;

    GraphicsSettings(MemLabelId label, ObjectCreationMode mode);
    ~GraphicsSettings() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    bool GetLightsUseLinearIntensity() const { return m_LightsUseLinearIntensity; }
    void SetLightsUseLinearIntensity(bool linear) { m_LightsUseLinearIntensity = linear; }
    // How transparent objects are sorted by default: 0 default, 1 perspective,
    // 2 orthographic, 3 along the axis. New cameras copy them.
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    void SetTransparencySort(int32_t mode, const Vector3f& axis)
    {
        m_TransparencySortMode = mode;
        m_TransparencySortAxis = axis;
    }
    // The custom render pipeline asset: none in this build.
    Object* GetRenderPipeline() const { return nullptr; }

    // The shader variant collections warmed up at start-up (not stored yet:
    // their asset form does not exist in this build). Null entries are skipped.
    dynamic_array<ShaderVariantCollection*>& GetPreloadedShaders() { return m_PreloadedShaders; }

    bool m_LightsUseLinearIntensity = false;

private:
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{0.0f, 0.0f, 1.0f};
    dynamic_array<ShaderVariantCollection*> m_PreloadedShaders{kMemDefault};
};

// The manager in slot 6; null when none is loaded.
GraphicsSettings* GetGraphicsSettings();
// Resolves each listed shader of the settings and prepares it for rendering.
void PrepareListedShaders(GraphicsSettings& settings);
// Warms up every preloaded collection that resolves, unforced.
void WarmUpPreloadedShaders(GraphicsSettings& settings);
// Copies the tier settings of the device's current graphics tier.
void SelectCurrentTierSettings(GraphicsSettings& settings);
