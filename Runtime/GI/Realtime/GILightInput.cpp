// What the solver is told of lights: the scene's lights (through the GI
// runtime's SceneLights) and the extra lights given by the light culling,
// as records keyed by their content, sent as removals and additions; and
// the shared falloff tables those lights use.
#include "Runtime/GI/Realtime/GILightInput.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/GISettings.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/Realtime/HLRTManager.h"
#include "Runtime/GI/Realtime/SceneLights.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformMath.h"
#include "Runtime/Utilities/SpookyHashV2.h"

namespace GILightInputSteps
{
// A spot light's inner cone: 46/64 of its half angle's tangent.
constexpr float kInnerConeTangentFactor = 0.71875f;

// Both the stored flag and the general realtime GI test must hold. Without lightmap settings the
// answer is false.
bool RealtimeGIRunsForLights()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings && settings->GetGISettings().m_EnableRealtimeLightmaps && IsRealtimeGIEnabled(settings->GetGISettings());
}

// The colour the solver bounces: linear, times intensity and bounce intensity.
void BounceColour(const SharedLightData& light, float colour[4])
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    // On this path only the bounce intensity is applied on top of finalColor.
    if (graphics && graphics->GetLightsUseLinearIntensity())
    {
        const ColorRGBAf& linear = light.finalColor;
        const float values[4] = {linear.r, linear.g, linear.b, linear.a};
        for (int i = 0; i < 4; ++i)
            colour[i] = values[i] * light.bounceIntensity;
        return;
    }
    // Here the scaling comes before the conversion to linear, and the order matters: 0.5 at
    // intensity 2 and bounce 1 becomes 1.0 and stays 1.0, while converting first would give about
    // 0.43. Alpha is scaled but not converted.
    const float scale = light.intensity * light.bounceIntensity;
    colour[0] = GammaToLinearSpace(light.color.r * scale);
    colour[1] = GammaToLinearSpace(light.color.g * scale);
    colour[2] = GammaToLinearSpace(light.color.b * scale);
    colour[3] = light.color.a * scale;
}

GILightRecord ConvertExtraLight(const SharedLightData& light)
{
    GILightRecord record;
    GILightInput& input = record.input;
    // The type is taken over as a number, so its values have to agree with the input kinds that
    // SendLight switches on.
    input.kind = uint32_t(light.type);
    // The matrix is stored by columns: elements 12 to 14 are the translation, and 8 to 10 the Z
    // axis, along which the light points.
    const float* matrix = light.localToWorld.m_Data;
    input.position[0] = matrix[12];
    input.position[1] = matrix[13];
    input.position[2] = matrix[14];
    if (light.type != kLightPoint)
    {
        input.direction[0] = matrix[8];
        input.direction[1] = matrix[9];
        input.direction[2] = matrix[10];
    }
    BounceColour(light, input.colour);
    input.range = light.GetEffectiveRange();
    if (light.type == kLightSpot)
    {
        // Degrees to radians for the full cone: 90 becomes 90 / 360 * 2 * pi, about 1.571.
        input.outerAngle = light.spotAngle / 360.0f * 2.0f * kPi;
        input.innerAngle = GISpotInnerAngle(input.outerAngle);
    }
    input.falloffModel = kGIExtraLightFalloffModel;

    // The parameters' hash, then the light's own colour.
    const Hash128 parameters = HashLight(light);
    uint64_t first = 0, second = 0;
    const float color[4] = {light.color.r, light.color.g, light.color.b, light.color.a};
    SpookyHash::Hash128(color, sizeof(color), &first, &second);
    const uint64_t colourHash[2] = {first, second};
    // The hash function reads these two values as seeds and overwrites them with its result.
    // Seeding with the parameters' hash makes the key depend on both parts, so a change of colour
    // alone yields a new key.
    first = parameters.u64[0];
    second = parameters.u64[1];
    SpookyHash::Hash128(colourHash, sizeof(colourHash), &first, &second);
    record.key = Hash128(first, second);
    return record;
}

// A scene light's kind by its record's type: directional, point, spot, rectangle.
bool KindOfSceneLight(uint8_t type, uint32_t& kind)
{
    switch (type)
    {
        case kLightDataGIDirectional:
            kind = kGILightInputDirectional;
            return true;
        case kLightDataGIPoint:
            kind = kGILightInputPoint;
            return true;
        case kLightDataGISpot:
            kind = kGILightInputSpot;
            return true;
        case kLightDataGIRectangle:
            kind = kGILightInputArea;
            return true;
        default:
            // A type without a counterpart leaves kind untouched, and the light is dropped by
            // ConvertSceneLight.
            return false;
    }
}

bool ConvertSceneLight(const SceneLightEntry& entry, GILightRecord& record)
{
    const LightDataGI& light = entry.record;
    const LightDataGIColor& colour = light.indirectColor;
    // A light without indirect intensity adds nothing to the bounce, so it is left out of the set
    // altogether.
    if (colour.intensity == 0.0f || !KindOfSceneLight(light.type, record.input.kind))
        return false;
    GILightInput& input = record.input;
    std::copy(light.position, light.position + 3, input.position);
    const Quaternionf rotation(light.orientation[0], light.orientation[1], light.orientation[2], light.orientation[3]);
    // The direction is the orientation applied to +Z, the same axis ConvertExtraLight reads from
    // its matrix.
    const Vector3f forward = RotateVector(rotation, Vector3f(0, 0, 1));
    input.direction[0] = forward.x;
    input.direction[1] = forward.y;
    input.direction[2] = forward.z;
    input.colour[0] = colour.red * colour.intensity;
    input.colour[1] = colour.green * colour.intensity;
    input.colour[2] = colour.blue * colour.intensity;
    input.colour[3] = 1.0f;
    input.range = light.range;
    // Copied without conversion, so the scene record has to hold full cone angles in radians, as
    // ConvertExtraLight produces them.
    input.outerAngle = light.coneAngle;
    input.innerAngle = light.innerConeAngle;
    input.falloffModel = light.falloff;
    // The key stands for the content: an edited light arrives under a new key and is handled as
    // one removal and one addition.
    record.key = entry.contentHash;
    return true;
}
} // namespace GILightInputSteps

float GISpotInnerAngle(float outerAngle)
{
    return 2.0f * std::atan(std::tan(outerAngle / 2.0f) * GILightInputSteps::kInnerConeTangentFactor);
}

// Replaces the whole set, and a null array just empties it. The solver hears of the change at the
// next UpdateLights.
void GIRuntimeManager::SetExtraLights(const SharedLightData* const* lights, size_t count)
{
    extraLights.Clear();
    for (size_t i = 0; lights && i < count; ++i)
    {
        if (!lights[i] || lights[i]->bounceIntensity == 0.0f)
            continue;
        // A key already held is dropped when the array is next read.
        extraLights.PushBack(GILightInputSteps::ConvertExtraLight(*lights[i]));
    }
}

QuarnInputLightFalloffTable* GIRuntimeManager::GetFalloffTable(int32_t falloffModel, float range)
{
    return falloffTables.Get(falloffModel, range);
}

// Needs the update manager to exist. Returns false for kinds that have no solver command,
// rectangle lights among them, and the caller then leaves the light out of the active set.
bool GIRuntimeManager::SendLight(const GILightRecord& record)
{
    const GILightInput& input = record.input;
    GILightCommand command;
    command.identifier = record.key;
    switch (input.kind)
    {
        case kGILightInputSpot:
            command.kind = kGILightSpot;
            break;
        case kGILightInputPoint:
            command.kind = kGILightPoint;
            break;
        case kGILightInputDirectional:
            command.kind = kGILightDirectional;
            break;
        default:
            return false;
    }
    std::copy(input.colour, input.colour + 4, command.colour);
    // A directional light has neither position nor range, so those fields keep their defaults and
    // no falloff table is fetched.
    if (input.kind != kGILightInputDirectional)
    {
        std::copy(input.position, input.position + 3, command.position);
        command.position[3] = 1.0f;
        command.range = input.range;
        static_assert(kGILightFalloffSampleCount == kLightFalloffTableSize, "the solver takes whole falloff tables");
        const QuarnInputLightFalloffTable* table = GetFalloffTable(int32_t(input.falloffModel), input.range);
        // hasFalloff is set only when samples were really copied, so the command also goes out
        // when no table is available.
        if (const float* values = table ? table->GetValues() : nullptr)
        {
            std::copy(values, values + kLightFalloffTableSize, command.falloff);
            command.hasFalloff = true;
        }
    }
    // A point light shines all round and is sent without a direction.
    if (input.kind != kGILightInputPoint)
    {
        std::copy(input.direction, input.direction + 3, command.direction);
        command.direction[3] = 1.0f;
    }
    if (input.kind == kGILightInputSpot)
    {
        command.outerAngle = input.outerAngle;
        command.innerAngle = input.innerAngle;
    }
    updateManager->UpdateLight(command);
    return true;
}

// Tells the solver of each removal at once but erases from activeLights in a single pass at the
// end. The gathered positions are plain indices, which an erase inside the loop would shift.
void GIRuntimeManager::RemoveLights(const dynamic_array<Hash128>& keys)
{
    if (keys.empty())
        return;
    GIRemovedLightIndices indices(keys.size());
    dynamic_array<uint32_t>& positions = indices.Get();
    for (const Hash128& key : keys)
    {
        updateManager->RemoveLight(key);
        const GILightRecord* found = activeLights.Find(key);
        // Find may return a neighbouring record, so the key is compared before its position is
        // used.
        if (found != activeLights.end() && found->key == key)
            positions.push_back(uint32_t(found - activeLights.begin()));
    }
    // EraseIndices receives the positions in ascending order, whatever the order of the keys.
    std::sort(positions.begin(), positions.end());
    activeLights.EraseIndices(positions.data(), positions.size());
}

// Builds the set of lights wanted now, compares it with what the solver was last sent and passes
// on the difference. With A and B active and B and C wanted, A is removed, C is sent and B is left
// alone.
void GIRuntimeManager::UpdateLights()
{
    if (!updateManager)
        return;
    SortedHashArray<GILightRecord> current(kMemTempAlloc);
    if (sceneLights)
    {
        sceneLights->Update();
        Hash128 setHash;
        const SceneLightList list = sceneLights->GetLights(GILightInputSteps::RealtimeGIRunsForLights(), setHash);
        for (size_t i = 0; i < list.count; ++i)
        {
            GILightRecord record;
            if (GILightInputSteps::ConvertSceneLight(list.lights[i], record))
                current.PushBack(record);
        }
    }
    for (const GILightRecord& extra : extraLights)
        current.PushBack(extra);

    // Equal hashes mean an unchanged set, which skips the comparison key by key.
    if (!(current.GetHash() == activeLights.GetHash()))
    {
        GIRemovedLightKeys removedKeys(activeLights.size());
        dynamic_array<Hash128> added(kMemTempAlloc);
        DiffSortedHashArrays(activeLights, current, added, removedKeys.Get());
        // Removals come before additions, so an edited light's old version is gone when its new
        // one is sent.
        RemoveLights(removedKeys.Get());
        for (const Hash128& key : added)
        {
            const GILightRecord* record = current.Find(key);
            // A light enters activeLights only after it was sent, so the array mirrors what the
            // solver holds.
            if (record != current.end() && record->key == key && SendLight(*record))
                activeLights.PushBack(*record);
        }
    }

    // The tables are pruned last, after the sends that may have fetched new ones, and also when no
    // light changed. All current lights are listed, so a table that an unchanged light still uses
    // is among those kept.
    dynamic_array<LightFalloffSelector> selectors(kMemTempAlloc);
    selectors.reserve(current.size());
    for (const GILightRecord& record : current)
        selectors.push_back(LightFalloffSelector{int32_t(record.input.falloffModel), record.input.range});
    falloffTables.Prune(selectors.data(), selectors.size());
}
