/*
 * Reduces lights, materials and environment settings to 128-bit hashes, so a change in a GI input
 * shows up as a changed hash. Each function feeds its values in a fixed order through a
 * GIHashChain, where the result of one step seeds the next. Vectors and matrices are quantised to
 * integers first, which hides tiny float differences. The environment hash can include the skybox
 * hash, which in turn starts from the material hash. Order, value sizes and the split into steps
 * all shape the result, so changing one of them changes the hashes. The two falloff functions at
 * the end are separate and serve the falloff curves.
 */
#include "Runtime/GI/GIInputHashes.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/GISettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GI/LightDataGI.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace GIInputHashing
{
// Added as the last step on both environment paths, so a new value here changes every environment
// hash.
constexpr uint32_t kEnvironmentHashSalt = 201512230u;

// The running pair of seeds, taking each input in turn.
struct GIHashChain
{
    uint64_t first = 0;
    uint64_t second = 0;

    GIHashChain() = default;
    explicit GIHashChain(const Hash128& seeds) : first(seeds.u64[0]), second(seeds.u64[1]) {}
    // The seeds are passed in and overwritten with the result. Adding two blocks one after the
    // other therefore differs from adding them joined as one.
    void Add(const void* data, size_t size) { SpookyHash::Hash128(data, size, &first, &second); }
    template <class T>
    void AddValue(const T& value)
    {
        // Hashes the bytes of the value as stored, so its type counts: int32 1 and float 1.0 give
        // different results. A type with padding would bring undefined bytes into the hash.
        Add(&value, sizeof(value));
    }
    void AddHash(const Hash128& hash) { Add(hash.u64, sizeof(hash.u64)); }
    Hash128 Result() const { return Hash128(first, second); }
};

// The colour with R, G and B made linear, alpha as stored.
void AddLinearColor(GIHashChain& chain, const ColorRGBAf& color)
{
    const float linear[4] = {GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a};
    chain.Add(linear, sizeof(linear));
}

// The sun's forward direction as the sky renders it: (0, 0, -1) without a sun.
Vector3f SunDirection(const RenderSettings& settings)
{
    const Vector3f down(0, 0, -1);
    const Light* sun = settings.GetSun();
    const GameObject* owner = sun ? sun->GetGameObjectPtr() : nullptr;
    Transform* transform = owner ? owner->GetTransformPtr() : nullptr;
    // The fallback direction is returned before the matrix is read if the sun, its object, its
    // transform or the hierarchy is missing.
    if (!transform || !transform->GetHierarchyUnchecked())
        return down;
    return transform->GetLocalToWorldMatrix().MultiplyVector3(down);
}

Hash128 HashSkybox(const RenderSettings& settings, const Material& skybox)
{
    // The material's hash becomes the starting seeds, so everything the material hash covers
    // carries over into the sky's.
    GIHashChain chain(HashMaterialForGI(&skybox));
    const uint8_t zeros[16] = {};
    // These constant bytes are a step of their own, so removing them would change every skybox
    // hash.
    chain.Add(zeros, sizeof(zeros));
    chain.AddHash(HashQuantizedVector(SunDirection(settings)));
    // Ambient intensity enters here only, so it affects the environment hash only when a skybox
    // material is used.
    chain.AddValue(settings.m_AmbientIntensity);
    return chain.Result();
}

// One record per saved property: its name's text, then its value.
struct PropertyRecordHash
{
    GIHashChain chain;
    explicit PropertyRecordHash(ShaderPropertyID name)
    {
        // The name's text is hashed and not its id, so the record does not depend on which number
        // the name was given. The terminating zero is left out, and a missing name adds no step.
        const char* text = PropertyNameFromID(name);
        if (text)
            chain.Add(text, std::strlen(text));
    }
};

bool PropertyRecordLess(const Hash128& a, const Hash128& b)
{
    // Compares the second word only when the first is equal. Records that tie are identical, so
    // their relative order cannot affect the hash of the sorted list.
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

float CurrentAlbedoBoost()
{
    const LightmapSettings* settings = GetLightmapSettings();
    // Without lightmap settings the boost of a default GISettings is used, so the hash equals that
    // of settings left at this default.
    return settings ? settings->GetGISettings().m_AlbedoBoost : GISettings().m_AlbedoBoost;
}
} // namespace GIInputHashing

int32_t QuantizeGIFloat(float value)
{
    // Keeps three decimals: 1.2346 becomes 1234.6 + 0.5 = 1235.1, and the cast drops the fraction
    // to give 1235. The value times 1000 must fit in an int32. Both quantised hashes depend on
    // this exact rounding.
    return static_cast<int32_t>(value * 1000.0f + 0.5f);
}

Hash128 HashQuantizedMatrix(const Matrix4x4f& matrix)
{
    int32_t values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = QuantizeGIFloat(matrix.m_Data[i]);
    GIInputHashing::GIHashChain chain;
    chain.Add(values, sizeof(values));
    return chain.Result();
}

Hash128 HashQuantizedVector(const Vector3f& vector)
{
    const int32_t values[3] = {QuantizeGIFloat(vector.x), QuantizeGIFloat(vector.y), QuantizeGIFloat(vector.z)};
    GIInputHashing::GIHashChain chain;
    chain.Add(values, sizeof(values));
    return chain.Result();
}

Hash128 HashLightDataGI(const LightDataGI& record)
{
    GIInputHashing::GIHashChain chain;
    // The record's raw bytes are hashed from the content offset on, so whatever lies before it
    // does not count. The offset and size must stay in step with the record's layout.
    chain.Add(reinterpret_cast<const uint8_t*>(&record) + kLightDataGIContentOffset, kLightDataGIContentSize);
    return chain.Result();
}

Hash128 HashLight(const SharedLightData& light)
{
    using GIInputHashing::GIHashChain;
    GIHashChain chain;
    chain.AddValue(light.type);
    Matrix4x4f placement = light.localToWorld;
    if (light.type == kLightDirectional)
    {
        // Moving a directional light does not change its lighting, so its translation is cleared
        // and only the remaining axes count. Other light types keep their position in the hash.
        placement.m_Data[12] = 0.0f;
        placement.m_Data[13] = 0.0f;
        placement.m_Data[14] = 0.0f;
        placement.m_Data[15] = 1.0f;
    }
    chain.AddHash(HashQuantizedMatrix(placement));
    chain.AddValue(light.GetEffectiveRange());
    chain.AddValue(light.spotAngle);
    // The rendered colour: it follows colour, intensity and temperature.
    const float color[4] = {light.finalColor.r, light.finalColor.g, light.finalColor.b, light.finalColor.a};
    chain.Add(color, sizeof(color));
    chain.AddValue(light.bounceIntensity);
    chain.AddValue(light.shadows.type);
    chain.AddValue(light.colorTemperature);
    const GraphicsSettings* graphics = GetGraphicsSettings();
    // Without graphics settings both switches hash as 0, the same as when they are off.
    const uint8_t switches[2] = {uint8_t(graphics && graphics->GetLightsUseLinearIntensity()),
                                 uint8_t(graphics && graphics->GetLightsUseColorTemperature())};
    chain.Add(&switches[0], 1);
    chain.Add(&switches[1], 1);
    const uint8_t zeros[8] = {};
    // Three separate steps of zeros. Joining them into one 16-byte step would give a different
    // hash for every light.
    chain.Add(zeros, 4);
    chain.Add(zeros, 4);
    chain.Add(zeros, 8);
    return chain.Result();
}

Hash128 HashEnvironmentLighting()
{
    const RenderSettings* settings = GetRenderSettings();
    if (settings)
        return HashEnvironmentLighting(*settings);
    GIInputHashing::GIHashChain chain;
    // These are the steps the overload below takes for skybox mode with no skybox material and a
    // black sky colour, so both cases give the same hash.
    chain.AddValue(float(kAmbientModeSkybox));
    chain.AddValue(GIInputHashing::kEnvironmentHashSalt);
    return chain.Result();
}

Hash128 HashEnvironmentLighting(const RenderSettings& settings)
{
    using namespace GIInputHashing;
    GIHashChain chain;
    const Material* skybox = settings.m_AmbientMode == kAmbientModeSkybox ? settings.GetSkyboxMaterial() : nullptr;
    // Continues from the skybox hash as seeds. In skybox mode without a material, the later
    // branches decide instead, so the flat sky colour can still count.
    if (skybox)
        chain = GIHashChain(HashSkybox(settings, *skybox));
    else if (settings.m_AmbientMode == kAmbientModeTrilight)
    {
        AddLinearColor(chain, settings.m_AmbientSkyColor);
        AddLinearColor(chain, settings.m_AmbientEquatorColor);
        AddLinearColor(chain, settings.m_AmbientGroundColor);
    }
    else if (settings.m_AmbientSkyColor.r != 0.0f || settings.m_AmbientSkyColor.g != 0.0f || settings.m_AmbientSkyColor.b != 0.0f)
        AddLinearColor(chain, settings.m_AmbientSkyColor);
    chain.AddValue(float(settings.m_AmbientMode));
    chain.AddValue(kEnvironmentHashSalt);
    return chain.Result();
}

Hash128 HashMaterialForGI(const Material* material)
{
    using namespace GIInputHashing;
    // Returns a default hash without running a single step, so every null material compares equal.
    if (!material)
        return Hash128();
    const QuarnPropertySheet& properties = material->GetSavedProperties();
    dynamic_array<Hash128> records(kMemTempAlloc);
    records.reserve(properties.m_TexEnvs.Size() + properties.m_Floats.Size() + properties.m_Colors.Size());
    for (const auto& entry : properties.m_TexEnvs)
    {
        PropertyRecordHash record(entry.name);
        const float placement[4] = {entry.value.m_Scale.x, entry.value.m_Scale.y, entry.value.m_Offset.x, entry.value.m_Offset.y};
        record.chain.Add(placement, sizeof(placement));
        // Only the wrap and filter modes of the texture are added, not its pixels or identity. An
        // empty slot skips this step but still records its name, scale and offset.
        if (const Texture* texture = entry.value.m_Texture.Resolve())
        {
            const TextureSettings& sampling = texture->GetTextureSettings();
            const int32_t values[4] = {sampling.wrapU, sampling.wrapV, sampling.wrapW, sampling.filterMode};
            record.chain.Add(values, sizeof(values));
        }
        records.push_back(record.chain.Result());
    }
    for (const auto& entry : properties.m_Floats)
    {
        PropertyRecordHash record(entry.name);
        // Each property gets a fresh chain, which keeps its record independent of its neighbours
        // and makes the later sort possible.
        record.chain.AddValue(entry.value);
        records.push_back(record.chain.Result());
    }
    for (const auto& entry : properties.m_Colors)
    {
        PropertyRecordHash record(entry.name);
        const float color[4] = {entry.value.r, entry.value.g, entry.value.b, entry.value.a};
        record.chain.Add(color, sizeof(color));
        records.push_back(record.chain.Result());
    }
    // Sorted, so the order the properties were added in does not count.
    std::sort(records.begin(), records.end(), PropertyRecordLess);
    GIHashChain chain;
    chain.Add(records.data(), records.size() * sizeof(Hash128));
    chain.AddValue(material->GetLightmapFlags());
    const core::string& keywords = material->GetShaderKeywords();
    chain.Add(keywords.c_str(), keywords.size());
    chain.AddValue(GetActiveColorSpace());
    // The colour space and the albedo boost are global, so changing either one alters the hash of
    // every non-null material.
    chain.AddValue(CurrentAlbedoBoost());
    return chain.Result();
}

float InverseSquareWindowedFalloff(float x, float k)
{
    // The window falls to zero at x * k = 1. The lower clamp matters because the window is squared
    // below: past that point a negative value would turn positive and the light would return. With
    // x = 4 and k = 0.125, the window is 1 - 0.25 = 0.75 and the result 0.25 * 0.5625 = 0.140625.
    const float window = std::clamp(1.0f - (x * k) * (x * k), 0.0f, 1.0f);
    return (1.0f / std::max(x, 0.0001f)) * window * window;
}

float InverseSquareFalloff(float x)
{
    // The floor avoids a division by zero and caps the result at about 10000, which is what x = 0
    // gives.
    return 1.0f / std::max(x, 0.0001f);
}
